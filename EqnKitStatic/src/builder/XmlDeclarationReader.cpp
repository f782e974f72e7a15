/*
 * Reads the Vars and Params sections of an XML model into the parser's symbols, the symbol infos
 * and the value list, in one pass driven by loadVarsAndParams. Parameters are first read only to
 * be counted: a parent model's parameters go ahead of the declared ones, and a dynamic model gets
 * slots for t and dT. For a DAE document the added DAE symbols join the counts, and everything is
 * sized before any name is added. Names are then declared, variables before parameters, and values
 * are pushed in the same symbol order. Start values that refer to others are deferred and
 * evaluated once all values are in.
 */
#include "XmlDeclarationReader.h"

#include <cmath>
#include <cstring>
#include <string>

#include <sc/MessageKeys.h>

#include "XmlAttributes.h"
#include "XmlDAESymbols.h"
#include "XmlNames.h"
#include "XmlNodes.h"
#include "XmlTFReader.h"
#include "XmlTexts.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

// A name with '{' after its first character is a group: base{...} yields one member base.piece for
// each piece addNameList reads between the first '{' and the first '}'. A missing '}', a '}'
// before the '{', or an empty piece leaves the group malformed, which readParamNames reports.
void XmlParam::read(const xml::Node& el)
{
    element = el;
    name = attrib(el, Place::Params, "Param", "name");
    const char* open = name ? std::strchr(name, '{') : nullptr;
    if (!open || open == name)
        return;
    group = true;
    const char* close = std::strchr(name, '}');
    if (!close || close < open)
    {
        wellFormed = false;
        return;
    }
    cnt::PushBackVector<td::String> pieces;
    addNameList(name, static_cast<td::UINT4>(open - name), static_cast<td::UINT4>(close - name), pieces);
    const std::string base(name, static_cast<std::size_t>(open - name));
    for (const td::String& piece : pieces)
    {
        if (piece.isEmpty())
            wellFormed = false;
        members.push_back(td::String((base + "." + piece.c_str()).c_str()));
    }
}

// Only for group names: a name without '{' has no base.
std::size_t XmlParam::baseLength() const { return static_cast<std::size_t>(std::strchr(name, '{') - name); }

template <typename T> bool XmlDeclarationReader<T>::loadVarsAndParams(const xml::Node& vars, const xml::Node& params)
{
    SolverData<T>& d = _s.data();
    if (vars.isEmpty())
        return _s.xmlError(sc::msg::txtMissingVars);
    const ElementLine varsLine(d.xmlLine, vars);
    // An out attribute on Vars marks every variable as output.
    _outAll = isTrueText(attrib(vars, Place::Sections, "Vars", "out"));
    const td::UINT4 nVarElements = countChildren(vars, "Var");
    if (nVarElements == 0)
        return _s.xmlError(sc::msg::txtNoVariableDeclared);
    if constexpr (ValueTraits<T>::isComplex)
    {
        const char* conj = attrib(vars, Place::Sections, "Vars", "conj");
        // A missing conj attribute counts as true, and each complex variable then gets a conjugate
        // partner symbol, two per declared variable.
        const bool partners = !conj || isTrueText(conj);
        _s.setConjugatePartners(partners);
        _perVariable = partners ? 2 : 1;
    }
    _dynamic = d.dynamics != 0;
    _dae = _pDAE != nullptr;
    td::UINT4 nParams = readParams(params);
    // Only dynamic models reserve t and dT here; a static model may still take a declared plain dT
    // as its step in readParamValues.
    if (_dynamic && !findTimeParams(nParams))
        return false;

    // DAE documents: stage variables, transfer-function variables and the history
    // parameters, which the DAE reader adds last.
    _nVars = nVarElements * _perVariable;
    const td::UINT4 nDeclaredParams = nParams;
    if (_dae && !XmlDAESymbols<T>(_s, _used, *_pDAE).countXmlDAESymbols(_nVars, nParams))
        return false;
    // The history parameters are counted in the size, but the DAE reader pushes their values
    // later, so the assertion below allows for them.
    const td::UINT4 nHistory = nParams - nDeclaredParams;
    sizeSymbols(nParams);
    if (!declareNames(vars) || !readVarValues(vars) || !readStepAttribute(params) || !readParamValues())
        return false;
    addTimeParams();
    TD_ASSERT(_s.values().size() + nHistory == _s.symbolCount());
    if (!XmlStartValues<T>(_s, _used).evaluateDeferred(_deferred))
        return false;
    // The DAE reader adds its history parameters first.
    if (!_dae)
        XmlNames<T>(_s).addStatusSymbols();
    return true;
}

