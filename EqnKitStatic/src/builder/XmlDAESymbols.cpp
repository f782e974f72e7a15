/*
 * Adds and checks the symbols an XML DAE needs beyond its declared ones, sharing the DAE reader's
 * DAERecords and the per-variable records in the solver's stores. For stage methods,
 * readXmlStateNames runs before the declarations and leaves a sorted list. isXmlStateName searches
 * that list while variables are named, and checkXmlStateNames verifies it afterwards. For other
 * methods, markXmlStates types each state after the declarations. countXmlDAESymbols sizes the
 * symbols before any name is added, addXmlHistoryParams later gives every state a history
 * parameter, and textColumns maps the result to the model text's column order.
 */
#include "XmlDAESymbols.h"

#include <algorithm>
#include <cstring>

#include <sc/MessageKeys.h>

#include "XmlNames.h"
#include "XmlNodes.h"
#include "XmlODEReader.h"

namespace sl
{
using namespace xmlnodes;

template <typename T>
bool XmlDAESymbols<T>::addIndexedSymbol(const td::String& name, td::UINT4 variable, td::UINT2 n, bool pushValues)
{
    DAEVarRecords& records = _s.data().stores.daeVarRecords;
    // With n of 0 nothing is added, and firstStage is left as it was.
    for (td::UINT2 k = 1; k <= n; ++k)
    {
        const td::String stage = XmlNames<T>::generatedName(name, "#k", k);
        if (!XmlNames<T>(_s).addGeneratedName(stage))
            return false;
        // firstStage keeps the absolute symbol index of the first stage; the others follow it,
        // which textColumns relies on.
        if (k == 1)
            records[variable].firstStage = _s.parser.getSymbolIndex(stage);
        if (pushValues)
            _s.values().push(T(0));
    }
    return true;
}

template <typename T> bool XmlDAESymbols<T>::countXmlDAESymbols(td::UINT4& nVars, td::UINT4& nParams)
{
    SolverData<T>& d = _s.data();
    const td::UINT2 s = _s.getNumberOfStages();
    td::UINT4 states = d.nDAEStates;
    td::UINT4 nTFVars = 0;
    for (std::size_t i = 0; i < _records.tfs.size(); ++i)
    {
        const TransferFunction& tf = _records.tfs[i].tf;
        TD_ASSERT(tf.stateCount() > 0);
        states += tf.stateCount();
        nTFVars += tf.variableCount(s);
    }
    if (states == 0)
        return _s.xmlError(sc::msg::txtDAENeedsODEOrTF);
    // Example: 2 ODE states, 2 stages and one transfer function of 1 state and 3 variables add 3 +
    // 2*2 = 7 variables and 3 history parameters, one per state.
    nVars += nTFVars + s * d.nDAEStates;
    nParams += states;
    d.nTFVars = nTFVars;
    d.stores.daeVarRecords.reserve(nVars);
    // Every record is reset, including those of the stage and transfer-function variables counted
    // above.
    for (td::UINT4 v = 0; v < nVars; ++v)
        d.stores.daeVarRecords[v] = DAEVarRecord{};
    return true;
}

template <typename T> bool XmlDAESymbols<T>::readXmlStateNames(const xml::Node& odeqs, td::UINT4 nODE)
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::ODEqs);
    _records.xmlStateNames.clear();
    xml::Node eq = child(odeqs, "Eq");
    for (td::UINT4 i = 0; i < nODE; ++i, eq.nextSameName())
    {
        const ElementLine line(d.xmlLine, eq);
        const char* fx = nullptr;
        td::String name;
        td::UINT4 sign = 0;
        bool integral = false;
        bool ok = XmlODEReader<T>(_s, _used).splitODEEquation(eq, fx, name, sign, integral);
        // The duplicate search is linear, because the list is sorted only after all ODEs are read.
        if (ok && std::any_of(_records.xmlStateNames.begin(), _records.xmlStateNames.end(),
                              [&](const DAERecords::XmlState& st) { return st.name == name; }))
            ok = _s.xmlError(sc::msg::txtStateVariableUsed);
        if (!ok)
        {
            d.itemLocationText(i, cCurrent);
            d.currentSection = 0;
            return false;
        }
        _records.xmlStateNames.push_back(DAERecords::XmlState{name, fx, i, eq.getLine()});
    }
    // Sorted by strcmp, the same order that isXmlStateName's binary search needs.
    std::sort(_records.xmlStateNames.begin(), _records.xmlStateNames.end(),
              [](const DAERecords::XmlState& a, const DAERecords::XmlState& b) {
                  return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
              });
    d.currentSection = 0;
    return true;
}

template <typename T> bool XmlDAESymbols<T>::isXmlStateName(const td::String& name) const
{
    // Valid only after readXmlStateNames has sorted the list; the key's other fields take no part
    // in the comparison.
    return std::binary_search(_records.xmlStateNames.begin(), _records.xmlStateNames.end(),
                              DAERecords::XmlState{name, nullptr, 0},
                              [](const DAERecords::XmlState& a, const DAERecords::XmlState& b) {
                                  return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
                              });
}

