/*
 * Reads the PreProc and PostProc sections of an XML model into evaluators appended to the matching
 * section list of the solver's stores. Each Eq takes either an fx attribute, split into a target
 * name, an operator and an expression, or a cond attribute read as a conditional equation. An fx
 * whose operator is '<' updates a statistics object from parts separated by "<<". Any other
 * operator assigns the parsed expression to the target resolveTarget finds. While the Eqs are
 * read, the current section names the section for error entries; it goes back to 0 on every exit.
 */
#include "XmlAssignmentReader.h"

#include <string>

#include <sc/MessageKeys.h>

#include "AssignmentText.h"
#include "SolverStores.h"
#include "XmlAttributes.h"
#include "XmlEquationReader.h"
#include "XmlExpressions.h"
#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

// With no first Eq found under PreProc, nothing is loaded and the result is true.
template <typename T> bool XmlAssignmentReader<T>::loadPreProc(const xml::Node& root)
{
    const xml::Node eq = child(child(root, "PreProc"), "Eq");
    return eq.isEmpty() || loadAssignment(eq, false);
}

template <typename T> bool XmlAssignmentReader<T>::loadPostProc(const xml::Node& root)
{
    const xml::Node eq = child(child(root, "PostProc"), "Eq");
    return eq.isEmpty() || loadAssignment(eq, true);
}

// Reads firstEq and its same-named siblings in order and stops at the first failure. Zero items
// succeed without touching the list or the current section.
template <typename T> bool XmlAssignmentReader<T>::loadAssignment(const xml::Node& firstEq, bool isPostProc)
{
    SolverData<T>& d = _s.data();
    const td::UINT4 n = count(firstEq);
    if (n == 0)
        return true;
    d.currentSection = static_cast<td::BYTE>(isPostProc ? ErrorSection::PostProc : ErrorSection::PreProc);
    EvaluatorVect<T>* pList = &d.stores.sections[isPostProc ? SolverStores<T>::PostProc : SolverStores<T>::PreProc];
    TD_ASSERT(pList);
    pList->reserve(n);
    xml::Node eq = firstEq;
    for (td::UINT4 i = 0; i < n; ++i, eq.nextSameName())
    {
        // Log length before the item: only a failure that wrote an entry gets the item's location
        // appended.
        const td::UINT4 entries = d.pErrorLog ? d.pErrorLog->length() : 0;
        const bool ok = loadAssignmentEq(eq, i, *pList);
        // Cleared after every item, whether or not it succeeded, so no tokens or trees carry into
        // the next Eq.
        _s.parser.clearTokens();
        _s.releaseTrees();
        if (ok)
            continue;
        // After the failing step's own entry (the split writes its location itself).
        if (d.currentSection != 0 && d.pErrorLog && d.pErrorLog->length() != entries)
            d.itemLocationText(i, cCurrent);
        d.currentSection = 0;
        return false;
    }
    d.currentSection = 0;
    return true;
}

