/*
 * Reads equation elements of an XML model into expression trees and adds one Jacobian entry per
 * equation. loadEquations walks n sibling elements and gives each the row firstRow + i.
 * loadEquation parses either an fx or a cond attribute into a top-level Tree. Conditional
 * equations go through loadCondEquation and loadBranch, which recurse through nested Eq elements
 * while the depth stays within cMaxXmlNesting. In assignment mode a branch's fx is split into a
 * target and an expression instead of being parsed as an equation. After each equation its trees
 * are reset and released, whether loading succeeded or failed.
 */
#include "XmlEquationReader.h"

#include <string>

#include <mu/Number.h>
#include <sc/MessageKeys.h>

#include "AssignmentText.h"
#include "JacobianBuilder.h"
#include "SolverData.h"
#include "XmlAttributes.h"
#include "XmlExpressions.h"
#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

// Parses one element into top and, on success, adds its Jacobian entry at row eqIndex;
// nonZeroCount and kind are only passed on to the Jacobian builder. Exactly one of fx and cond may
// be present: both, or neither, writes an error entry and leaves ok false.
template <typename T>
bool XmlEquationReader<T>::loadEquation(const xml::Node& eq, td::UINT4 eqIndex, td::UINT4& nonZeroCount, char kind)
{
    SolverData<T>& d = _s.data();
    const ElementLine line(d.xmlLine, eq);
    _s.parser.clearTokens();
    _used.begin();
    Tree top(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
    const char* fx = attrib(eq, Place::Equations | Place::Measurements, "Eq", "fx");
    const char* cond = attrib(eq, Place::Equations | Place::Measurements, "Eq", "cond");
    bool ok = false;
    if (fx && cond)
        _s.xmlError(sc::msg::txtFxBesideCond, fx, cond);
    else if (fx)
        ok = XmlExpressions<T>(_s).makeEquation(fx, top, false) || _s.xmlError(sc::msg::txtCannotParseEquation, fx);
    else if (cond)
    {
        // elseRequired is true here, so a top-level conditional equation must have an Else at
        // every nesting level. The tree type is set even when loading failed.
        ok = loadCondEquation(eq, true, top, false) || _s.xmlError(sc::msg::txtCannotParseConditional, cond);
        top.setType(Tree::Type::IfThenElse);
    }
    else
        _s.xmlError(sc::msg::txtEquationWithoutFxOrCond);
    // The held key is cleared only after a successful parse.
    if (ok)
        d.clearHeldKey();
    // The Jacobian step runs only for a parsed tree; if it fails, ok turns false and the error
    // shows fx or cond, whichever the element had.
    if (ok && !_jacobian.makeJacobianEntry(top, eqIndex, nonZeroCount, kind))
    {
        // With the reason: for an equation at the operation a derivative fails at (of a
        // conditional one the operation stands in a branch's text, not in the one shown).
        ok = false;
        if (fx)
            _s.xmlExpressionError(sc::msg::txtNoJacobianForEquation, fx);
        else
            _s.xmlExpressionError(sc::msg::txtNoJacobianForConditional, cond, false);
    }
    // The equation's trees go back, also those of a failed condition.
    top.reset(d.treeOption != 0);
    _s.releaseTrees();
    return ok;
}

// Fills tree as an if-then-else from condNode's cond text, its Then child and an optional Else
// child. Each missing piece, or a depth beyond cMaxXmlNesting, writes an error entry and returns
// at once.
template <typename T> bool XmlEquationReader<T>::loadCondEquation(const xml::Node& condNode, bool elseRequired,
                                                                  Tree& tree, bool assignmentMode, td::UINT4 depth)
{
    const char* cond = attrib(condNode, Place::Equations | Place::Measurements, "Eq", "cond");
    TD_ASSERT(cond);
    const ElementLine line(_s.data().xmlLine, condNode);
    // depth grows by one for each Eq with a cond nested in a branch. It is refused only once it
    // exceeds cMaxXmlNesting, so depth equal to the limit is still read.
    if (depth > cMaxXmlNesting)
        return _s.xmlError(sc::msg::txtConditionsTooDeep, cMaxXmlNesting, cond);
    const xml::Node thenNode = child(condNode, "Then");
    if (thenNode.isEmpty())
        return _s.xmlError(sc::msg::txtMissingThenStatement);
    const xml::Node elseNode = child(condNode, "Else");
    if (elseNode.isEmpty() && elseRequired)
        return _s.xmlError(sc::msg::txtMissingElseStatement);
    // The condition is parsed with isCondition true, so its text is taken as it stands, with no
    // residual formed from an '='.
    Tree* pCondition = _s.newTree();
    if (!XmlExpressions<T>(_s).makeEquation(cond, *pCondition, true))
        return _s.xmlError(sc::msg::txtConditionSyntax, cond);
    tree.setType(Tree::Type::IfThenElse);
    Tree* pThen = nullptr;
    if (!loadBranch(thenNode, true, elseRequired, assignmentMode, depth, pThen))
        return false;
    // The then branch is attached first, with a null else. A condition without Else is complete at
    // this point, and the call below only adds the else branch.
    tree.setConditional(pCondition, pThen, nullptr);
    if (elseNode.isEmpty())
        return true;
    Tree* pElse = nullptr;
    if (!loadBranch(elseNode, false, elseRequired, assignmentMode, depth, pElse))
        return false;
    tree.setConditional(pCondition, pThen, pElse);
    return true;
}

// Builds one branch into pOut. The branch either carries its own fx attribute or holds a child Eq
// whose fx or cond is read instead. isThen picks the element name and the error texts.
template <typename T> bool XmlEquationReader<T>::loadBranch(const xml::Node& branch, bool isThen, bool elseRequired,
                                                            bool assignmentMode, td::UINT4 depth, Tree*& pOut)
{
    const char* syntaxText = isThen ? sc::msg::txtThenSyntax : sc::msg::txtElseSyntax;
    if (const char* fx =
            isThen ? attrib(branch, Place::Branches, "Then", "fx") : attrib(branch, Place::Branches, "Else", "fx"))
    {
        const ElementLine line(_s.data().xmlLine, branch);
        pOut = _s.newTree();
        if (!assignmentMode)
            return XmlExpressions<T>(_s).makeEquation(fx, *pOut, false) || _s.xmlError(syntaxText, fx);
        // splitAssignment takes a non-const pointer into the text, so it gets a copy of fx rather
        // than the attribute itself.
        std::string text(fx);
        td::UINT4 exprStart = 0;
        char op = '=';
        const char* name = AssignmentText<T>(_s).splitAssignment(cNoItem, text.data(), exprStart, op);
        if (!name)
            return false;
        // The '<' operator is refused in a branch, with an error that names fx.
        if (op == '<')
            return _s.xmlError(sc::msg::txtFeedAsBranch, fx);
        // The operator is recorded before the expression is parsed. The target index stays -1
        // until resolveTarget succeeds below.
        pOut->setTarget(-1, false, op);
        if (!XmlExpressions<T>(_s).makeEqPartExpression(skipBlanks(text.data() + exprStart), *pOut))
            return _s.xmlError(syntaxText, fx);
        td::BYTE isParent = 0, part = 0;
        const td::INT4 index = AssignmentText<T>(_s).resolveTarget(name, isParent, part);
        // When T is complex, an unknown target returns false without writing an error entry here.
        if (index < 0)
            return ValueTraits<T>::isComplex ? false : _s.xmlError(sc::msg::txtUnknownSymbolAssigned, name);
        pOut->setTarget(index, isParent != 0, op);
        pOut->setTargetPart(part);
        return true;
    }
    const xml::Node eq = child(branch, "Eq");
    if (eq.isEmpty())
        return _s.xmlError(isThen ? sc::msg::txtMissingThenEquation : sc::msg::txtMissingElseEquation);
    // Unlike the top-level equation, a branch's Eq is looked up only under Place::Equations.
    const char* fx = attrib(eq, Place::Equations, "Eq", "fx");
    const char* cond = attrib(eq, Place::Equations, "Eq", "cond");
    // An assignment's branch names its target in its own fx.
    if (assignmentMode)
        return _s.xmlError(sc::msg::txtBranchNeedsFx, fx);
    pOut = _s.newTree();
    const ElementLine line(_s.data().xmlLine, eq);
    if (fx && cond)
        return _s.xmlError(sc::msg::txtFxBesideCond, fx, cond);
    if (fx)
        return XmlExpressions<T>(_s).makeEquation(fx, *pOut, false);
    // An Eq with neither fx nor cond fails without an error entry.
    if (!cond)
        return false;
    // Nested conditions are never read in assignment mode. elseRequired passes down unchanged, and
    // depth grows by one.
    return loadCondEquation(eq, elseRequired, *pOut, false, depth + 1);
}

// eq is the first of n same-name siblings, and equation i goes to row firstRow + i. The first
// failure records item i's location, clears currentSection and stops.
template <typename T> bool XmlEquationReader<T>::loadEquations(xml::Node eq, td::UINT4 n, td::UINT4 firstRow,
                                                               td::UINT4& nonZeroCount, char kind)
{
    for (td::UINT4 i = 0; i < n; ++i, eq.nextSameName())
    {
        SolverData<T>& d = _s.data();
        if (loadEquation(eq, firstRow + i, nonZeroCount, kind))
        {
            // For constraints, the source line of each loaded equation is pushed in order, one
            // entry per constraint.
            if (kind == cConstraint)
                d.stores.constraintPlaces.push(sc::TextPlace{eq.getLine(), 0});
            continue;
        }
        d.itemLocationText(i, cCurrent);
        d.currentSection = 0;
        return false;
    }
    return true;
}

// The reader is built for both real and complex values.
template class XmlEquationReader<double>;
template class XmlEquationReader<std::complex<double>>;
} // namespace sl
