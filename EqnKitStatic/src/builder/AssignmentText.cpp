/*
 * Turns the text of one assignment into the target of an evaluator record. splitAssignment cuts
 * the text in place into a trimmed name, an operator and the start of the expression.
 * resolveTarget turns the name into a symbol index, flagging a name of the parent solver ("base.")
 * and, for complex values, a ".real" or ".imag" part. setRecordTarget turns index, flags and
 * operator into the record's target kind. Errors go to the bound build context.
 */
#include "AssignmentText.h"

#include <cstring>

#include <sc/MessageKeys.h>

#include "BuildState.h"
#include "XmlNames.h"
#include "XmlNodes.h"

namespace sl
{
using xmlnodes::cNoItem;
using xmlnodes::isBlank;

// Without a parent solver "base." has no meaning of its own, and the whole name, prefix included,
// is looked up in the own parser. isParent is written only when there is no parent or the prefix
// is there, so callers clear it first, as resolveTarget does.
template <typename T> td::INT4 AssignmentText<T>::findSymbol(const char* name, td::BYTE& isParent) const
{
    ISolverServices<T>* pSolver = _s.isBound() ? _s.data().pSolver : nullptr;
    ISolverServices<T>* pParent = pSolver ? pSolver->getParentSolver() : nullptr;
    if (!name)
        return -1;
    if (!pParent)
        isParent = 0;
    else if (std::strncmp(name, "base.", 5) == 0)
    {
        isParent = 1;
        return pParent->getSymbolIndex(name + 5);
    }
    return _s.parser.getSymbolIndex(name);
}

// The whole dotted name is tried first, so a group member such as "k.a" wins over a part; only
// then is the name cut at its first dot. Example: "base.z.imag" with a parent tries "z.imag" in
// the parent, then "z" with part 2. "a.b.real" fails the whole lookup, and its part text "b.real"
// is refused.
template <typename T> td::INT4 AssignmentText<T>::findSymbol(const char* name, td::BYTE& isParent,
                                                             td::BYTE& part) const requires ValueTraits<T>::isComplex
{
    part = 0;
    if (!name)
        return -1;
    ISolverServices<T>* pSolver = _s.isBound() ? _s.data().pSolver : nullptr;
    ISolverServices<T>* pParent = pSolver ? pSolver->getParentSolver() : nullptr;
    const char* rest = name;
    bool inParent = false;
    if (!pParent)
        isParent = 0;
    else if (std::strncmp(name, "base.", 5) == 0)
    {
        isParent = 1;
        inParent = true;
        rest += 5;
    }
    const char* dot = std::strchr(rest, '.');
    // A parameter group's member (k.a of k{a, b}) is a name of its own.
    const td::INT4 whole = !dot ? -1 : inParent ? pParent->getSymbolIndex(rest) : _s.parser.getSymbolIndex(rest);
    if (whole >= 0)
        return whole;
    const td::String symbol = dot ? td::String(rest, static_cast<std::size_t>(dot - rest)) : td::String(rest);
    if (dot)
    {
        const char* partText = dot + 1;
        if (std::strcmp(partText, "real") == 0)
            part = 1;
        else if (std::strcmp(partText, "imag") == 0)
            part = 2;
        else
        {
            _s.data().addError(sc::msg::txtUnknownComplexPart, partText, name);
            return -1;
        }
    }
    return inParent ? pParent->getSymbolIndex(symbol.c_str()) : _s.parser.getSymbolIndex(symbol);
}

// The text is changed in place: a zero byte ends the name, so the returned name points into fx. An
// "=" at position 0 does not count, and such text goes on to the "<<" test.
template <typename T>
char* AssignmentText<T>::splitAssignment(td::UINT4 itemNumber, char* fx, td::UINT4& exprStart, char& op) const
{
    if (!fx)
        return nullptr;
    std::size_t nameEnd = 0;
    const char* eq = std::strchr(fx, '=');
    const char* lt = std::strchr(fx, '<');
    // The first operator assigns; "s << a = b" has its "=" as a second one.
    td::UINT4 second = 0;
    // Example: "x += 1" has "=" at 3, so exprStart is 4, the "+" before it makes op '+', and the
    // name ends at 2, leaving "x " to trim. eq > fx keeps fx[p - 1] inside the text.
    if (eq && eq > fx)
    {
        const std::size_t p = static_cast<std::size_t>(eq - fx);
        exprStart = static_cast<td::UINT4>(p + 1);
        const char before = fx[p - 1];
        const bool compound = std::strchr("*+-/^", before) != nullptr;
        op = compound ? before : '=';
        nameEnd = compound ? p - 1 : p;
        // A "<<" before the "=" makes the "=" a second operator. Otherwise findAssignment looks on
        // from exprStart, and any nonzero result is told as a second assignment at that position.
        const char* feed = std::strstr(fx, "<<");
        second =
            feed && feed < eq ? static_cast<td::UINT4>(compound ? p : p + 1) : xmlnodes::findAssignment(fx, exprStart);
    }
    else if (lt && lt > fx && lt[1] == '<')
    {
        op = '<';
        nameEnd = static_cast<std::size_t>(lt - fx);
        exprStart = static_cast<td::UINT4>(nameEnd + 2);
    }
    else
    {
        _s.data().addError(sc::msg::txtMissingAssignmentSign, fx);
        splitError(itemNumber);
        return nullptr;
    }
    if (second != 0)
    {
        _s.data().addError(sc::msg::txtSecondAssignment, second, static_cast<const char*>(fx));
        splitError(itemNumber);
        return nullptr;
    }
    fx[nameEnd] = 0;
    char* pName = fx;
    while (isBlank(*pName))
        ++pName;
    for (std::size_t n = std::strlen(pName); n > 0 && isBlank(pName[n - 1]); --n)
        pName[n - 1] = 0;
    if (!XmlNames<T>(_s).checkXmlCharacters(pName))
    {
        splitError(itemNumber);
        return nullptr;
    }
    return pName;
}

// With cNoItem only the error already added stands; otherwise the item's location follows it and
// the current section is reset to 0.
template <typename T> void AssignmentText<T>::splitError(td::UINT4 itemNumber) const
{
    if (itemNumber == cNoItem)
        return;
    SolverData<T>& d = _s.data();
    d.itemLocationText(itemNumber, xmlnodes::cCurrent);
    d.currentSection = 0;
}

template <typename T>
td::INT4 AssignmentText<T>::resolveTarget(const char* name, td::BYTE& isParent, td::BYTE& part) const
{
    isParent = 0;
    part = 0;
    if constexpr (ValueTraits<T>::isComplex)
        return findSymbol(name, isParent, part);
    else
        return findSymbol(name, isParent);
}

// Parent symbols are 2, variables 0 and parameters 1; parameters are numbered after the variables,
// so with 5 variables index 7 becomes parameter 2. For complex values the part picks the column,
// and a part above 2 falls back to the whole symbol.
template <typename T> void AssignmentText<T>::setRecordTarget(Evaluator<T>* pRecord, td::INT4 index, td::BYTE isParent,
                                                              td::BYTE part, char op) const
{
    using K = typename ValueTraits<T>::TargetKind;
    const td::UINT4 nVars = _s.getNumVariables();
    const bool variable = !isParent && static_cast<td::UINT4>(index) < nVars;
    const int symbol = isParent ? 2 : (variable ? 0 : 1);
    if (symbol == 1)
    {
        TD_ASSERT(static_cast<td::UINT4>(index) >= nVars);
        index -= static_cast<td::INT4>(nVars);
    }
    K kind;
    if constexpr (ValueTraits<T>::isComplex)
    {
        static constexpr K kinds[3][3] = {{K::Variable, K::VariableReal, K::VariableImag},
                                          {K::Parameter, K::ParameterReal, K::ParameterImag},
                                          {K::Parent, K::ParentReal, K::ParentImag}};
        kind = kinds[symbol][part < 3 ? part : 0];
    }
    else
    {
        static constexpr K kinds[3] = {K::Variable, K::Parameter, K::Parent};
        kind = kinds[symbol];
    }
    pRecord->setTarget(index, static_cast<td::BYTE>(kind), op);
}

template class AssignmentText<double>;
template class AssignmentText<std::complex<double>>;
} // namespace sl