template <typename T>
bool XmlAssignmentReader<T>::loadAssignmentEq(const xml::Node& eq, td::UINT4 i, EvaluatorVect<T>& list)
{
    SolverData<T>& d = _s.data();
    const ElementLine line(d.xmlLine, eq);
    _used.begin();
    const char* fx = attrib(eq, Place::Equations, "Eq", "fx");
    const char* cond = attrib(eq, Place::Equations, "Eq", "cond");
    // fx and cond exclude each other; an Eq with both is an error naming both texts.
    if (fx && cond)
        return _s.xmlError(sc::msg::txtFxBesideCond, fx, cond);
    if (fx)
    {
        std::string text(fx);
        td::UINT4 exprStart = 0;
        char op = '=';
        // Splits a writable copy of fx: name is the target, exprStart is the offset of the
        // expression, and op is the operator, which stays '=' unless the split sets another.
        const char* name = AssignmentText<T>(_s).splitAssignment(i, text.data(), exprStart, op);
        if (!name)
            return false;
        const char* expression = skipBlanks(text.data() + exprStart);
        // A '<' operator means a statistics update: name is the statistics object, and the
        // expression holds its parts.
        if (op == '<')
        {
            Evaluator<T>* pRun = nullptr;
            td::UINT4 nParts = 0;
            const td::INT4 stat = makeStatsAssignmentPart(name, expression, pRun, nParts);
            if (stat < 0)
                return _s.xmlError(sc::msg::txtStatsAssignmentUnparsed);
            Evaluator<T>* pRecord = d.newEvaluator();
            pRecord->setStatisticsUpdate(stat, pRun, nParts);
            list.add(pRecord);
            return true;
        }
        td::BYTE isParent = 0, part = 0;
        const td::INT4 index = AssignmentText<T>(_s).resolveTarget(name, isParent, part);
        if (index < 0)
            return _s.xmlError(sc::msg::txtVariableNotDeclared, name);
        _used.begin();
        // As it stands: the parser reads a leading minus as every other expression's (a
        // minus before a digit starts the number, so -2^2 is (-2)^2; another is 0 - ...).
        Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
        Evaluator<T>* pRecord = nullptr;
        bool ok = XmlExpressions<T>(_s).parseInto(expression, tree, sc::msg::txtAssignmentPartError,
                                                  sc::msg::txtAssignmentPartNoExpression);
        if (ok)
        {
            pRecord = d.newEvaluator();
            ok = tree.createEvaluator(pRecord);
        }
        tree.reset(d.treeOption != 0);
        if (!ok)
            return false;
        // Reached only once the evaluator exists; a parse or evaluator failure returns before
        // anything is added to the list.
        AssignmentText<T>(_s).setRecordTarget(pRecord, index, isParent, part, op);
        list.add(pRecord);
        return true;
    }
    if (!cond)
        return _s.xmlError(sc::msg::txtAssignmentWithoutFxOrCond);
    // A cond Eq is read into its own tree. An evaluator is taken from the data only after the read
    // succeeds, and createEvaluator is skipped when it fails.
    Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
    bool ok = XmlEquationReader<T>(_s, _used).loadCondEquation(eq, false, tree, true);
    Evaluator<T>* pRecord = ok ? d.newEvaluator() : nullptr;
    ok = ok && tree.createEvaluator(pRecord);
    tree.reset(d.treeOption != 0);
    if (ok)
        list.add(pRecord);
    return ok;
}

// Returns the statistics index, with pRun pointing at n contiguous evaluators, one per part. On
// failure it returns -1 after an error entry.
template <typename T> td::INT4 XmlAssignmentReader<T>::makeStatsAssignmentPart(const char* statsName, const char* text,
                                                                               Evaluator<T>*& pRun, td::UINT4& n)
{
    SolverData<T>& d = _s.data();
    const td::INT4 stat = d.stores.statistics.find(statsName, static_cast<td::UINT4>(std::strlen(statsName)));
    if (stat < 0)
    {
        d.addError(sc::msg::txtStatsObjectNotFound, statsName);
        return -1;
    }
    // Splits text at each "<<": "a<<b+1" gives parts "a" and "b+1". A lone '<', as in "a<b", is a
    // format error, and "<<<" fails at its third '<'.
    std::vector<std::string> parts(1);
    for (const char* p = text; *p; ++p)
    {
        if (*p != '<')
        {
            parts.back() += *p;
            continue;
        }
        if (p[1] != '<')
        {
            d.addError(sc::msg::txtStatsPartBadlyFormatted, text);
            return -1;
        }
        parts.emplace_back();
        ++p;
    }
    n = static_cast<td::UINT4>(parts.size());
    // Evaluators for all parts are allocated before any part is parsed; each part then gets a
    // fresh tree and used-variable collection.
    pRun = d.newEvaluators(n);
    for (td::UINT4 k = 0; k < n; ++k)
    {
        const char* part = parts[k].c_str();
        _used.begin();
        Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
        bool ok =
            XmlExpressions<T>(_s).parseInto(part, tree, sc::msg::txtStatsPartError, sc::msg::txtStatsPartNoExpression);
        if (ok && !tree.createEvaluator(&pRun[k]))
            ok = _s.xmlError(sc::msg::txtStatsPartNoEvaluator, part);
        tree.reset(d.treeOption != 0);
        if (!ok)
            return -1;
    }
    return stat;
}

// Compiled here for real and complex values.
template class XmlAssignmentReader<double>;
template class XmlAssignmentReader<std::complex<double>>;
} // namespace sl