template <typename T> td::UINT4 XmlDeclarationReader<T>::readParams(const xml::Node& params)
{
    // Parameters: the parent's (a child model), the declared ones with the members of
    // each group, then the time parameters of a dynamic model that it does not declare.
    SolverData<T>& d = _s.data();
    _pParent = d.pSolver ? d.pSolver->getParentSolver() : nullptr;
    // The parent's parameter count, less its state variables, is placed ahead of the declared
    // parameters.
    _parentParams = _pParent ? _pParent->getNumberOfParameters() - _pParent->getNumberOfStateVariables() : 0;
    _params.resize(countChildren(params, "Param"));
    td::UINT4 nParams = _parentParams;
    xml::Node p = child(params, "Param");
    for (XmlParam& e : _params)
    {
        e.read(p);
        // first is the running index of each Param's first parameter, counted from after the
        // parent's.
        e.first = nParams;
        nParams += e.count();
        p.nextSameName();
    }
    // Reset here; findTimeParams, or for a static model readParamValues, sets them.
    d.results.indexOfTParam = d.results.indexOfDeltaTParam = -1;
    return nParams;
}

template <typename T> bool XmlDeclarationReader<T>::findTimeParams(td::UINT4& nParams)
{
    SolverData<T>& d = _s.data();
    // An entry at a Param, then false.
    auto fail = [&d](td::UINT4 item, const char* text, const auto&... args) {
        d.addError(text, args...);
        d.itemLocationText(item, cCurrent);
        d.currentSection = 0;
        return false;
    };
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Params);
    for (td::UINT4 i = 0; i < _params.size(); ++i)
    {
        const ElementLine line(d.xmlLine, _params[i].element);
        const char* name = _params[i].name;
        if (!name)
            return fail(i, sc::msg::txtEmptyName);
        // Compares each whole name as written against the earlier Params; readParamNames checks
        // group members against the parser.
        for (td::UINT4 j = 0; j < i; ++j)
        {
            if (_params[j].name && !std::strcmp(_params[j].name, name))
                return fail(i, sc::msg::txtParamDeclaredTwice, name);
        }
        // Only plain names count: a group is never taken as t or dT.
        if (!_params[i].group && !std::strcmp(name, "dT"))
            d.results.indexOfDeltaTParam = static_cast<td::INT4>(_params[i].first);
        if (!_params[i].group && !std::strcmp(name, "t"))
            d.results.indexOfTParam = static_cast<td::INT4>(_params[i].first);
    }
    d.currentSection = 0;
    // Undeclared ones get slots past the declared parameters, dT first and then t, the order
    // addTimeParams adds them in. With 5 parameters and neither declared, dT gets 5, t gets 6, and
    // nParams becomes 7.
    if (d.results.indexOfDeltaTParam < 0)
        d.results.indexOfDeltaTParam = static_cast<td::INT4>(nParams++);
    if (d.results.indexOfTParam < 0)
        d.results.indexOfTParam = static_cast<td::INT4>(nParams++);
    return true;
}

template <typename T> void XmlDeclarationReader<T>::sizeSymbols(td::UINT4 nParams)
{
    SolverData<T>& d = _s.data();
    d.stores.setSize(_nVars, nParams);
    _s.parser.setNumberOfSymbols(_nVars, nParams);
    cnt::SafeFullVector<SymbolInfo>& info = d.stores.symbolInfo;
    info.reserve(_nVars + nParams);
    for (td::UINT4 i = 0; i < _nVars + nParams; ++i)
        info[i] = SymbolInfo{static_cast<td::BYTE>(i < _nVars ? 1 : 0), 0, 0};
    _used.reserve(_nVars);
    _s.parser.setNextFreePosition(true);
    d.declarationsDone = 1;
    // Every variable counts as an equation here; a DAE document recounts them in its count check.
    d.results.nEquations = _nVars;
}

template <typename T> bool XmlDeclarationReader<T>::declareNames(const xml::Node& vars)
{
    bool named = readVarNames(vars);
    // The transfer functions' variables are named after the declared variables and before the
    // parameters.
    for (td::UINT4 i = 0; named && _dae && i < _pDAE->tfs.size(); ++i)
        named = XmlTFReader<T>(_s, _used, *_pDAE).expandVarHistoryTF(i);
    // State names are checked only once all names exist.
    named = named && readParamNames() && (!_dae || XmlDAESymbols<T>(_s, _used, *_pDAE).checkXmlStateNames());
    if (!named)
        _s.data().currentSection = 0;
    return named;
}

