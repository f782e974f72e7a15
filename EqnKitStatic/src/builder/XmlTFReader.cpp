#include "XmlTFReader.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include <sc/MessageKeys.h>

#include "DAERows.h"
#include "TFStateSpace.h"
#include "TextLexer.h"
#include "XmlAttributes.h"
#include "XmlDAESymbols.h"
#include "XmlDeclarationReader.h"
#include "XmlNames.h"
#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

namespace
{
// A copy of [b, e) without the blanks at both ends.
td::String trimmed(const char* b, const char* e)
{
    b = skipBlanks(b);
    while (e > b && isBlank(e[-1]))
        --e;
    return b < e ? td::String(b, static_cast<std::size_t>(e - b)) : td::String();
}

// The names the Var of vars and the Param of params declare (a group's members, k.a and k.b
// of k{a, b}, in its place), and the time and the step that every dynamic model has. The
// names are of a type of this file, so that the set's code stays inside the library (a set
// of standard strings would be exported with it).
struct Name : std::string
{
    using std::string::string;
};
struct NameHash
{
    std::size_t operator()(const Name& name) const { return std::hash<std::string>()(name); }
};
using Names = std::unordered_set<Name, NameHash>;
Names declaredNames(const xml::Node& vars, const xml::Node& params)
{
    Names names{"t", "dT"};
    for (xml::Node v = child(vars, "Var"); !v.isEmpty(); v.nextSameName())
    {
        if (const char* name = attrib(v, Place::Vars, "Var", "name"))
            names.insert(name);
    }
    for (xml::Node p = child(params, "Param"); !p.isEmpty(); p.nextSameName())
    {
        XmlParam param;
        param.read(p);
        if (!param.group && param.name)
            names.insert(param.name);
        for (const td::String& member : param.members)
            names.insert(member.c_str());
    }
    return names;
}

// The first name of the parsed text fn that is no symbol yet and is not declared; empty
// when there is none.
template <typename T> td::String undeclaredName(const TokenNode<T>* pFirst, const td::String& fn, const Names& declared)
{
    for (const TokenNode<T>* p = pFirst; p; p = p->pNext)
    {
        if (p->token.type != TokenCodes::SYMBOL || p->token.index != Token<T>::cUnresolved)
            continue;
        const td::String name = identifierAt(fn, p->token.column);
        // A name too far into the text to be found is read when the rows are made.
        if (!name.isEmpty() && !declared.contains(name.c_str()))
            return name;
    }
    return td::String();
}
} // namespace

template <typename T> bool XmlTFReader<T>::loadTF(const xml::Node& tfs, const xml::Node& vars, const xml::Node& params)
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::TFs);
    _s.parser.addShortName("s", TokenCodes::LAPLACE);
    const Names declared = declaredNames(vars, params);
    td::UINT4 i = 0;
    // An entry (none when the step wrote its own), then the function's location.
    auto fail = [&](const char* message, const auto&... args) {
        if (message)
            d.addError(message, args...);
        d.itemLocationText(i, cCurrent);
        d.currentSection = 0;
        _s.parser.clearShortNames();
        return false;
    };
    for (xml::Node eq = child(tfs, "Eq"); !eq.isEmpty(); eq.nextSameName(), ++i)
    {
        const ElementLine line(d.xmlLine, eq);
        const char* fx = attrib(eq, Place::Derivatives, "Eq", "fx");
        if (!fx)
            return fail(sc::msg::txtTFWithoutFx);
        const char* e = std::strchr(fx, '=');
        if (!e)
            return fail(sc::msg::txtTFWithoutEqualSign);
        const char* slash = std::strchr(fx, '/');
        if (!slash)
            return fail(sc::msg::txtTFWithoutDivision);
        if (slash > e)
            return fail(sc::msg::txtTFLeftWithoutDivision);
        if (const td::UINT4 second = findAssignment(fx, static_cast<td::UINT4>(e - fx) + 1))
            return fail(sc::msg::txtSecondAssignment, second, fx);
        DAERecords::XmlTFText& text = _records.xmlTFs[i];
        text.line = eq.getLine();
        text.output = trimmed(fx, slash);
        text.input = trimmed(slash + 1, e);
        text.fn = trimmed(e + 1, e + std::strlen(e));
        const XmlNames<T> names(_s);
        if (!names.checkXmlCharacters(text.output.c_str()) || !names.checkXmlCharacters(text.input.c_str()))
            return fail(nullptr);
        // So would a second function of one output.
        for (td::UINT4 j = 0; j < i; ++j)
        {
            if (_records.xmlTFs[j].output == text.output)
                return fail(sc::msg::txtTFOutputTwice, text.output);
        }
        // Only the orders and forms of f(s) count here; the declarations are read after
        // them, so a name of f(s) stands for a symbol the document declares, and the rows
        // are made from f(s) again once it is one.
        _used.collect(false);
        _s.parser.clearTokens();
        _s.parser.setAcceptUnknownNames(true);
        const bool parsed = _s.parseXml(text.fn.c_str());
        _s.parser.setAcceptUnknownNames(false);
        if (!parsed)
            return fail(sc::msg::txtTFExpressionWrong, text.fn);
        if (const td::String name = undeclaredName(_s.parser.getFirstToken(), text.fn, declared); !name.isEmpty())
        {
            d.addError(sc::msg::txtUnknownSymbol, name);
            return fail(sc::msg::txtTFExpressionWrong, text.fn);
        }
        Tree* pTree = _s.newTree();
        pTree->setFormOnly(true);
        d.pAheadText = &text.fn;
        const bool built = pTree->build(_s.parser.getFirstToken());
        const bool comparison = built && _s.xmlRefusesComparison(*pTree, text.fn.c_str());
        const bool formatted = built && !comparison && TFStateSpace<T>(*pTree).checkTFFormat(_records.tfs[i].tf);
        d.pAheadText = nullptr;
        _s.releaseTrees();
        if (!built)
        {
            _s.xmlExpressionError(sc::msg::txtTFNoExpression, text.fn.c_str());
            return fail(nullptr);
        }
        if (comparison)
            return fail(nullptr);
        if (!formatted)
            return fail(sc::msg::txtTFBadlyFormatted, text.fn);
    }
    _used.collect(true);
    d.currentSection = 0;
    return true;
}

