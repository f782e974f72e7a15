// The lim calls of a tree: one built into its limit record (the argument compiled, the bounds
// checked) with the derivatives the record keeps, a limit copied, a tree copied through them.
#include <algorithm>
#include <utility>
#include <vector>

#include <sc/MessageKeys.h>

#include "ETNodeKinds.h"
#include "Evaluator.h"
#include "ExpressionTree.h"
#include "FnLimit.h"
#include "TreeWalk.h"

namespace sl
{
using namespace nodes;
namespace msg = sc::msg;

template <typename T> bool ExpressionTree<T>::walkLimit(TokNode*& p, WalkState& st)
{
    Tok& t = p->token;
    TokNode* pOpen = p->pNext;
    if (!pOpen || !_pLimits)
    {
        reportAt(msg::etLimitFnFormatNotOk);
        return false;
    }
    if (pOpen->token.type != C::OPEN_PARENTHESIS)
    {
        walkAt(pOpen->token);
        reportAt(msg::etLimiFnWoOpenPar);
        return false;
    }
    Node* pLim = tokenNode(t);
    ExpressionTree argument(*this);
    if (!nestBuild(argument))
        return false;
    argument._simplify = _simplify;
    WalkState argState;
    argument.openCall(pLim, argState);
    TokNode* q = pOpen->pNext;
    if (!q || !argument.walk(q, Walk::Limit, argState) || !pLim->pRightNode || !pLim->pRightNode->pRightNode)
    {
        _nestingRefused = argument._nestingRefused;
        if (!_nestingRefused)
            reportAt(msg::etLimitFnNeedsClosePar);
        return false;
    }
    if (_formOnly)
    {
        pLim->pLeftNode = pLim->pRightNode = nullptr;
        pLim->leftTag = pLim->rightTag = 0;
        p = q;
        return walkOperand(pLim, st);
    }
    Node* pLower = pLim->pRightNode;
    Node* pUpper = pLower->pRightNode;
    if (!checkBound(pLower) || !checkBound(pUpper) || !checkBoundOrder(pLower, pUpper))
        return false;

    // The argument alone is compiled (the emission counts it); the bounds go into the record.
    argument._rootStack.top() = pLim->pLeftNode;
    Evaluator<T>* pEvaluator = _pContext->newEvaluator();
    if (!argument.createEvaluator(pEvaluator))
        return false;
    const td::UINT4 fnLimitID = _pLimits->add();
    FnLimit<T>& record = (*_pLimits)[fnLimitID];
    record._pFnEvaluator = pEvaluator;
    record._pArgument = pLim->pLeftNode;
    setBound(pLower, record._lowerBound, record._lowerParamIndex);
    setBound(pUpper, record._upperBound, record._upperParamIndex);
    // Where a bound is told of when it is not a number.
    record._line = _pContext->entryLine();
    record._lowerColumn = pLower->pToken->column;
    record._upperColumn = pUpper->pToken->column;
    record._section = _pContext->currentSection;

    t.value = T(packLimitWord(fnLimitID, 0));
    pLim->pLeftNode = pLim->pRightNode = nullptr;
    pLim->leftTag = pLim->rightTag = 0;
    buildLimitDerivatives(argument, fnLimitID);
    p = q;
    return walkOperand(pLim, st);
}

template <typename T> bool ExpressionTree<T>::checkBound(const Node* pBound) const
{
    const Tok& b = *pBound->pToken;
    return !isSymbolType(b.type) || checkSymbol(b);
}

template <typename T> bool ExpressionTree<T>::checkBoundOrder(const Node* pLower, const Node* pUpper) const
{
    const Tok& lower = *pLower->pToken;
    const Tok& upper = *pUpper->pToken;
    if (isSymbolType(lower.type) || isSymbolType(upper.type) || !(realPart(lower.value) > realPart(upper.value)))
        return true;
    reportAtNode(msg::etLimitLowerAboveUpper, pLower);
    return false;
}

template <typename T> void ExpressionTree<T>::setBound(const Node* pBound, double& value, td::UINT4& paramIndex) const
{
    const Tok& b = *pBound->pToken;
    if (isSymbolType(b.type))
        paramIndex = b.index - _nVars;
    else
        value = realPart(b.value);
}

namespace
{
// The variables an argument reads: its own, and those of the limits it holds, which have
// a derivative by each variable their arguments read.
template <typename T>
void collectVariables(const ETNode<T>* pRoot, td::UINT4 nVars, const FnLimits<T>& limits, cnt::FixNumSet& set)
{
    visitPreorder(pRoot, [nVars, &limits, &set](const ETNode<T>* p) {
        const Token<T>& t = *p->pToken;
        if (isOwnVariable(t, nVars))
            set.insert(t.index);
        else if (isFunction(p, C::LIMIT))
        {
            const td::UINT4 id = static_cast<td::UINT4>(unpackLimitWord(realPart(t.value)) & 0xFFFFFFFFu);
            if (id > 0 && id <= limits.size())
            {
                for (const typename FnLimit<T>::Derivative& d : limits[id]._derivEvaluators)
                    set.insert(d.varIndex);
            }
        }
        return WalkStep::Descend;
    });
}
} // namespace

template <typename T> bool ExpressionTree<T>::limitDerivativeWanted() const
{
    switch (static_cast<ErrorSection>(_pContext->currentSection))
    {
    case ErrorSection::NLEqs:
    case ErrorSection::MeasEqs:
    case ErrorSection::ECs: return true;
    case ErrorSection::ODEqs:
    case ErrorSection::TFs:
        // A DAE model solves its differential and transfer-function equations by Newton.
        return _pContext->dynamics == 2;
    default: return false;
    }
}

template <typename T> void ExpressionTree<T>::buildLimitDerivatives(ExpressionTree& argument, td::UINT4 fnLimitID)
{
    cnt::FixNumSet* pUsed = _pContext->pUsedVars;
    if (!pUsed || pUsed->isEmpty())
        return;
    cnt::FixNumSet* pLastUsed = _pContext->pLastUsedVarsForLimits;
    TD_ASSERT(pLastUsed);
    if (pLastUsed->size() < _nVars)
        pLastUsed->reserve(_nVars);
    else
        pLastUsed->clear();
    collectVariables(argument.getRoot(), _nVars, *_pLimits, *pLastUsed);
    if (pLastUsed->isEmpty() || !limitDerivativeWanted())
        return;
    td::UINT4 n = 0;
    for (auto it = pLastUsed->begin(); it != pLastUsed->end(); ++it)
        ++n;
    (*_pLimits)[fnLimitID]._derivEvaluators.reserve(n);
    for (td::UINT4 v : *pLastUsed)
    {
        ExpressionTree derivative(_pContext, _pLimits, _nVars, _simplify);
        // No entry for a variable without a derivative.
        if (!argument.differentiate(derivative, v) || !derivative.getRoot())
            continue;
        Evaluator<T>* pEvaluator = _pContext->newEvaluator();
        if (derivative.createEvaluator(pEvaluator))
            _pLimits->addDerivative(fnLimitID, pEvaluator, v);
    }
}

template <typename T> td::UINT4 ExpressionTree<T>::copyLimit(td::UINT4 fnLimitID, Node* pArgument)
{
    if (!_pLimits || !pArgument || fnLimitID == 0 || fnLimitID > _pLimits->size())
        return 0;
    ExpressionTree argument(*this);
    argument._simplify = _simplify;
    argument._rootStack.push(pArgument);
    Evaluator<T>* pEvaluator = _pContext->newEvaluator();
    if (!argument.createEvaluator(pEvaluator))
        return 0;
    const td::UINT4 copyID = _pLimits->add();
    FnLimit<T>& copy = (*_pLimits)[copyID];
    const FnLimit<T>& from = (*_pLimits)[fnLimitID];
    copy._lowerBound = from._lowerBound;
    copy._upperBound = from._upperBound;
    copy._lowerParamIndex = from._lowerParamIndex;
    copy._upperParamIndex = from._upperParamIndex;
    copy._line = from._line;
    copy._lowerColumn = from._lowerColumn;
    copy._upperColumn = from._upperColumn;
    copy._section = from._section;
    copy._pFnEvaluator = pEvaluator;
    copy._pArgument = pArgument;
    buildLimitDerivatives(argument, copyID);
    return copyID;
}

template <typename T>
typename ExpressionTree<T>::Node* ExpressionTree<T>::copyThroughLimits(const Node* pNode,
                                                                       std::vector<td::UINT4>& limitIDs)
{
    Node* pCopy = nullptr;
    // Each entry: a node to copy and the link that receives its copy.
    WalkStack<std::pair<const Node*, Node**>> todo;
    todo.push({pNode, &pCopy});
    while (!todo.isEmpty())
    {
        auto [pFrom, ppLink] = todo.top();
        todo.pop();
        if (!pFrom)
            continue;
        if (isLeaf(pFrom) && isFunction(pFrom, C::LIMIT))
        {
            const td::UINT4 id = static_cast<td::UINT4>(unpackLimitWord(realPart(pFrom->pToken->value)) & 0xFFFFFFFFu);
            const Node* pArgument = _pLimits && id > 0 && id <= _pLimits->size() ? (*_pLimits)[id]._pArgument : nullptr;
            if (!pArgument)
                return nullptr;
            if (std::find(limitIDs.begin(), limitIDs.end(), id) == limitIDs.end())
                limitIDs.push_back(id);
            todo.push({pArgument, ppLink});
            continue;
        }
        Node* pNew = newNode();
        *pNew->pToken = *pFrom->pToken;
        pNew->leftTag = pFrom->leftTag;
        pNew->rightTag = pFrom->rightTag;
        *ppLink = pNew;
        todo.push({pFrom->pRightNode, &pNew->pRightNode});
        todo.push({pFrom->pLeftNode, &pNew->pLeftNode});
    }
    return pCopy;
}
} // namespace sl
