// Opening the limits of an equation: a copy of its tree with each lim call read as its
// argument, the derivatives of that copy for the entries, and the copies of a conditional's
// branches.
#include "LimitOpening.h"

#include "CU.h"
#include "Differentiator.h"
#include "ETNodeKinds.h"
#include "QuietReports.h"
#include "TreeWalk.h"

namespace sl
{
template <typename T> bool LimitOpening<T>::holdsLimit(const Node* pNode)
{
    using namespace nodes;
    return !visitPreorder(pNode,
                          [](const Node* p) { return isFunction(p, C::LIMIT) ? WalkStep::Stop : WalkStep::Descend; });
}

template <typename T> bool LimitOpening<T>::hasLimits() const
{
    const FnLimits<T>* pLimits = _tree.getLimits();
    return pLimits && pLimits->size() > 0;
}

template <typename T> typename LimitOpening<T>::Tree& LimitOpening<T>::newCopy()
{
    return _copies.emplace_back(_tree.getContext(), _tree.getLimits(), _tree.getNumberOfVariables(),
                                _tree.getSimplify());
}

template <typename T> void LimitOpening<T>::openEntries(std::vector<Node*>& roots,
                                                        const std::vector<td::UINT4>& variables,
                                                        std::vector<Node*>& atBound, std::vector<td::UINT4>& limitIDs)
{
    limitIDs.clear();
    atBound.assign(roots.size(), nullptr);
    if (roots.size() < 2 || !hasLimits() || !holdsLimit(_tree.getRoot()))
        return;
    CompileContext<T>* pContext = _tree.getContext();
    Tree opened(pContext, _tree.getLimits(), _tree.getNumberOfVariables(), _tree.getSimplify());
    Node* pOpened = opened.copyThroughLimits(_tree.getRoot(), limitIDs);
    if (!pOpened || limitIDs.empty())
    {
        limitIDs.clear();
        return;
    }
    opened.pushRoot(pOpened);
    // A derivative the opened equation has not (a function without one within a limit,
    // which no entry through the limit reads), or one deeper than the stack machine runs,
    // leaves the entry as it is.
    const QuietReports quiet(*pContext);
    Differentiator<T>::prepareDependence(opened);
    for (std::size_t k = 1; k < roots.size(); ++k)
    {
        Tree derivative(pContext, _tree.getLimits(), _tree.getNumberOfVariables(), _tree.getSimplify());
        if (!opened.differentiate(derivative, variables[k - 1]) || !derivative.getRoot() ||
            Tree::equal(derivative.getRoot(), roots[k]) ||
            Tree::stackNeed(derivative.getRoot()) > static_cast<td::UINT4>(CU<T>::CU_STACK_SIZE))
            continue;
        atBound[k] = roots[k];
        roots[k] = derivative.getRoot();
    }
    Differentiator<T>::forgetDependence();
}

template <typename T>
bool LimitOpening<T>::compileAtBounds(const std::vector<Node*>& atBound, std::vector<Evaluator<T>*>& records)
{
    CompileContext<T>* pContext = _tree.getContext();
    records.assign(atBound.size(), nullptr);
    for (std::size_t k = 1; k < atBound.size(); ++k)
    {
        if (!atBound[k])
            continue;
        Tree tree(pContext, _tree.getLimits(), _tree.getNumberOfVariables(), _tree.getSimplify());
        tree.pushRoot(atBound[k]);
        records[k] = pContext->newEvaluator();
        if (!tree.createEvaluator(records[k]))
            return false;
    }
    return true;
}

template <typename T> typename LimitOpening<T>::Tree* LimitOpening<T>::openBranches(std::vector<td::UINT4>& limitIDs,
                                                                                    std::vector<td::UINT4>& runEnds)
{
    limitIDs.clear();
    runEnds.clear();
    return hasLimits() ? openConditional(_tree, limitIDs, runEnds) : &_tree;
}

template <typename T> typename LimitOpening<T>::Tree* LimitOpening<T>::openBranch(Tree& branch,
                                                                                  std::vector<td::UINT4>& limitIDs,
                                                                                  std::vector<td::UINT4>& runEnds)
{
    if (branch.getType() == Tree::Type::IfThenElse)
        return openConditional(branch, limitIDs, runEnds);
    const bool holds = holdsLimit(branch.getRoot());
    Node* pRoot = holds ? branch.copyThroughLimits(branch.getRoot(), limitIDs) : nullptr;
    runEnds.push_back(static_cast<td::UINT4>(limitIDs.size()));
    if (!holds)
        return &branch;
    if (!pRoot)
        return nullptr;
    Tree& opened = newCopy();
    opened.pushRoot(pRoot);
    opened.setLine(branch.getLine());
    return &opened;
}

template <typename T> typename LimitOpening<T>::Tree* LimitOpening<T>::openConditional(Tree& tree,
                                                                                       std::vector<td::UINT4>& limitIDs,
                                                                                       std::vector<td::UINT4>& runEnds)
{
    // A switch's cases are a chain through the else slots, followed in a loop.
    const bool isSwitch = tree.getType() == Tree::Type::SwitchCase;
    Tree* pFirst = nullptr;
    Tree* pPrevious = nullptr;
    bool opened = false;
    for (Tree* pPart = &tree; pPart; pPart = isSwitch ? pPart->getElse() : nullptr)
    {
        Tree* pThen = pPart->getThen() ? openBranch(*pPart->getThen(), limitIDs, runEnds) : nullptr;
        Tree* pElse = !isSwitch && pPart->getElse() ? openBranch(*pPart->getElse(), limitIDs, runEnds) : nullptr;
        if ((pPart->getThen() && !pThen) || (!isSwitch && pPart->getElse() && !pElse))
            return nullptr;
        opened = opened || pThen != pPart->getThen() || (!isSwitch && pElse != pPart->getElse());
        Tree& copy = newCopy();
        copy.setType(pPart->getType());
        copy.setLine(pPart->getLine());
        copy.setConditional(pPart->getCondition(), pThen, pElse);
        if (pPrevious)
            pPrevious->setConditional(pPrevious->getCondition(), pPrevious->getThen(), &copy);
        pFirst = pFirst ? pFirst : &copy;
        pPrevious = &copy;
    }
    return opened ? pFirst : &tree;
}
} // namespace sl