template <typename T> bool XmlTFReader<T>::expandVarHistoryTF(td::UINT4 i)
{
    TransferFunction& tf = _records.tfs[i].tf;
    const DAERecords::XmlTFText& text = _records.xmlTFs[i];
    const td::UINT2 s = _s.getNumberOfStages();
    tf.firstState = -1;
    for (td::UINT2 k = 0; k < tf.stateCount(); ++k)
    {
        const bool ofOutput = k < tf.denomOrder;
        const int number = ofOutput ? k + 1 : k - tf.denomOrder + 1;
        const td::String state = XmlNames<T>::generatedName(ofOutput ? text.output : text.input, "'x", number);
        if (!XmlNames<T>(_s).addGeneratedName(state))
            return false;
        const td::INT4 index = _s.parser.getSymbolIndex(state);
        if (k == 0)
            tf.firstState = index;
        _s.setStateVarType(index, cTFState);
        if (!XmlDAESymbols<T>(_s, _used, _records).addIndexedSymbol(state, static_cast<td::UINT4>(index), s, false))
            return false;
    }
    if (tf.isImproper())
    {
        const td::String div = XmlNames<T>::generatedName(text.output, "#div");
        if (!XmlNames<T>(_s).addGeneratedName(div))
            return false;
        _s.setVarType(_s.parser.getSymbolIndex(div), cTFAuxiliary);
    }
    return true;
}

template <typename T> void XmlTFReader<T>::setupTFStates(td::UINT4 i)
{
    const td::UINT4 n = _records.tfs[i].tf.variableCount(_s.getNumberOfStages());
    for (td::UINT4 k = 0; k < n; ++k)
        _s.values().push(T(0));
}

template <typename T> bool XmlTFReader<T>::expandXmlTF(td::UINT4 i, td::UINT4& row, td::UINT4& nonZeros)
{
    SolverData<T>& d = _s.data();
    TransferFunction& tf = _records.tfs[i].tf;
    const DAERecords::XmlTFText& text = _records.xmlTFs[i];
    const ElementLine line(d.xmlLine, text.line);
    // An entry (none where the step wrote its own), then the function's location.
    auto fail = [&](const char* message, const auto&... args) {
        if (message)
            d.addError(message, args...);
        d.itemLocationText(i, cCurrent);
        return false;
    };
    const td::INT4 y = _s.parser.getSymbolIndex(text.output);
    if (y < 0)
        return fail(sc::msg::txtTFOutputUndeclared, text.output);
    if (static_cast<td::UINT4>(y) >= _s.getNumVariables())
        return fail(sc::msg::txtTFOutputIsParameter, text.output);
    // An output has its equations from its function: an ODE of it would leave another
    // variable without any.
    if (d.stores.symbolInfo[static_cast<td::UINT4>(y)].varType == 3)
        return fail(sc::msg::txtTFOutputIsState, text.output);
    const td::INT4 u = _s.parser.getSymbolIndex(text.input);
    if (u < 0)
        return fail(sc::msg::txtTFInputUndeclared, text.input);
    tf.output = static_cast<td::UINT4>(y);
    tf.input = static_cast<td::UINT4>(u);
    d.stores.daeVarRecords[tf.output].firstTFState = tf.firstState;

    // f(s) again, its names now symbols: what the reading of its orders took on trust is
    // checked here, in the words of that reading.
    _used.begin();
    _s.parser.clearTokens();
    if (!_s.parseXml(text.fn.c_str()))
        return fail(sc::msg::txtTFExpressionWrong, text.fn);
    Tree* pTree = _s.newTree();
    if (!pTree->build(_s.parser.getFirstToken()))
    {
        _s.releaseTrees();
        _s.xmlExpressionError(sc::msg::txtTFNoExpression, text.fn.c_str());
        return fail(nullptr);
    }
    td::INT4 position = 0;
    const TFFailure failure =
        DAERows<T>(_s, _used).realiseTransferFunction(*pTree, tf, sc::TextPlace{text.line, 0}, row, nonZeros, position);
    _s.releaseTrees();
    const td::String& y0 = text.output;
    const td::String& u0 = text.input;
    const td::String& f = text.fn;
    switch (failure)
    {
    case TFFailure::None: return true;
    case TFFailure::Polynomials: return fail(sc::msg::txtTFNotFormatted, y0, u0, f);
    case TFFailure::DenomLaplace: return fail(sc::msg::txtTFDenominatorNotFormatted, y0, u0, f, position);
    case TFFailure::NomLaplace: return fail(sc::msg::txtTFNumeratorNotFormatted, y0, u0, f, position);
    case TFFailure::StateSpace: return fail(sc::msg::txtTFNoStateSpace, y0, u0, f);
    default:
        // A discretised row that cannot be compiled.
        return fail(sc::msg::txtTFNoEquations, y0, u0, f);
    }
}

template class XmlTFReader<double>;
template class XmlTFReader<std::complex<double>>;
} // namespace sl