template <typename T> bool XmlDeclarationReader<T>::readVarNames(const xml::Node& vars)
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Vars);
    const bool partners = _s.hasConjugatePartners();
    const td::UINT2 stages = _dae ? _s.getNumberOfStages() : 0;
    td::UINT4 item = 0;
    for (xml::Node v = child(vars, "Var"); !v.isEmpty(); v.nextSameName(), ++item)
    {
        const ElementLine line(d.xmlLine, v);
        const char* name = attrib(v, Place::Vars, "Var", "name");
        if (!name || !*name)
            return _s.xmlError(sc::msg::txtEmptyVariableName);
        // As a parameter's name reads it: variables have no groups.
        if (std::strchr(name + 1, '{'))
            return _s.xmlError(sc::msg::txtVariableGroup, name);
        if (!XmlNames<T>(_s).checkXmlName(name, item, true))
            return false;
        const td::String text(name);
        // Any symbol already declared, variable or generated, blocks the name.
        if (_s.parser.hasSymbol(text))
            return _s.xmlError(sc::msg::txtVariableDeclaredTwice, text);
        if (text.length() > cMaxXmlNameLength)
            return _s.xmlError(sc::msg::txtVariableNameTooLong, cMaxXmlNameLength, text);
        // The time parameters of a dynamic model keep their names.
        if (_dynamic && (text == "t" || text == "dT"))
            return _s.xmlError(sc::msg::txtTimeParameterName, text);
        if (partners)
        {
            // With conjugate partners, '#' followed by the name is the partner's name, so a
            // declared symbol of that name is refused.
            const std::string partner = std::string(1, '#') + name;
            if (_s.parser.hasSymbol(td::String(partner.c_str())))
                return _s.xmlError(sc::msg::txtGeneratedNameDeclared, partner.c_str());
        }
        _s.parser.addVariable(text);
        // A state of a stage method: its stage variables follow it.
        if (stages == 0 || !XmlDAESymbols<T>(_s, _used, *_pDAE).isXmlStateName(text))
            continue;
        // The state is typed here and its stage symbols are added at once, so they follow it;
        // their values are pushed with its own in readVarValues.
        const td::INT4 index = _s.parser.getSymbolIndex(text);
        _s.setStateVarType(index, cODEState);
        if (!XmlDAESymbols<T>(_s, _used, *_pDAE).addIndexedSymbol(text, static_cast<td::UINT4>(index), stages, false))
            return false;
    }
    return true;
}

template <typename T> bool XmlDeclarationReader<T>::readParamNames()
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Params);
    XmlNames<T> names(_s);
    for (td::UINT4 k = 0; k < _parentParams; ++k)
    {
        // The parent's parameter names sit after its variables.
        const char* name = _pParent->getSymbolName(static_cast<td::INT4>(_pParent->getNumberOfVariables() + k));
        const td::String text(name ? name : "");
        if (_s.parser.hasSymbol(text))
            return _s.xmlError(sc::msg::txtParameterDeclaredTwice, text);
        names.addPlainName(text);
    }
    // A name declared before, at item i.
    auto declaredTwice = [&d](td::UINT4 i, const td::String& name) {
        d.addError(sc::msg::txtParameterDeclaredTwice, name);
        d.itemLocationText(i, cCurrent);
        return false;
    };
    for (td::UINT4 i = 0; i < _params.size(); ++i)
    {
        const XmlParam& p = _params[i];
        const ElementLine line(d.xmlLine, p.element);
        if (!p.name || !*p.name)
        {
            d.addError(sc::msg::txtEmptyParameterName);
            if (!p.name)
                d.itemLocationText(i, cCurrent);
            return false;
        }
        const td::String text(p.name);
        // A well-formed group is checked by its base alone, the text before '{'; any other name by
        // its whole text.
        const td::String base = p.group && p.wellFormed ? td::String(p.name, p.baseLength()) : text;
        if (!names.checkXmlCharacters(p.name, i) || !names.checkXmlName(base.c_str(), i, true))
            return false;
        if (_s.parser.hasSymbol(text))
            return declaredTwice(i, text);
        // Malformed groups are refused only after the name checks and the duplicate check, so
        // those entries come first.
        if (p.group && !p.wellFormed)
            return _s.xmlError(sc::msg::txtParameterNameMalformed, text);
        if ((p.group ? p.baseLength() : text.length()) > cMaxXmlNameLength)
            return _s.xmlError(sc::msg::txtParameterNameTooLong, cMaxXmlNameLength, text);
        // A group declares only its members, never its own name.
        for (td::UINT4 m = 0; p.group && m < p.members.size(); ++m)
        {
            if (_s.parser.hasSymbol(p.members[m]))
                return declaredTwice(i, p.members[m]);
            names.addPlainName(p.members[m]);
        }
        if (!p.group)
            names.addPlainName(text);
    }
    return true;
}

