/*
 * Reads Limits/Group/Eq elements into evaluator records held per group in d.stores.limitGroups.
 * loadLimits clears the old groups and allocates n evaluators per group through allocLimitGroup.
 * It then fills each evaluator with loadLimitEquation, which reads either a plain assignment or a
 * conditional. A conditional branch holds either one fx assignment or a run of nested Eq elements,
 * which recurse while the depth stays within cMaxXmlNesting. The first failure stops loading,
 * records the group and item location and resets currentSection.
 */
#include "XmlLimitReader.h"

#include <string>

#include <sc/MessageKeys.h>

#include "AssignmentText.h"
#include "LimitGroups.h"
#include "SolverData.h"
#include "XmlAttributes.h"
#include "XmlExpressions.h"
#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

template <typename T> bool XmlLimitReader<T>::loadLimits(const xml::Node& root)
{
    SolverData<T>& d = _s.data();
    const xml::Node limits = child(root, "Limits");
    // Without a Limits element nothing is changed, not even the existing groups.
    if (limits.isEmpty())
        return true;
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Limits);
    const ElementLine limitsLine(d.xmlLine, limits);
    xml::Node group = child(limits, "Group");
    // A Limits element must hold at least one Group, or loading fails.
    if (group.isEmpty())
    {
        _s.xmlError(sc::msg::txtLimitsNotGrouped);
        d.currentSection = 0;
        return false;
    }
    TD_ASSERT(d.pEvaluatorPool);
    LimitGroups<T>& groups = d.stores.limitGroups;
    const td::UINT4 nGroups = count(group);
    // Existing groups are cleaned before reserving, so a load replaces rather than appends.
    groups.clean();
    groups.reserve(nGroups);
    for (td::UINT4 g = 0; g < nGroups; ++g, group.nextSameName())
    {
        const ElementLine groupLine(d.xmlLine, group);
        const char* enabledText = attrib(group, Place::Limits, "Group", "enabled");
        // A group is enabled unless its enabled attribute is present and not true.
        const bool enabled = !enabledText || isTrueText(enabledText);
        xml::Node eq = child(group, "Eq");
        const td::UINT4 n = count(eq);
        // pFirst points at n consecutive records, and Eq j fills pFirst[j].
        Evaluator<T>* pFirst = sl::allocLimitGroup(groups, *d.pEvaluatorPool, g, static_cast<td::INT4>(n), enabled);
        for (td::UINT4 j = 0; j < n; ++j, eq.nextSameName())
        {
            const bool ok = loadLimitEquation(eq, &pFirst[j]);
            // Tokens and trees are released after every equation, failed or not, before ok is
            // checked.
            _s.parser.clearTokens();
            _s.releaseTrees();
            if (!ok)
            {
                d.groupItemLocationText(g, j, cCurrent);
                d.currentSection = 0;
                return false;
            }
        }
    }
    d.currentSection = 0;
    return true;
}

// Without cond, the node is read as an assignment; a missing fx is then reported by
// loadLimitAssignment. Unlike a model equation, Else is always optional here.
template <typename T>
bool XmlLimitReader<T>::loadLimitEquation(const xml::Node& node, Evaluator<T>* pRecord, td::UINT4 depth)
{
    const ElementLine line(_s.data().xmlLine, node);
    const char* cond = attrib(node, Place::LimitEqs, "Eq", "cond");
    const char* fx = attrib(node, Place::LimitEqs, "Eq", "fx");
    if (!cond)
        return loadLimitAssignment(node, fx, pRecord);
    if (fx)
        return _s.xmlError(sc::msg::txtFxBesideCond, fx, cond);
    if (depth > cMaxXmlNesting)
        return _s.xmlError(sc::msg::txtConditionsTooDeep, cMaxXmlNesting, cond);
    const xml::Node thenNode = child(node, "Then");
    if (thenNode.isEmpty())
        return _s.xmlError(sc::msg::txtMissingThenInCondition, cond);
    const Evaluator<T>* pCondition = XmlExpressions<T>(_s).makeCondExpression(cond);
    if (!pCondition)
        return _s.xmlError(sc::msg::txtNoConditionEvaluator, cond);
    Evaluator<T>* pThen = nullptr;
    td::UINT4 nThen = 0;
    if (!loadLimitBranch(thenNode, cond, true, pThen, nThen, depth))
        return false;
    // The then branch and its count are set first, with a null else. A missing Else leaves the
    // record complete, and the calls below add the else part.
    pRecord->setIfThenElse(pCondition, pThen, nullptr);
    pRecord->setBranchCounts(nThen, 0);
    const xml::Node elseNode = child(node, "Else");
    if (elseNode.isEmpty())
        return true;
    Evaluator<T>* pElse = nullptr;
    td::UINT4 nElse = 0;
    if (!loadLimitBranch(elseNode, cond, false, pElse, nElse, depth))
        return false;
    pRecord->setIfThenElse(pCondition, pThen, pElse);
    pRecord->setBranchCounts(nThen, nElse);
    return true;
}

