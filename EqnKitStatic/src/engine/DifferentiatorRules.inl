// The rule of each operation and function of a derivative, built with the tree's simplifying
// constructor, and the formulas f'(u) of the functions whose rule is Chain; the walk that
// applies them is in Differentiator.inl.
#include "Differentiator.h"

#include <cmath>
#include <stdexcept>

#include <sc/MessageKeys.h>

#include "ETNodeKinds.h"
#include "ExpressionTree.h"
#include "FunctionTraits.h"

namespace sl
{
using namespace nodes;
namespace msg = sc::msg;

namespace
{
// A function whose rule is Chain and whose formula f'(u) is missing.
template <td::BYTE functionID> inline constexpr bool cNoFormula = false;

// The type of a literal ln b.
template <typename T> td::BYTE logarithmType(const T& v)
{
    if constexpr (ValueTraits<T>::isComplex)
        return v.imag() == 0.0 ? C::REAL_LITERAL : C::CMPLX_LITERAL;
    else
    {
        (void)v;
        return C::REAL_LITERAL;
    }
}
} // namespace

template <typename T> bool Differentiator<T>::startFunction(Node* pNode, Node*& pResult, Node* (&needed)[2])
{
    const td::BYTE id = pNode->pToken->functionID();
    Node* pBody = pNode->pLeftNode;
    TD_ASSERT(pBody);
    switch (functionTraits<T>(id).rule)
    {
    case DiffRule::Zero: pResult = intLiteral(0); return true;
    case DiffRule::Chain: needed[0] = pBody; return false;
    case DiffRule::Conjugate:
        // Without a partner conj(u) of a u that depends on v has no derivative.
        if (!hasConjugatePartner())
        {
            failAt(pNode, msg::txtFunctionNotDifferentiable, id);
            throw std::invalid_argument("conj without conjugate partners");
        }
        // d conj(u) / dv = conj(du / d partner(v)); swapped back when it is done.
        swapConjugate();
        needed[0] = pBody;
        return false;
    case DiffRule::Quotient:
        if (pNode->pRightNode)
            return startQuotient(pNode, pResult, needed);
        break;
    case DiffRule::Limit:
    case DiffRule::None: break;
    }
    failAt(pNode, msg::txtFunctionNotDifferentiable, id);
    throw std::invalid_argument("Unsupported function for diff");
}

// atg2(u, w) as atg(u / w).
template <typename T> bool Differentiator<T>::startQuotient(Node* pNode, Node*& pResult, Node* (&needed)[2])
{
    Node* pQuotient =
        _tree.newOperator(C::ATG, _tree.makeBinary(pNode->pLeftNode, pNode->pRightNode, true, true, C::DIV), nullptr);
    // The quotient may fold to a constant (atg2(x, x)).
    if (!mark(pQuotient))
    {
        pResult = intLiteral(0);
        return true;
    }
    needed[0] = pQuotient;
    return false;
}

template <typename T> typename Differentiator<T>::Node* Differentiator<T>::finishFunction(Node* pNode, Node* pInner)
{
    const td::BYTE id = pNode->pToken->functionID();
    switch (functionTraits<T>(id).rule)
    {
    case DiffRule::Conjugate: swapConjugate(); return conjugated(pInner);
    case DiffRule::Quotient: return pInner;
    default: break;
    }
    if (!pInner)
        return intLiteral(0);
    return _tree.makeBinary(pInner, derivativeOf(id, pNode), false, false, C::MUL);
}

// f'(u) of the function node f(u) whose rule is Chain in this build.
template <typename T> typename Differentiator<T>::Node* Differentiator<T>::derivativeOf(td::BYTE id, Node* pNode)
{
    constexpr bool complex = ValueTraits<T>::isComplex;
    switch (id)
    {
#define EQNKIT_CHAIN_FORMULA(name, word, domain, op, cOp, arity, cArity, rule, cRule)                                  \
    case C::name: return chainFactor<C::name, (complex ? DiffRule::cRule : DiffRule::rule) == DiffRule::Chain>(pNode);
        EQNKIT_FUNCTIONS(EQNKIT_CHAIN_FORMULA)
#undef EQNKIT_CHAIN_FORMULA
    default: return nullptr;
    }
}

// The formulas f'(u), one for each function whose rule is Chain; u is copied wherever it
// is used. A function of that rule without its formula here does not compile.
template <typename T> template <td::BYTE id, bool chain>
typename Differentiator<T>::Node* Differentiator<T>::chainFactor(Node* pNode)
{
    if constexpr (!chain)
    {
        (void)pNode;
        return nullptr;
    }
    else
    {
        Node* u = pNode->pLeftNode;
        [[maybe_unused]] auto fn = [this, u](td::BYTE f) { return _tree.newOperator(f, share(u), nullptr); };
        [[maybe_unused]] auto make = [this](Node* a, Node* b, td::BYTE op) {
            return _tree.makeBinary(a, b, false, false, op);
        };
        [[maybe_unused]] auto square = [this, u]() { return _tree.power(u, 2, true); };
        [[maybe_unused]] auto one = [this]() { return intLiteral(1); };
        if constexpr (id == C::ABS)
            return fn(C::SIGN);
        else if constexpr (id == C::ACOS)
            return make(intLiteral(-1), _tree.newOperator(C::SQRT, make(one(), square(), C::SUB), nullptr), C::DIV);
        else if constexpr (id == C::ASIN)
            return make(one(), _tree.newOperator(C::SQRT, make(one(), square(), C::SUB), nullptr), C::DIV);
        else if constexpr (id == C::ATG)
            return make(one(), make(one(), square(), C::ADD), C::DIV);
        else if constexpr (id == C::COS)
            return make(intLiteral(0), fn(C::SIN), C::SUB);
        else if constexpr (id == C::EXP)
            return share(pNode);
        else if constexpr (id == C::SQRT)
            return make(_tree.newLiteral(C::REAL_LITERAL, T(0.5)),
                        make(share(u), _tree.newLiteral(C::REAL_LITERAL, T(-0.5)), C::POW), C::MUL);
        else if constexpr (id == C::LN)
            return _tree.makeBinary(one(), u, false, true, C::DIV);
        else if constexpr (id == C::LOG)
            return _tree.makeBinary(_tree.newLiteral(C::REAL_LITERAL, T(1.0 / std::log(10.0))), u, false, true, C::DIV);
        else if constexpr (id == C::SIN)
            return fn(C::COS);
        else if constexpr (id == C::TG)
            return make(one(), _tree.power(fn(C::COS), 2, false), C::DIV);
        else if constexpr (id == C::SQR)
            return _tree.makeBinary(intLiteral(2), u, false, true, C::MUL);
        else if constexpr (id == C::SINH)
            return fn(C::COSH);
        else if constexpr (id == C::COSH)
            return fn(C::SINH);
        else if constexpr (id == C::TGH)
            return make(one(), _tree.power(fn(C::TGH), 2, false), C::SUB);
        else if constexpr (id == C::ASNH)
            return make(one(), _tree.newOperator(C::SQRT, make(one(), square(), C::ADD), nullptr), C::DIV);
        else if constexpr (id == C::ACSH)
            return make(one(), _tree.newOperator(C::SQRT, make(square(), one(), C::SUB), nullptr), C::DIV);
        else if constexpr (id == C::ATGH)
            return make(one(), make(one(), square(), C::SUB), C::DIV);
        else
            static_assert(cNoFormula<id>, "a function whose derivative rule is Chain needs its formula f'(u) here");
    }
}

template <typename T> typename Differentiator<T>::Node* Differentiator<T>::conjugated(Node* pInner)
{
    if (!pInner)
        return intLiteral(0);
    if constexpr (ValueTraits<T>::isComplex)
    {
        if (isLiteral(pInner))
        {
            const T& value = pInner->pToken->value;
            if (value.imag() == 0.0)
                return pInner;
            return _tree.newLiteral(pInner->pToken->type, std::conj(value));
        }
    }
    if (isType(pInner, C::SUB) &&
        (isType(pInner->pLeftNode, C::INT_LITERAL) || isType(pInner->pLeftNode, C::REAL_LITERAL)))
        return _tree.newOperator(C::SUB, pInner->pLeftNode, _tree.newOperator(C::CONJ, pInner->pRightNode, nullptr));
    return _tree.newOperator(C::CONJ, pInner, nullptr);
}

template <typename T> bool Differentiator<T>::startOperator(Node* pNode, Node*& pResult, Node* (&needed)[2])
{
    const td::BYTE op = pNode->pToken->type;
    Node* l = pNode->pLeftNode;
    Node* r = pNode->pRightNode;
    const bool onlyLeft = pNode->leftTag && !pNode->rightTag;
    const bool onlyRight = !pNode->leftTag && pNode->rightTag;
    switch (op)
    {
    case C::ADD:
    case C::SUB: break;
    case C::MUL:
        // The leaf shortcuts hold only for the variable itself.
        if (onlyLeft && isDiffVariable(l))
            pResult = share(r);
        else if (onlyRight && isDiffVariable(r))
            pResult = share(l);
        else if (!onlyLeft && !onlyRight && isDiffVariable(l) && isDiffVariable(r))
            pResult = _tree.newOperator(C::MUL, intLiteral(2), share(r));
        else
            break;
        return true;
    case C::DIV:
        if (onlyRight && isDiffVariable(r))
            pResult = negatedOverSquare(share(l), r);
        else if (!onlyLeft && !onlyRight && isDiffVariable(l) && isDiffVariable(r))
            pResult = intLiteral(0);
        else
            break;
        return true;
    default:
        failAt(pNode, msg::txtOperatorNotDifferentiable, op);
        throw std::invalid_argument("Unsupported operator for diff");
    }
    needed[0] = onlyRight ? nullptr : l;
    needed[1] = onlyLeft ? nullptr : r;
    return false;
}

template <typename T> void Differentiator<T>::failAt(const Node* pNode, const char* text, td::BYTE code)
{
    if (CompileContext<T>* pContext = _tree.getContext())
        pContext->addError(text, Token<T>::printName(code));
    _tree._walkColumn = pNode->pToken->column;
}

template <typename T> typename Differentiator<T>::Node* Differentiator<T>::intLiteral(int value)
{
    return _tree.newLiteral(C::INT_LITERAL, T(value));
}

template <typename T> typename Differentiator<T>::Node* Differentiator<T>::share(const Node* pNode)
{
    return _tree.takeOperand(const_cast<Node*>(pNode), true);
}

// 0 - numerator / r^2
template <typename T> typename Differentiator<T>::Node* Differentiator<T>::negatedOverSquare(Node* pNumerator, Node* r)
{
    return _tree.makeBinary(intLiteral(0), _tree.makeBinary(pNumerator, _tree.power(r, 2, true), false, false, C::DIV),
                            false, false, C::SUB);
}

template <typename T>
typename Differentiator<T>::Node* Differentiator<T>::finishOperator(Node* pNode, Node* dl, Node* dr)
{
    const td::BYTE op = pNode->pToken->type;
    Node* l = pNode->pLeftNode;
    Node* r = pNode->pRightNode;
    const bool onlyLeft = pNode->leftTag && !pNode->rightTag;
    const bool onlyRight = !pNode->leftTag && pNode->rightTag;
    switch (op)
    {
    case C::ADD:
    case C::SUB:
        if (onlyLeft)
            return dl;
        if (onlyRight && op == C::ADD)
            return dr;
        if (onlyRight)
        {
            if (isLiteral(dr))
                return _tree.newLiteral(dr->pToken->type, -dr->pToken->value);
            return _tree.makeBinary(intLiteral(0), dr, false, false, C::SUB);
        }
        return _tree.makeBinary(dl, dr, false, false, op);
    case C::MUL:
        if (onlyLeft)
            return _tree.makeBinary(dl, r, false, true, C::MUL);
        if (onlyRight)
            return _tree.makeBinary(l, dr, true, false, C::MUL);
        return _tree.makeBinary(_tree.makeBinary(dl, r, false, true, C::MUL),
                                _tree.makeBinary(dr, l, false, true, C::MUL), false, false, C::ADD);
    default:
        // '/'
        if (onlyLeft)
            return _tree.makeBinary(dl, r, false, true, C::DIV);
        if (onlyRight)
            return negatedOverSquare(_tree.makeBinary(l, dr, true, false, C::MUL), r);
        return _tree.makeBinary(_tree.makeBinary(_tree.makeBinary(dl, r, false, true, C::MUL),
                                                 _tree.makeBinary(dr, l, false, true, C::MUL), false, false, C::SUB),
                                _tree.power(r, 2, true), false, false, C::DIV);
    }
}

template <typename T> bool Differentiator<T>::startPower(Node* pNode, Node*& pResult, Node* (&needed)[2])
{
    Node* b = pNode->pLeftNode;
    Node* e = pNode->pRightNode;
    if (pNode->leftTag && !pNode->rightTag)
    {
        if (isDiffVariable(b))
            pResult = powerOfVariable(b, e);
        else if (isValue(e, 0))
            pResult = intLiteral(0);
        else
        {
            needed[0] = b;
            return false;
        }
        return true;
    }
    if (!pNode->leftTag && pNode->rightTag)
    {
        const bool exponentIsVariable = isDiffVariable(e);
        if (isLiteral(b))
        {
            const T bv = b->pToken->value;
            if (bv == T(0) || bv == T(1))
                pResult = intLiteral(0);
            else if (exponentIsVariable && b->pToken->type == C::E)
                pResult = share(pNode);
            else if (exponentIsVariable)
            {
                const T lnB = std::log(bv);
                pResult =
                    _tree.makeBinary(_tree.newLiteral(logarithmType(lnB), lnB), share(pNode), false, false, C::MUL);
            }
            else
            {
                needed[1] = e;
                return false;
            }
            return true;
        }
        if (!exponentIsVariable)
        {
            needed[1] = e;
            return false;
        }
        pResult = _tree.makeBinary(_tree.newOperator(C::LN, share(b), nullptr), share(pNode), false, false, C::MUL);
        return true;
    }
    needed[0] = b;
    needed[1] = e;
    return false;
}

// d(x ^ e) / dx for the variable x and an exponent free of it.
template <typename T> typename Differentiator<T>::Node* Differentiator<T>::powerOfVariable(Node* b, Node* e)
{
    if (!isLiteral(e))
        return _tree.newOperator(C::MUL, share(e), _tree.newOperator(C::POW, share(b), _tree.minusOne(e)));
    const T ev = e->pToken->value;
    if (ev == T(1))
        return intLiteral(1);
    if (ev == T(0))
        return intLiteral(0);
    if (ev == T(2))
        return _tree.newOperator(C::MUL, share(e), share(b));
    const td::BYTE type = e->pToken->type == C::INT_LITERAL ? C::INT_LITERAL : C::REAL_LITERAL;
    return _tree.newOperator(C::MUL, share(e), _tree.newOperator(C::POW, share(b), _tree.newLiteral(type, ev - T(1))));
}

template <typename T> typename Differentiator<T>::Node* Differentiator<T>::finishPower(Node* pNode, Node* db, Node* de)
{
    Node* b = pNode->pLeftNode;
    Node* e = pNode->pRightNode;
    auto make = [this](Node* x, Node* y, td::BYTE op) { return _tree.makeBinary(x, y, false, false, op); };
    if (pNode->leftTag && !pNode->rightTag)
    {
        Node* pFactor = _tree.makeBinary(e, db, true, false, C::MUL);
        if (_tree.getSimplify() && isValue(e, 1))
            return pFactor;
        if (_tree.getSimplify() && isValue(e, 2))
            return _tree.makeBinary(pFactor, b, false, true, C::MUL);
        return _tree.newOperator(C::MUL, pFactor, _tree.newOperator(C::POW, share(b), _tree.minusOne(e)));
    }
    if (!pNode->leftTag && pNode->rightTag)
    {
        if (isLiteral(b))
        {
            if (b->pToken->type == C::E)
                return make(de, share(pNode), C::MUL);
            const T lnB = std::log(b->pToken->value);
            return make(make(_tree.newLiteral(logarithmType(lnB), lnB), de, C::MUL), share(pNode), C::MUL);
        }
        Node* pLog = _tree.newOperator(C::LN, share(b), nullptr);
        return make(make(pLog, de, C::MUL), share(pNode), C::MUL);
    }
    // b ^ e * (de ln b + e db / b)
    Node* q;
    if (_tree.equal(b, e))
        q = db;
    else if (_tree.equal(db, b))
        q = share(e);
    else
        q = _tree.makeBinary(_tree.makeBinary(e, db, true, false, C::MUL), b, false, true, C::DIV);
    Node* pLog = _tree.newOperator(C::LN, share(b), nullptr);
    return make(make(make(de, pLog, C::MUL), q, C::ADD), share(pNode), C::MUL);
}
} // namespace sl
