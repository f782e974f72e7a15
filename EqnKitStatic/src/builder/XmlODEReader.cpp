/*
 * Reads an XML document's ODE equations. An fx text is split at its first '=' into a state name
 * and a right side. The state must be a declared variable and not a parameter. The right side is
 * then parsed and built into an expression tree. A left side ending in a prime is the derivative
 * form; any other left side is the integral form, whose right side must hold exactly one integral
 * function. That function's argument is checked and then either detached from the tree or handed
 * back. checkODETerm runs the steps in order: splitODEEquation, then checkODEEquation, then
 * parsing and tree checks.
 */
#include "XmlODEReader.h"

#include <cstring>

#include <sc/MessageKeys.h>

#include "XmlAttributes.h"
#include "XmlNames.h"
#include "XmlNodes.h"

namespace sl
{
using namespace xmlnodes;
using namespace xmlattributes;

template <typename T> bool XmlODEReader<T>::splitODEEquation(const xml::Node& eq, const char*& fx, td::String& name,
                                                             td::UINT4& equationSign, bool& integralForm)
{
    fx = attrib(eq, Place::Derivatives, "Eq", "fx");
    if (!fx)
        return _s.xmlError(sc::msg::txtODEWithoutFx);
    // For "x' = -k*x", the first '=' is at offset 3, which becomes equationSign; a sign at the
    // very start leaves no left side.
    const char* sign = std::strchr(fx, '=');
    if (!sign || sign == fx)
        return _s.xmlError(sc::msg::txtODEWithoutSign, fx);
    equationSign = static_cast<td::UINT4>(sign - fx);
    const char* b = skipBlanks(fx);
    const char* e = sign;
    // Blanks before the sign are trimmed so the length limit and the prime test see only the
    // written name.
    while (e > b && isBlank(e[-1]))
        --e;
    if (e == b)
        return _s.xmlError(sc::msg::txtODEWithoutState, fx);
    if (static_cast<td::UINT4>(e - b) > cMaxODELeftSide)
        return _s.xmlError(sc::msg::txtODEStateNameTooLong, fx);
    // For "x' =", the trimmed left side is "x'" and ends in a prime, so the prime and any blanks
    // before it are dropped, leaving "x"; "x =" keeps "x" in integral form.
    integralForm = e[-1] != '\'';
    if (!integralForm)
    {
        --e;
        while (e > b && isBlank(e[-1]))
            --e;
        if (e == b)
            return _s.xmlError(sc::msg::txtODEWithoutState, fx);
    }
    name = td::String(b, static_cast<std::size_t>(e - b));
    return XmlNames<T>(_s).checkXmlCharacters(name.c_str());
}

template <typename T> const char* XmlODEReader<T>::checkODEEquation(const xml::Node& eq, const char*& fx,
                                                                    td::String& name, td::INT4& state,
                                                                    bool& integralForm)
{
    td::UINT4 sign = 0;
    if (!splitODEEquation(eq, fx, name, sign, integralForm))
        return nullptr;
    // A negative index means the name was never declared; an index at or past the variable count
    // belongs to a parameter.
    state = _s.parser.getSymbolIndex(name);
    SolverData<T>& d = _s.data();
    if (state < 0)
        return d.addError(sc::msg::txtUndeclaredStateVariable, name, fx), nullptr;
    if (static_cast<td::UINT4>(state) >= _s.getNumVariables())
        return d.addError(sc::msg::txtStateVariableIsParameter, name, fx), nullptr;
    const char* rhs = skipBlanks(fx + sign + 1);
    if (!*rhs)
        return d.addError(sc::msg::txtODERightSideEmpty, fx), nullptr;
    // The search starts after the sign and skips ==, <=, >= and !=, so only a second true
    // assignment is refused; its 1-based position goes into the entry.
    if (const td::UINT4 second = findAssignment(fx, sign + 1))
        return d.addError(sc::msg::txtSecondAssignment, second, fx), nullptr;
    return rhs;
}

template <typename T> td::INT4 XmlODEReader<T>::checkODETerm(const xml::Node& eq, Tree& tree,
                                                             typename Tree::Node*& pIntegral, td::UINT4 eqIndex,
                                                             bool recordState)
{
    SolverData<T>& d = _s.data();
    // Messages raised while this equation is read name the element's line, and the previous line
    // is restored on return.
    const ElementLine line(d.xmlLine, eq);
    _s.parser.clearTokens();
    _used.begin();
    tree.init(&d, nullptr, _s.getNumVariables());
    pIntegral = nullptr;
    const char* fx = nullptr;
    td::String name;
    td::INT4 state = -1;
    bool integral = false;
    const char* rhs = checkODEEquation(eq, fx, name, state, integral);
    if (!rhs)
        return -1;
    // The state is recorded as soon as the left side checks out, before the right side is parsed.
    if (recordState && d.pODEList && eqIndex < d.pODEList->size())
        (*d.pODEList)[eqIndex] = state;
    if (!_s.parseXml(rhs, XmlPositions(static_cast<td::UINT4>(rhs - fx))))
        return _s.xmlError(sc::msg::txtODESomethingWrong, fx), -1;
    // Integral tokens are counted on the token list before the tree is built: the integral form
    // needs exactly one, the derivative form none.
    const td::UINT4 nIntegrals = Tree::countFunctionTokens(_s.parser.getFirstToken(), TokenCodes::INTEGRAL);
    if (integral && nIntegrals == 0)
        return _s.xmlError(sc::msg::txtODEWithoutDerivative, fx), -1;
    if (integral && nIntegrals > 1)
        return _s.xmlError(sc::msg::txtODEIntegralsTwice, fx), -1;
    if (!integral && nIntegrals > 0)
        return _s.xmlError(sc::msg::txtODEIntegralAndDerivative, fx), -1;
    if (!tree.build(_s.parser.getFirstToken()))
        return _s.xmlExpressionError(sc::msg::txtNoExpressionForEq, fx), -1;
    if (_s.xmlRefusesComparison(tree, fx))
        return -1;
    if (!integral)
        return state;
    typename Tree::Node* pInt = tree.findIntegralFn();
    if (!pInt)
        return _s.xmlError(sc::msg::txtODEIntegralFactor, fx), -1;
    if (!pInt->pLeftNode)
        return _s.xmlError(sc::msg::txtODEIntegralEmpty, fx), -1;
    // Failing isFreeOfVars, given the integral node and the time parameter's index, is reported as
    // something standing outside the integral.
    if (!tree.isFreeOfVars(pInt, d.results.indexOfTParam))
        return _s.xmlError(sc::msg::txtODEOutsideIntegral, fx), -1;
    // With recordState the integral node is detached from the tree; otherwise it stays and is
    // handed to the caller through pIntegral.
    if (recordState)
        tree.detachNode(pInt);
    else
        pIntegral = pInt;
    return state;
}

// A missing method attribute, or one findDAEMethod does not know, leaves the integration method as
// it was.
template <typename T> void XmlODEReader<T>::loadIntegrationMethod(const xml::Node& root)
{
    const char* method = attrib(root, "method");
    if (!method)
        return;
    if (const DAEMethodRow* pMethod = findDAEMethod(method))
        _s.data().results.IntegrationMethod = pMethod->method;
}

template class XmlODEReader<double>;
template class XmlODEReader<std::complex<double>>;
} // namespace sl