template <typename T> bool XmlDeclarationReader<T>::readVarValues(const xml::Node& vars)
{
    SolverData<T>& d = _s.data();
    cnt::SafeFullVector<SymbolInfo>& info = d.stores.symbolInfo;
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Vars);
    for (xml::Node v = child(vars, "Var"); !v.isEmpty(); v.nextSameName())
    {
        // Looked up by name, since the symbol index differs from the element's position once
        // partners or stage symbols are added.
        const td::UINT4 symbol =
            static_cast<td::UINT4>(_s.parser.getSymbolIndex(attrib(v, Place::Vars, "Var", "name")));
        T value(0);
        if (!XmlStartValues<T>(_s, _used).readStartValue(v, attrib(v, Place::Vars, "Var", "val"), symbol, _deferred,
                                                         value))
        {
            d.itemLocationText(symbol, cCurrent);
            d.currentSection = 0;
            return false;
        }
        _s.values().push(value);
        const bool out = _outAll || isTrueText(attrib(v, Place::Vars, "Var", "out"));
        if (out)
            info[symbol].kind = 2;
        // Values follow the symbol order: the value, then its conjugate partner, then for a DAE
        // state one copy per stage as that stage's start value.
        if (_perVariable == 2)
            _s.values().push(conjugate(value));
        for (td::UINT2 k = 0; _dae && info[symbol].varType == cODEState && k < _s.getNumberOfStages(); ++k)
            _s.values().push(value);
    }
    // The transfer functions' states are set up after all declared variable values are in.
    for (td::UINT4 i = 0; _dae && i < _pDAE->tfs.size(); ++i)
        XmlTFReader<T>(_s, _used, *_pDAE).setupTFStates(i);
    return true;
}

template <typename T> bool XmlDeclarationReader<T>::readStepAttribute(const xml::Node& params)
{
    const char* dT = attrib(params, Place::Sections, "Params", "dT");
    if (!dT || !*dT)
        return true;
    SolverData<T>& d = _s.data();
    const ElementLine line(d.xmlLine, params);
    double step = 0;
    // A non-number or infinite dT is an error; zero or a negative value is accepted but leaves
    // stepValue unchanged.
    if (!parseWholeNumber(step, dT) || !std::isfinite(step))
    {
        d.currentSection = static_cast<td::BYTE>(ErrorSection::Params);
        _s.xmlError(sc::msg::txtDTNotANumber, dT);
        d.currentSection = 0;
        return false;
    }
    if (step > 0)
        d.results.stepValue = step;
    return true;
}

template <typename T> bool XmlDeclarationReader<T>::readParamValues()
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::Params);
    if (_parentParams > 0)
    {
        // The parent's parameter values follow its variable values in its value array.
        const T* pParentValues = _pParent->getVariableValuesPtr() + _pParent->getNumberOfVariables();
        for (td::UINT4 k = 0; k < _parentParams; ++k)
            _s.values().push(pParentValues[k]);
    }
    for (td::UINT4 j = 0; j < _params.size(); ++j)
    {
        const XmlParam& p = _params[j];
        const ElementLine line(d.xmlLine, p.element);
        const char* val = attrib(p.element, Place::Params, "Param", "val");
        // A static model takes its first plain dT parameter as the step index, and its val as the
        // step when parseWholeNumber reads it.
        if (!_dynamic && d.results.indexOfDeltaTParam < 0 && !p.group && !std::strcmp(p.name, "dT"))
        {
            d.results.indexOfDeltaTParam = static_cast<td::INT4>(p.first);
            double step = 0;
            if (val && parseWholeNumber(step, val))
                d.results.stepValue = step;
        }
        const bool out = _dynamic && isTrueText(attrib(p.element, Place::Params, "Param", "out"));
        // Each member of a group gets the same val text.
        for (td::UINT4 m = 0; m < p.count(); ++m)
        {
            // Parameter symbols follow all variables, hence the _nVars offset.
            const td::UINT4 symbol = _nVars + p.first + m;
            T value(0);
            if (!XmlStartValues<T>(_s, _used).readStartValue(p.element, val, symbol, _deferred, value))
            {
                d.itemLocationText(j, cCurrent);
                d.currentSection = 0;
                return false;
            }
            _s.values().push(value);
            if (out)
                d.stores.symbolInfo[symbol].kind = 2;
        }
    }
    d.currentSection = 0;
    return true;
}

template <typename T> void XmlDeclarationReader<T>::addTimeParams()
{
    if (!_dynamic)
        return;
    const SolverData<T>& d = _s.data();
    // Added only when undeclared, dT before t, matching the slots findTimeParams gave; dT takes
    // stepValue, which readStepAttribute may have set.
    if (_s.parser.getSymbolIndex("dT") < 0)
    {
        XmlNames<T>(_s).addPlainName(td::String("dT"));
        _s.values().push(T(d.results.stepValue));
    }
    if (_s.parser.getSymbolIndex("t") < 0)
    {
        XmlNames<T>(_s).addPlainName(td::String("t"));
        _s.values().push(T(d.startTime));
    }
}

template class XmlDeclarationReader<double>;
template class XmlDeclarationReader<std::complex<double>>;
} // namespace sl