// Fills pFirst and n with a branch's records: a single record when the branch has its own fx, or
// one per child Eq. Having both forms, or neither, is an error. An optional signal word must map
// to a known code.
template <typename T> bool XmlLimitReader<T>::loadLimitBranch(const xml::Node& branch, const char* cond, bool isThen,
                                                              Evaluator<T>*& pFirst, td::UINT4& n, td::UINT4 depth)
{
    SolverData<T>& d = _s.data();
    td::BYTE signal = cNoSignal;
    const char* word = isThen ? attrib(branch, Place::LimitBranches, "Then", "signal")
                              : attrib(branch, Place::LimitBranches, "Else", "signal");
    if (word)
    {
        signal = sl::getSignalCode(word);
        if (signal == cNoSignal)
        {
            if (isThen)
                d.addError(sc::msg::txtWrongThenSignal, cond, word);
            else
                d.addError(sc::msg::txtWrongElseSignal, cond);
            return false;
        }
    }
    const xml::Node eq = child(branch, "Eq");
    if (const char* fx = isThen ? attrib(branch, Place::LimitBranches, "Then", "fx")
                                : attrib(branch, Place::LimitBranches, "Else", "fx"))
    {
        if (!eq.isEmpty())
            return _s.xmlError(isThen ? sc::msg::txtThenFxAndEq : sc::msg::txtElseFxAndEq, cond);
        n = 1;
        pFirst = d.newEvaluator();
        if (!loadLimitAssignment(branch, fx, pFirst))
            return false;
    }
    else
    {
        if (eq.isEmpty())
            return _s.xmlError(isThen ? sc::msg::txtMissingThenEquations : sc::msg::txtMissingElseEquations, cond);
        n = count(eq);
        // Records for nested Eq elements are allocated as one block of n, and each nested
        // condition goes one level deeper.
        pFirst = d.newEvaluators(n);
        xml::Node e = eq;
        for (td::UINT4 j = 0; j < n; ++j, e.nextSameName())
        {
            if (!loadLimitEquation(e, &pFirst[j], depth + 1))
                return false;
        }
    }
    // The signal is set only on the branch's first record.
    if (signal != cNoSignal)
        pFirst[0].setSignal(signal);
    return true;
}

// Splits fx into a target name and an expression, then builds pRecord's evaluator from the
// expression. The target is set only after the evaluator is built. The '<' operator and undeclared
// targets are refused.
template <typename T>
bool XmlLimitReader<T>::loadLimitAssignment(const xml::Node& node, const char* fx, Evaluator<T>* pRecord)
{
    const ElementLine line(_s.data().xmlLine, node);
    if (!fx)
        return _s.xmlError(sc::msg::txtLimitWithoutFx);
    std::string text(fx);
    td::UINT4 exprStart = 0;
    char op = '=';
    const char* name = AssignmentText<T>(_s).splitAssignment(cNoItem, text.data(), exprStart, op);
    if (!name)
        return false;
    const char* expression = skipBlanks(text.data() + exprStart);
    if (op == '<')
        return _s.xmlError(sc::msg::txtFeedAsLimit, fx);
    td::BYTE isParent = 0, part = 0;
    const td::INT4 index = AssignmentText<T>(_s).resolveTarget(name, isParent, part);
    if (index < 0)
    {
        _s.data().addError(sc::msg::txtAssignedNameUndeclared, name, expression);
        return false;
    }
    // _used.begin() runs only once the target resolves, just before the expression is built.
    _used.begin();
    if (!XmlExpressions<T>(_s).makeEqExpression(pRecord, expression))
        return _s.xmlError(sc::msg::txtNoAssignmentEvaluator, expression);
    AssignmentText<T>(_s).setRecordTarget(pRecord, index, isParent, part, op);
    return true;
}

template class XmlLimitReader<double>;
template class XmlLimitReader<std::complex<double>>;
} // namespace sl
