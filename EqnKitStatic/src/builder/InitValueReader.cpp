/*
 * Sets the start values of declared variables and parameters from their declaration lines.
 * setDeclarationValues walks a group's lines after its header, and setDeclarationValue applies
 * each line's type and out attributes. It stores a lone literal at once, evaluates a right side
 * that reads no symbol through makeInitialValue, and queues one that reads symbols as a
 * DeferredValue, holding zero for now. setInitialValues then makes the queued values depth first,
 * each after every queued value it reads, and refuses a cycle at the symbol that closes it.
 */
#include "InitValueReader.h"

#include <vector>

#include <sc/MessageKeys.h>
#include <sc/SCLib.h>
#include <td/StrKey.h>

#include "CU.h"
#include "EvaluatorRun.h"

namespace sl
{
namespace msg = sc::msg;
using F = sc::Token;

namespace
{
// The value of a literal token; false for any other token. Imaginary literals exist in
// the complex build only.
template <typename T> bool literalValue(const sc::_TokV& t, T& out)
{
    switch (t.kind)
    {
    case F::Integer: out = T(t.getInt()); return true;
    // A special constant carries its value as a real, so it shares the real literal's path.
    case F::SpecialConst:
    case F::Real: out = T(t.getReal()); return true;
    case F::Imaginary:
        // In the double build an imaginary literal is not a value, so the caller treats the line
        // as an expression.
        if constexpr (ValueTraits<T>::isComplex)
        {
            out = T(0.0, t.getReal());
            return true;
        }
        return false;
    case F::True: out = T(1.0); return true;
    case F::False: out = T(0.0); return true;
    default: return false;
    }
}

// This is the same test setDeclarationValue puts on a declaration's name, so only symbols that can
// be deferred are followed.
bool isOwnSymbol(const sc::_TokV& t) { return (t.kind == F::Var || t.kind == F::Param) && t.extra != 1; }

// Where a deferred value stands while the values are set in order.
enum EntryState : td::BYTE
{
    // Waiting means not yet visited, Open means on the stack with its value being made, and Set
    // means its value is stored.
    Waiting,
    Open,
    Set
};
// This is kept apart from -1 and from every entry index, which is never negative.
constexpr td::INT4 cReadsItself = -2;

// The entry of the next own symbol that the line of e reads from token on and that has no
// value yet; -1 when there is none; cReadsItself, with the symbol's column, for one whose
// value is being made (the value reads itself, directly or through others).
td::INT4 nextUnsetRead(const DeferredValue& e, td::UINT4& token, td::UINT4 nVars, const std::vector<td::INT4>& entryOf,
                       const std::vector<td::BYTE>& state, td::UINT2& column)
{
    const sc::_tl& l = e.line.line();
    while (token < l.nExpr)
    {
        // token moves past the symbol returned, so the frame resumes after it once that symbol is
        // set.
        const sc::_TokV& t = (*e.line.pExprTokens)[l.firstExpr + token++];
        if (!isOwnSymbol(t))
            continue;
        // Parameters are numbered after the variables. With 3 variables, parameter code 1 is
        // symbol 4.
        const td::UINT4 symbol = t.kind == F::Param ? nVars + t.code : t.code;
        const td::INT4 k = symbol < entryOf.size() ? entryOf[symbol] : -1;
        if (k < 0 || state[static_cast<std::size_t>(k)] == Set)
            continue;
        // A Waiting entry is returned so it is made before the line that reads it.
        if (state[static_cast<std::size_t>(k)] != Open)
            return k;
        column = t.column;
        return cReadsItself;
    }
    return -1;
}

// Names whose values do not exist while declarations are read.
bool isUnresolved(const sc::_TokV& t) { return t.kind == F::Word || t.kind == F::DistribName || t.kind == F::StatName; }

// The numeric type named by a type attribute; -1 for none or an unknown word.
int numericType(const sc::TokenizedModel::iterator& it)
{
    const td::PoolString* pText = it.findAttrib(sc::AttribID::Type);
    // A name longer than a StrKey holds cannot be in the map and counts as unknown.
    if (!pText || pText->length() == 0 || pText->length() > static_cast<td::UINT4>(td::StrKey::Length))
        return -1;
    const auto* pEntry = sc::getNumericTypeMap().find(td::StrKey(pText->c_str(), static_cast<int>(pText->length())));
    return pEntry ? pEntry->value : -1;
}
} // namespace

template <typename T>
bool InitValueReader<T>::setDeclarationValues(Iterator group, DeferredList& deferred, sc::UserLabel label)
{
    // The iterator starts on the group header, so it is stepped past before the first line.
    for (++group; !group.atEnd(); ++group)
    {
        if (!setDeclarationValue(group, deferred, label))
            return false;
    }
    return true;
}

template <typename T>
bool InitValueReader<T>::setDeclarationValue(const Iterator& it, DeferredList& deferred, sc::UserLabel label)
{
    const sc::_tl& l = it.line();
    if (l.nExpr == 0)
        return _s.lineError(msg::scAssignWith0Tokens, it);
    // Two tokens cannot form name = value, so the error points at the second.
    if (l.nExpr == 2)
        return _s.lineError(msg::scAssignWith2Tokens, tokenPlace(it, 1));
    const sc::ExprTokens& tokens = *it.pExprTokens;
    const sc::_TokV& name = tokens[l.firstExpr];
    const bool isParam = label == sc::UserLabel::Param;
    // The value lands on the symbol the line names.
    const td::UINT4 count = isParam ? _s.getNumParameters() : _s.getNumVariables();
    if (name.kind != (isParam ? F::Param : F::Var) || name.extra == 1 || name.code >= count)
        return _s.lineError(msg::scWrongType, it);
    const td::UINT4 symbol = isParam ? _s.getNumVariables() + name.code : name.code;
    SymbolInfo& info = _s.data().stores.symbolInfo[symbol];
    if (const int type = numericType(it); type >= 0)
        info.numType = static_cast<td::BYTE>(type);
    bool out = false;
    // Without an out attribute the symbol's kind is left as it was.
    if (it.getAttrib(sc::AttribID::Out, out))
        info.kind = out ? 2 : 0;
    // A name alone declares the symbol and keeps its current value.
    if (l.nExpr == 1)
        return true;
    if (tokens[l.firstExpr + 1].kind != F::Assign)
        return _s.lineError(msg::scMisingEqInAssign, tokenPlace(it, 1));

    T value(0);
    const sc::_TokV& third = tokens[l.firstExpr + 2];
    if (l.nExpr == 3 && literalValue(third, value))
    {
        // A parameter given true or false gets numeric type 0, whatever a type attribute set
        // above.
        if (isParam && (third.kind == F::True || third.kind == F::False))
            info.numType = 0;
        _s.values()[symbol] = value;
        return true;
    }
    bool readsSymbols = false;
    // Token 0 is the name and token 1 is "=", so the right side starts at 2.
    for (td::UINT4 i = 2; i < l.nExpr; ++i)
    {
        const sc::_TokV& t = tokens[l.firstExpr + i];
        if (isUnresolved(t))
            return _s.lineError(msg::scInitValErr, tokenPlace(it, i));
        readsSymbols = readsSymbols || t.kind == F::Var || t.kind == F::Param;
    }
    // A deferred symbol holds zero until setInitialValues makes its value.
    if (readsSymbols)
        deferred.push(DeferredValue{it, symbol});
    else if (!makeInitialValue(value, it, 2))
        return _s.lineError(msg::scInitValErr, it);
    _s.values()[symbol] = value;
    return true;
}

template <typename T> bool InitValueReader<T>::makeInitialValue(T& out, const Iterator& it, td::UINT4 firstToken)
{
    SolverData<T>& d = _s.data();
    Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
    td::BYTE kind = 0;
    _s.parser.clearTokens();
    bool ok = false;
    {
        // The scope ends the right-side mode before the tree is built and evaluated.
        const typename RPNParser<T>::NoAssignment rightSide(_s.parser);
        ok = _s.parser.compileTokens(it, firstToken, kind);
    }
    if (ok)
    {
        Evaluator<T> record;
        ok = kind == 1 && _s.buildTree(tree, it) && tree.createEvaluator(&record);
        if (ok)
        {
            CU<T> cu(_s.parser.getValuesPtr(), _s.parser.getParamValuesPtr(), d.pSolver);
            out = EvaluatorRun<T>::evaluate(record, cu);
        }
        else
            _s.lineError(msg::etErrInitValueExp, it);
    }
    // The tree and the state's trees are released on failure as well, so the next line starts
    // clean.
    tree.reset(d.treeOption != 0);
    _s.releaseTrees();
    return ok;
}

template <typename T> bool InitValueReader<T>::setInitialValues(const DeferredList& params, const DeferredList& vars)
{
    // Parameters before variables where nothing else decides the order.
    std::vector<const DeferredValue*> entries;
    // Parameters come first in entries, so where no read decides the order, they are made first.
    entries.reserve(params.size() + vars.size());
    for (const DeferredValue& e : params)
        entries.push_back(&e);
    for (const DeferredValue& e : vars)
        entries.push_back(&e);
    // Symbols that are not queued keep -1, so nextUnsetRead skips them as already set.
    std::vector<td::INT4> entryOf(_s.symbolCount(), -1);
    for (std::size_t k = 0; k < entries.size(); ++k)
        entryOf[entries[k]->symbol] = static_cast<td::INT4>(k);

    // Depth first from each entry: a value is made once every value it reads is set.
    std::vector<td::BYTE> state(entries.size(), Waiting);
    struct Frame
    {
        std::size_t entry;
        td::UINT4 token;
    };
    std::vector<Frame> stack;
    for (std::size_t root = 0; root < entries.size(); ++root)
    {
        if (state[root] != Waiting)
            continue;
        state[root] = Open;
        // Token 2 skips the name and "=".
        stack.push_back({root, 2});
        while (!stack.empty())
        {
            // The reference is taken again each pass, since push_back may move the frames.
            Frame& top = stack.back();
            const DeferredValue& e = *entries[top.entry];
            td::UINT2 column = 0;
            const td::INT4 next = nextUnsetRead(e, top.token, _s.getNumVariables(), entryOf, state, column);
            // For a = b and b = a: a opens, b is pushed, and b reads a while a is Open. The error
            // falls on a's column in b's line.
            if (next == cReadsItself)
                return _s.lineError(msg::scInitValErr, sc::TextPlace{e.line.line().line, column});
            if (next >= 0)
            {
                state[static_cast<std::size_t>(next)] = Open;
                stack.push_back({static_cast<std::size_t>(next), 2});
                continue;
            }
            T value(0);
            // A failed evaluation stops the whole pass, and values already made stay stored.
            if (!makeInitialValue(value, e.line, 2))
                return false;
            _s.values()[e.symbol] = value;
            // Only now does the entry count as Set, so readers opened after this point skip it.
            state[top.entry] = Set;
            stack.pop_back();
        }
    }
    return true;
}

// Both numeric builds are compiled here to match the header's extern declarations.
template class InitValueReader<double>;
template class InitValueReader<std::complex<double>>;
} // namespace sl