template <typename T> bool XmlDAESymbols<T>::checkXmlStateNames()
{
    SolverData<T>& d = _s.data();
    for (const DAERecords::XmlState& st : _records.xmlStateNames)
    {
        const td::INT4 index = _s.parser.getSymbolIndex(st.name);
        // A state must name a variable; an index at or past the variable count is a parameter.
        if (index >= 0 && static_cast<td::UINT4>(index) < _s.getNumVariables())
            continue;
        d.currentSection = static_cast<td::BYTE>(ErrorSection::ODEqs);
        const td::UINT4 saved = d.xmlLine;
        // The entry is reported at the line of the state's ODE, and the current line is restored
        // afterwards.
        if (st.line != 0)
            d.xmlLine = st.line;
        if (index < 0)
            d.addError(sc::msg::txtUndeclaredStateVariable, st.name, st.fx);
        else
            d.addError(sc::msg::txtStateVariableIsParameter, st.name, st.fx);
        d.itemLocationText(st.eq, cCurrent);
        d.xmlLine = saved;
        d.currentSection = 0;
        return false;
    }
    return true;
}

template <typename T> bool XmlDAESymbols<T>::markXmlStates(const xml::Node& odeqs, td::UINT4 nODE)
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::ODEqs);
    xml::Node eq = child(odeqs, "Eq");
    for (td::UINT4 i = 0; i < nODE; ++i, eq.nextSameName())
    {
        const ElementLine line(d.xmlLine, eq);
        const char* fx = nullptr;
        td::String name;
        td::INT4 state = -1;
        bool integral = false;
        bool ok = XmlODEReader<T>(_s, _used).checkODEEquation(eq, fx, name, state, integral) != nullptr;
        // checkODEEquation gives the state index. sizeSymbols types every variable 1, so any other
        // type is refused here, such as the cODEState set by an earlier ODE of the same state.
        if (ok && d.stores.symbolInfo[static_cast<td::UINT4>(state)].varType != 1)
            ok = _s.xmlError(sc::msg::txtStateVariableUsed);
        if (!ok)
        {
            d.itemLocationText(i, cCurrent);
            d.currentSection = 0;
            return false;
        }
        _s.setStateVarType(state, cODEState);
    }
    d.currentSection = 0;
    return true;
}

template <typename T> bool XmlDAESymbols<T>::addXmlHistoryParams()
{
    SolverData<T>& d = _s.data();
    DAEVarRecords& records = d.stores.daeVarRecords;
    const cnt::SafeFullVector<SymbolInfo>& info = d.stores.symbolInfo;
    _records.stateVars.reserve(d.nDAEStates);
    td::UINT4 nStates = 0;
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Params);
    for (td::UINT4 v = 0; v < _s.getNumVariables(); ++v)
    {
        // Every type that isStateVariable accepts gets a history parameter; only cODEState ones
        // are listed in stateVars, in variable order.
        if (!SymbolInfo::isStateVariable(info[v].varType))
            continue;
        if (info[v].varType == cODEState)
            _records.stateVars[nStates++] = static_cast<td::INT4>(v);
        const td::String history = XmlNames<T>::generatedName(*_s.parser.symbols().nameAt(v), "@_");
        if (!XmlNames<T>(_s).addGeneratedName(history))
        {
            d.currentSection = 0;
            return false;
        }
        // histParam is the parameter index: the symbol index less the variable count.
        records[v].histParam = _s.parser.getSymbolIndex(history) - static_cast<td::INT4>(_s.getNumVariables());
        _s.values().push(T(0));
    }
    d.currentSection = 0;
    TD_ASSERT(nStates == d.nDAEStates);
    TD_ASSERT(_s.values().size() == _s.symbolCount());
    return true;
}

template <typename T> std::vector<td::UINT4> XmlDAESymbols<T>::textColumns() const
{
    const SolverData<T>& d = _s.data();
    const DAEVarRecords& records = d.stores.daeVarRecords;
    const td::UINT4 n = _s.getNumVariables();
    const td::UINT2 s = _s.getNumberOfStages();
    // Without stages there are no stage variables to move; the other two conditions guard the
    // subtraction and the record reads.
    if (s == 0 || d.nTFVars > n || records.size() < n)
        return {};
    // The stages of the states before the transfer functions' variables.
    const td::UINT4 nBefore = n - d.nTFVars;
    std::vector<td::BYTE> isStage(nBefore, 0);
    td::UINT4 nStages = 0;
    for (td::UINT4 v = 0; v < nBefore; ++v)
    {
        const td::INT4 first = records[v].firstStage;
        // Marks the s symbols from firstStage on, clipped at nBefore.
        for (td::UINT4 k = 0; first >= 0 && k < s && static_cast<td::UINT4>(first) + k < nBefore; ++k, ++nStages)
            isStage[static_cast<td::UINT4>(first) + k] = 1;
    }
    std::vector<td::UINT4> columnOf(n);
    // Declared variables are packed from column 0, and stages are placed after them in symbol
    // order. With x a state of 2 stages and y declared after it, the symbols x, x#k1, x#k2, y get
    // columns 0, 2, 3, 1.
    td::UINT4 declared = 0, stage = nBefore - nStages;
    bool moved = false;
    for (td::UINT4 v = 0; v < n; ++v)
    {
        columnOf[v] = v >= nBefore ? v : (isStage[v] ? stage++ : declared++);
        moved = moved || columnOf[v] != v;
    }
    return moved ? columnOf : std::vector<td::UINT4>();
}

template class XmlDAESymbols<double>;
template class XmlDAESymbols<std::complex<double>>;
} // namespace sl
