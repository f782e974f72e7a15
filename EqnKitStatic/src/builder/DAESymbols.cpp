/*
 * Declares the symbols a DAE model adds after its declared ones. countDAESymbols sizes them first:
 * each ODE state adds s stage variables and one history parameter, and each transfer function adds
 * variableCount(s) variables and one parameter per state. declareDAESymbols then hands out those
 * indices in order, ODE states first and transfer functions after, and its closing asserts require
 * that the totals it reaches equal the sized counts.
 */
#include "DAESymbols.h"

#include <sc/MessageKeys.h>

namespace sl
{
namespace msg = sc::msg;

template <typename T> void DAESymbols<T>::countDAESymbols(td::UINT4& nVars, td::UINT4& nParams)
{
    SolverData<T>& d = _s.data();
    const td::UINT2 s = _s.getNumberOfStages();
    const td::UINT4 nStates = static_cast<td::UINT4>(_records.stateVars.size());
    // Two ODE states with a three-stage method add 6 variables and 2 parameters; with no stages,
    // only the 2 parameters.
    nVars += s * nStates;
    nParams += nStates;
    td::UINT4 nTFVars = 0;
    for (std::size_t i = 0; i < _records.tfs.size(); ++i)
    {
        nTFVars += _records.tfs[i].tf.variableCount(s);
        nParams += _records.tfs[i].tf.stateCount();
    }
    nVars += nTFVars;
    d.nDAEStates = nStates;
    d.nTFVars = nTFVars;
}

template <typename T>
bool DAESymbols<T>::addGeneratedSymbol(const td::String& name, td::UINT4 index, const sc::TextPlace& at)
{
    // Never two symbols of one name: the second would be unreachable by name.
    if (_s.parser.getSymbolIndex(name) >= 0)
        return _s.lineError(msg::scGeneratedNameTaken, at);
    _s.copyName(name, index);
    return true;
}

template <typename T> bool DAESymbols<T>::declareDAESymbols(td::UINT4 nDeclaredVars, td::UINT4 nDeclaredParams)
{
    _s.data().stores.daeVarRecords.reserve(_s.getNumVariables());
    _var = nDeclaredVars;
    _param = nDeclaredParams;
    for (std::size_t i = 0; i < _records.stateVars.size(); ++i)
    {
        const td::UINT4 x = static_cast<td::UINT4>(_records.stateVars[i]);
        _s.setStateVarType(static_cast<td::INT4>(x), cODEState);
        const td::String state = *_s.parser.symbols().nameAt(x);
        if (!addStagesAndHistory(state, x, _records.stateLines[i]))
            return false;
    }
    for (std::size_t i = 0; i < _records.tfs.size(); ++i)
    {
        if (!declareTFSymbols(_records.tfs[i]))
            return false;
    }
    TD_ASSERT(_var == _s.getNumVariables());
    TD_ASSERT(_param == _s.getNumParameters());
    return true;
}

template <typename T> bool DAESymbols<T>::declareTFSymbols(TFStatement& stmt)
{
    const td::UINT4 nVars = _s.getNumVariables();
    TransferFunction& tf = stmt.tf;
    const sc::TextPlace line = placeOf(stmt.line);
    // Adding the variable count turns a parameter index into its symbol index.
    if (stmt.inputIsParam)
        tf.input += nVars;
    tf.firstState = static_cast<td::INT4>(_var);
    _s.data().stores.daeVarRecords[tf.output].firstTFState = tf.firstState;
    // States after the output while the denominator lasts, then after the input.
    const td::String y = *_s.parser.symbols().nameAt(tf.output);
    const td::String u = *_s.parser.symbols().nameAt(tf.input);
    // Each state is followed at once by its own stages, so with s = 2 the states sit at
    // firstState, firstState + 3, and so on. Denominator order 2 with three states over y and u
    // gives the names y'x1, y'x2 and u'x1.
    for (td::UINT2 k = 0; k < tf.stateCount(); ++k)
    {
        const bool ofOutput = k < tf.denomOrder;
        const int number = ofOutput ? k + 1 : k - tf.denomOrder + 1;
        _name.format("%s'x%d", (ofOutput ? y : u).c_str(), number);
        const td::String state = _name;
        const td::UINT4 index = _var++;
        if (!addGeneratedSymbol(state, index, line))
            return false;
        _s.setStateVarType(static_cast<td::INT4>(index), cTFState);
        if (!addStagesAndHistory(state, index, line))
            return false;
    }
    // Only an improper function gets the y#div auxiliary variable after its states.
    if (!tf.isImproper())
        return true;
    _name.format("%s#div", y.c_str());
    if (!addGeneratedSymbol(_name, _var, line))
        return false;
    _s.setVarType(static_cast<td::INT4>(_var++), cTFAuxiliary);
    return true;
}

template <typename T>
bool DAESymbols<T>::addStagesAndHistory(const td::String& state, td::UINT4 index, const sc::TextPlace& line)
{
    const td::UINT2 s = _s.getNumberOfStages();
    DAEVarRecord& r = _s.data().stores.daeVarRecords[index];
    // Without stages firstStage is -1 and no stage symbols are made.
    r.firstStage = s > 0 ? static_cast<td::INT4>(_var) : -1;
    for (td::UINT2 k = 1; k <= s; ++k)
    {
        _name.format("%s#k%d", state.c_str(), static_cast<int>(k));
        if (!addGeneratedSymbol(_name, _var++, line))
            return false;
    }
    // The record keeps the parameter index, while the symbol is placed at the variable count plus
    // that index.
    r.histParam = static_cast<td::INT4>(_param);
    _name.format("%s@_", state.c_str());
    return addGeneratedSymbol(_name, _s.getNumVariables() + _param++, line);
}

template class DAESymbols<double>;
template class DAESymbols<std::complex<double>>;
} // namespace sl
