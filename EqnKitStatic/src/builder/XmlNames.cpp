/*
 * Registers names as parser symbols and checks declared names before they are registered.
 * addPlainName adds one symbol per name; in complex builds it switches conjugate partners off for
 * that one call. addGeneratedName refuses a name the parser already knows. addStatusSymbols
 * appends the status names after the current symbols, each with a zero value. The checks report
 * through the solver data and add the item's location when an item number is given.
 */
#include "XmlNames.h"

#include <sc/MessageKeys.h>
#include <sc/priv/LanguageWords.h>
#include <sc/priv/TextCharacters.h>

#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;

template <typename T> void XmlNames<T>::addPlainName(const td::String& name)
{
    if constexpr (ValueTraits<T>::isComplex)
    {
        // The partner setting is saved and restored, so only this name skips its partner and the
        // parser's mode is left as it was.
        const bool partners = _s.parser.hasConjugatePartners();
        _s.parser.setConjugatePartners(false);
        _s.parser.addVariable(name);
        _s.parser.setConjugatePartners(partners);
    }
    else
        _s.parser.addVariable(name);
}

template <typename T> bool XmlNames<T>::addGeneratedName(const td::String& name)
{
    if (_s.parser.hasSymbol(name))
        return _s.xmlError(sc::msg::txtGeneratedNameDeclared, name);
    addPlainName(name);
    return true;
}

template <typename T> void XmlNames<T>::addStatusSymbols()
{
    // The status names are numbered from the current symbol count, and one zero is pushed per name
    // so the value array grows with the numbering.
    const td::UINT4 first = _s.symbolCount();
    for (td::UINT4 k = 0; k < ISolverServices<T>::cStatusSymbols; ++k)
    {
        _s.parser.addSymbolName(td::String(ISolverServices<T>::statusSymbolName(k)), first + k);
        _s.values().push(T(0));
    }
}

template <typename T> bool XmlNames<T>::checkXmlCharacters(const char* name, td::UINT4 item) const
{
    const char32_t refused = sc::priv::findRefusedCharacter(name);
    if (refused == sc::priv::cNoRefusal)
        return true;
    SolverData<T>& d = _s.data();
    d.addError(sc::msg::txtNameCharacterNotAllowed, name, sc::priv::describeCharacter(refused).c_str());
    // cNoItem marks a name with no position in its section; then only the error entry is added.
    if (item != cNoItem)
        d.itemLocationText(item, cCurrent);
    return false;
}

template <typename T> bool XmlNames<T>::checkXmlName(const char* name, td::UINT4 item, bool inExpressions) const
{
    if (!checkXmlCharacters(name, item))
        return false;
    // Expressions read functions, constants, truth and logical words before symbols and
    // generators; a statistic is fed by its name, which may be a function's (avg).
    if (inExpressions ? !sc::priv::isLanguageWord(name, ValueTraits<T>::isComplex) : !sc::priv::isReservedWord(name))
        return true;
    SolverData<T>& d = _s.data();
    d.addError(sc::msg::txtLanguageWordAsName, name);
    if (item != cNoItem)
        d.itemLocationText(item, cCurrent);
    return false;
}

namespace
{
// Generated names are cut to this many characters.
constexpr std::size_t cMaxGeneratedName = 47;
} // namespace

template <typename T> td::String XmlNames<T>::generatedName(const td::String& base, const char* suffix, int k)
{
    td::String name;
    // A k of 0 or less adds no number: base "x" with suffix "_d" gives "x_d", and with k 3 gives
    // "x_d3".
    if (k > 0)
        name.format("%s%s%d", base.c_str(), suffix, k);
    else
        name.format("%s%s", base.c_str(), suffix);
    // The cut applies to the whole formatted text, so a long base can lose the suffix and number
    // as well.
    if (name.length() > cMaxGeneratedName)
        name = td::String(name.c_str(), cMaxGeneratedName);
    return name;
}

template class XmlNames<double>;
template class XmlNames<std::complex<double>>;
} // namespace sl
