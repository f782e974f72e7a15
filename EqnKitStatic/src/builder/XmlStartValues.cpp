/*
 * Turns the val attributes of declarations into start values. readStartValue takes a plain number
 * (a complex constant in complex builds) as written. Any other text goes to
 * makeInitialValueExpression, which evaluates a constant expression at once. Text naming a symbol,
 * generator or statistic is instead queued in a deferred list. After the declarations,
 * evaluateDeferred orders the queued entries, and readDependencies parses each one to find which
 * other deferred entries it reads. evaluateInOrder then evaluates them depth first, so each entry
 * follows what it reads, and writes each result through setValue.
 */
#include "XmlStartValues.h"

#include <vector>

#include <sc/MessageKeys.h>

#include "CU.h"
#include "EvaluatorRun.h"
#include "XmlNodes.h"
#include "XmlTexts.h"

namespace sl
{
using namespace xmlnodes;

namespace
{
// Tokens that name a symbol, an unknown name, a generator or a statistic.
bool namesSomething(td::BYTE type)
{
    using C = TokenCodes;
    // The test relies on the codes from IDENTIFIER to PARAM_OR_PARENT lying in one range;
    // generators and statistics are checked on their own.
    return (type >= C::IDENTIFIER && type <= C::PARAM_OR_PARENT) || type == C::RND_GEN || type == C::STATISTIC;
}
} // namespace

template <typename T>
bool XmlStartValues<T>::makeInitialValueExpression(td::UINT4 symbol, const char* text, XmlDeferredList& list, T& out)
{
    SolverData<T>& d = _s.data();
    out = T(0);
    _used.collect(false);
    // Unknown names are accepted only for this parse, so a start value may name a symbol declared
    // later; the flag is cleared before any return.
    _s.parser.setAcceptUnknownNames(true);
    const bool parsed = _s.parseXml(text);
    _s.parser.setAcceptUnknownNames(false);
    if (!parsed)
        return _s.xmlError(sc::msg::txtStartValueError, text);
    typename RPNParser<T>::Node* pFirst = _s.parser.getFirstToken();
    // A lone number token is taken directly, with no tree built.
    if (_s.parser.getNumberOfTokens() == 1 && pFirst->token.isNumber())
    {
        out = pFirst->token.value;
        return true;
    }
    // The first token that names anything defers the whole text. The list is reserved on its first
    // entry, for example to 6 entries with 10 variables.
    for (typename RPNParser<T>::Node* p = pFirst; p; p = p->pNext)
    {
        if (namesSomething(p->token.type))
        {
            if (list.empty())
                list.reserve(_s.getNumVariables() / 2 + 1);
            // The current element line is kept with the entry so later errors point at this
            // element.
            list.push(XmlDeferredValue{td::String(text), symbol, _s.data().xmlLine});
            return true;
        }
    }
    Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
    Evaluator<T> record;
    const bool ok = tree.build(pFirst) && tree.createEvaluator(&record);
    if (ok)
    {
        CU<T> cu(_s.parser.getValuesPtr(), _s.parser.getParamValuesPtr(), d.pSolver);
        out = EvaluatorRun<T>::evaluate(record, cu);
    }
    // The tree is reset and trees released whether or not building succeeded.
    tree.reset(d.treeOption != 0);
    _s.releaseTrees();
    // On success this returns true; otherwise it returns the error's false after the entry is
    // added.
    return ok || _s.xmlExpressionError(sc::msg::txtStartValueNoExpression, text);
}

template <typename T> bool XmlStartValues<T>::readStartValue(const xml::Node& element, const char* val,
                                                             td::UINT4 symbol, XmlDeferredList& deferred, T& value)
{
    value = T(0);
    const ElementLine line(_s.data().xmlLine, element);
    if (!val)
        return true;
    if constexpr (ValueTraits<T>::isComplex)
    {
        std::complex<double> c;
        // Only a text that is wholly a number is taken here; anything else goes to the expression
        // path.
        if (parseComplexNumber(c, val, true))
        {
            value = c;
            return true;
        }
    }
    else
    {
        double x = 0;
        if (parseWholeNumber(x, val))
        {
            value = x;
            return true;
        }
    }
    return makeInitialValueExpression(symbol, val, deferred, value);
}

template <typename T> bool XmlStartValues<T>::evaluateDeferred(const XmlDeferredList& deferred)
{
    const td::UINT4 n = static_cast<td::UINT4>(deferred.size());
    if (n == 0)
        return true;
    // Parameters before variables where nothing else decides the order.
    std::vector<td::UINT4> order;
    order.reserve(n);
    // With 5 variables and entries for symbols 7, 2 and 5, the first pass takes entries 0 and 2
    // (parameters) and the second pass takes entry 1, so the order is 0, 2, 1.
    for (int pass = 0; pass < 2; ++pass)
        for (td::UINT4 k = 0; k < n; ++k)
            if ((deferred[k].symbol >= _s.getNumVariables()) == (pass == 0))
                order.push_back(k);
    std::vector<std::vector<td::UINT4>> reads(n);
    return readDependencies(deferred, order, reads) && evaluateInOrder(deferred, order, reads);
}

template <typename T> bool XmlStartValues<T>::readDependencies(const XmlDeferredList& deferred,
                                                               const std::vector<td::UINT4>& order,
                                                               std::vector<std::vector<td::UINT4>>& reads)
{
    // entryOf maps each symbol to its deferred entry, or -1 when it has none; a symbol listed
    // twice maps to its last entry.
    std::vector<td::INT4> entryOf(_s.symbolCount(), -1);
    for (td::UINT4 k = 0; k < deferred.size(); ++k)
        entryOf[deferred[k].symbol] = static_cast<td::INT4>(k);
    // A name still unknown, a generator or a statistic has no start value.
    _used.collect(false);
    for (td::UINT4 k : order)
    {
        // What the parser tells of the text stands at its element.
        const ElementLine line(_s.data().xmlLine, deferred[k].line);
        if (!_s.parser.parse(deferred[k].text.c_str()))
            return entryError(deferred[k], sc::msg::txtStartValueWrong);
        for (typename RPNParser<T>::Node* p = _s.parser.getFirstToken(); p; p = p->pNext)
        {
            const typename RPNParser<T>::Tok& t = p->token;
            // A generator or statistic gives no fixed start value, so such an entry is refused.
            if (t.type == TokenCodes::RND_GEN || t.type == TokenCodes::STATISTIC)
                return entryError(deferred[k], sc::msg::txtStartValueWrong);
            // Only symbols with deferred entries become dependencies; every other symbol already
            // holds its start value.
            if (t.type == TokenCodes::SYMBOL && t.index < entryOf.size() && entryOf[t.index] >= 0)
                reads[k].push_back(static_cast<td::UINT4>(entryOf[t.index]));
        }
    }
    return true;
}

template <typename T> bool XmlStartValues<T>::evaluateInOrder(const XmlDeferredList& deferred,
                                                              const std::vector<td::UINT4>& order,
                                                              const std::vector<std::vector<td::UINT4>>& reads)
{
    // Waiting means not yet reached, Open means on the stack with its reads still being visited,
    // and Set means evaluated.
    enum : td::BYTE
    {
        Waiting,
        Open,
        Set
    };
    std::vector<td::BYTE> state(deferred.size(), Waiting);
    // Depth first from each root: an entry is evaluated once all it reads are.
    std::vector<std::pair<td::UINT4, td::UINT4>> stack;
    for (td::UINT4 root : order)
    {
        if (state[root] != Waiting)
            continue;
        state[root] = Open;
        stack.push_back({root, 0});
        while (!stack.empty())
        {
            // Each stack frame holds an entry and the index of its next read to visit.
            auto& [k, next] = stack.back();
            if (next < reads[k].size())
            {
                const td::UINT4 r = reads[k][next++];
                // A value that reads itself, directly or through others.
                if (state[r] == Open)
                    return entryError(deferred[k], sc::msg::txtStartValueWrong);
                if (state[r] == Waiting)
                {
                    state[r] = Open;
                    stack.push_back({r, 0});
                }
                continue;
            }
            // The entry is copied first because k refers into the frame that pop_back removes.
            const td::UINT4 entry = k;
            stack.pop_back();
            if (!evaluateEntry(deferred[entry]))
                return false;
            state[entry] = Set;
        }
    }
    return true;
}

template <typename T> bool XmlStartValues<T>::evaluateEntry(const XmlDeferredValue& e)
{
    SolverData<T>& d = _s.data();
    const ElementLine line(d.xmlLine, e.line);
    Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
    Evaluator<T> record;
    if (!_s.parseXml(e.text.c_str()))
        return entryError(e, sc::msg::txtStartValueWrong);
    const bool ok = tree.build(_s.parser.getFirstToken()) && tree.createEvaluator(&record);
    if (ok)
    {
        CU<T> cu(_s.parser.getValuesPtr(), _s.parser.getParamValuesPtr(), d.pSolver);
        setValue(e.symbol, EvaluatorRun<T>::evaluate(record, cu));
    }
    tree.reset(d.treeOption != 0);
    _s.releaseTrees();
    return ok || entryError(e, sc::msg::txtStartValueNoExpression, true);
}

template <typename T> void XmlStartValues<T>::setValue(td::UINT4 symbol, const T& value)
{
    const SolverData<T>& d = _s.data();
    ValueArray& values = _s.values();
    values[symbol] = value;
    // A parameter has no partner or stages, so only its own slot is written.
    if (symbol >= _s.getNumVariables())
        return;
    // A variable's conjugate partner follows it, a state's stage variables take its value.
    if (_s.hasConjugatePartners())
        values[symbol + 1] = conjugate(value);
    if (d.dynamics == 2 && d.stores.daeVarRecords[symbol].firstStage >= 0)
    {
        const td::UINT4 first = static_cast<td::UINT4>(d.stores.daeVarRecords[symbol].firstStage);
        for (td::UINT2 k = 0; k < _s.getNumberOfStages(); ++k)
            values[first + k] = value;
    }
}

template <typename T> bool XmlStartValues<T>::entryError(const XmlDeferredValue& e, const char* text, bool withReason)
{
    SolverData<T>& d = _s.data();
    const ElementLine line(d.xmlLine, e.line);
    if (withReason)
        _s.xmlExpressionError(text, e.text.c_str());
    else
        d.addError(text, e.text);
    const bool variable = e.symbol < _s.getNumVariables();
    // The section is set only for the location text and then cleared. A parameter's item counts
    // from the first parameter: with 5 variables, symbol 7 is parameter item 2.
    d.currentSection = static_cast<td::BYTE>(variable ? ErrorSection::Vars : ErrorSection::Params);
    d.itemLocationText(variable ? e.symbol : e.symbol - _s.getNumVariables(), cCurrent);
    d.currentSection = 0;
    return false;
}

template class XmlStartValues<double>;
template class XmlStartValues<std::complex<double>>;
} // namespace sl
