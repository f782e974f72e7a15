#include "JacobianBuilder.h"

#include <sc/MessageKeys.h>

#include "BuildClock.h"
#include "BuildState.h"
#include "CU.h"
#include "ConditionalDerivatives.h"
#include "Differentiator.h"
#include "ETNodeKinds.h"
#include "TreeWalk.h"
#include "UsedVariables.h"

namespace sl
{
namespace msg = sc::msg;

namespace
{
// While it lives, records and code go to other areas of the context (none given: the
// areas stay).
template <typename T> class CompileArea
{
public:
    using CodePool = cnt::List<typename SolverData<T>::Routine>;

    CompileArea(SolverData<T>& d, cnt::List<Evaluator<T>>* pEvaluators, CodePool* pCode)
        : _d(d), _pEvaluators(d.pEvaluatorPool), _pCode(d.pInstructionPool)
    {
        if (pEvaluators)
            d.pEvaluatorPool = pEvaluators;
        if (pCode)
            d.pInstructionPool = pCode;
    }
    CompileArea(const CompileArea&) = delete;
    CompileArea& operator=(const CompileArea&) = delete;
    ~CompileArea()
    {
        _d.pEvaluatorPool = _pEvaluators;
        _d.pInstructionPool = _pCode;
    }

private:
    SolverData<T>& _d;
    cnt::List<Evaluator<T>>* _pEvaluators;
    CodePool* _pCode;
};

// While it lives the build reports nothing: for derivatives tried beside those made
// already, whose failure leaves those in place.
template <typename T> class QuietReports
{
public:
    explicit QuietReports(SolverData<T>& d)
        : _d(d), _pErrorLog(d.pErrorLog), _heldKey(d.heldKey), _silenced(d.keysSilenced)
    {
        d.pErrorLog = nullptr;
        d.keysSilenced = 1;
    }
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;
    ~QuietReports()
    {
        _d.pErrorLog = _pErrorLog;
        _d.heldKey = _heldKey;
        _d.keysSilenced = _silenced;
    }

private:
    SolverData<T>& _d;
    ErrorLog* _pErrorLog;
    ReportCursor::HeldKey _heldKey;
    td::BYTE _silenced;
};

// Whether an equation reads a limit.
template <typename T> bool holdsLimit(const ETNode<T>* pRoot)
{
    using namespace nodes;
    return !visitPreorder(
        pRoot, [](const ETNode<T>* p) { return isFunction(p, C::LIMIT) ? WalkStep::Stop : WalkStep::Descend; });
}
} // namespace

template <typename T>
bool JacobianBuilder<T>::makeJacobianEntry(Tree& tree, td::UINT4 eqIndex, td::UINT4& nonZeroCount, char kind)
{
    SolverData<T>& d = _s.data();
    const bool constraint = kind == cConstraint;
    EvaluatorVect<T>* pList = constraint ? &d.stores.constraints : &d.stores.equations;
    EvaluatorSparseMatrix<T>* pMatrix = constraint ? &d.stores.constraintJacobian : &d.stores.jacobian;
    TD_ASSERT(pList && pMatrix);
    BuildPhaseTimer timer;
    Evaluator<T>* pEquation = d.newEvaluator();
    if (!tree.createEvaluator(pEquation))
        return false;
    pList->add(pEquation);
    timer.lap(&BuildClock::compileMs);
    _used.collect(false);
    const td::UINT4 firstEntry = pMatrix->size();
    EquationRows<T>* pRows = constraint ? nullptr : &d.stores.rows;
    const CompileArea<T> area(d, &d.stores.jacobianEvaluators, &d.stores.jacobianInstructions);
    if (tree.getType() == Tree::Type::SwitchCase || tree.getType() == Tree::Type::IfThenElse)
        return makeConditional(tree, pEquation, *pMatrix, eqIndex, pRows, firstEntry);

    // The derivatives by each used variable, then the row they make with the equation.
    if (!collectDerivatives(tree))
        return reportDiffFailure(msg::etErrDifEqua);
    timer.lap(&BuildClock::differentiateMs);
    if (!compileEntries(tree, *pMatrix, eqIndex, nonZeroCount))
        return false;
    if (pRows)
        addRow(tree, *pRows, firstEntry, pMatrix->size() - firstEntry);
    tree.endRow();
    timer.lap(&BuildClock::compileMs);
    return true;
}

template <typename T> bool JacobianBuilder<T>::makeConditional(Tree& tree, Evaluator<T>* pEquation,
                                                               EvaluatorSparseMatrix<T>& matrix, td::UINT4 eqIndex,
                                                               EquationRows<T>* pRows, td::UINT4 firstEntry)
{
    const bool isSwitch = tree.getType() == Tree::Type::SwitchCase;
    Evaluator<T>* pDerivative = _s.data().newEvaluator();
    if (!differentiateConditional(tree, pEquation, pDerivative))
        return reportDiffFailure(isSwitch ? msg::etErrDiffSwitch : msg::etErrDifIfThen);
    // The record of the opened equation is the entry where it can be made; the one through
    // the limits serves while a limit of the branches stands at or beyond a bound. A limit's
    // derivatives read no variable its argument does not, so the opened record fills every
    // column the other one does.
    Evaluator<T>* pOpened = openedConditionalDerivative(tree, pEquation);
    Evaluator<T>* pEntry = pOpened ? pOpened : pDerivative;
    if (isSwitch)
        matrix.addSwitch(eqIndex, pEntry);
    else
        matrix.addIfThenElse(eqIndex, pEntry);
    if (pOpened)
    {
        const td::UINT4 nLimits = static_cast<td::UINT4>(_limitIDs.size());
        matrix.setAtBound(pDerivative, matrix.addLimitSet(_limitIDs.data(), nLimits), nLimits);
    }
    if (pRows)
        pRows->add(nullptr, firstEntry, matrix.size() - firstEntry, true, false);
    return true;
}

template <typename T>
bool JacobianBuilder<T>::differentiateConditional(Tree& tree, const Evaluator<T>* pEquation, Evaluator<T>* pOut)
{
    if (tree.getType() == Tree::Type::SwitchCase)
        return ConditionalDerivatives<T>(tree).differentiateSwitch(pOut, pEquation);
    pOut->setIfThenElse(pEquation->getCondition(), nullptr, nullptr);
    return ConditionalDerivatives<T>(tree).differentiateIfThenElse(pOut);
}

template <typename T>
Evaluator<T>* JacobianBuilder<T>::openedConditionalDerivative(Tree& tree, const Evaluator<T>* pEquation)
{
    _limitIDs.clear();
    const FnLimits<T>* pLimits = tree.getLimits();
    if (!pLimits || pLimits->size() == 0)
        return nullptr;
    SolverData<T>& d = _s.data();
    // As with a plain equation, a derivative the opened equation has not leaves the entry
    // through the limits, without a second message.
    const QuietReports<T> quiet(d);
    Tree* pOpened = openBranches(tree);
    if (!pOpened || pOpened == &tree)
        return nullptr;
    Evaluator<T>* pDerivative = d.newEvaluator();
    return differentiateConditional(*pOpened, pEquation, pDerivative) ? pDerivative : nullptr;
}

template <typename T> typename JacobianBuilder<T>::Tree* JacobianBuilder<T>::openBranch(Tree& branch)
{
    if (branch.getType() == Tree::Type::IfThenElse)
        return openBranches(branch);
    if (!holdsLimit(branch.getRoot()))
        return &branch;
    ETNode<T>* pRoot = branch.copyThroughLimits(branch.getRoot(), _limitIDs);
    if (!pRoot)
        return nullptr;
    Tree* pOpened = _s.newTree();
    pOpened->pushRoot(pRoot);
    pOpened->setLine(branch.getLine());
    return pOpened;
}

template <typename T> typename JacobianBuilder<T>::Tree* JacobianBuilder<T>::openBranches(Tree& tree)
{
    // The conditions stay shared: no derivative reads them. A switch's cases are a chain
    // through the else slots, followed in a loop.
    const bool isSwitch = tree.getType() == Tree::Type::SwitchCase;
    Tree* pFirst = nullptr;
    Tree* pPrevious = nullptr;
    bool opened = false;
    for (Tree* pPart = &tree; pPart; pPart = isSwitch ? pPart->getElse() : nullptr)
    {
        Tree* pThen = pPart->getThen() ? openBranch(*pPart->getThen()) : nullptr;
        Tree* pElse = !isSwitch && pPart->getElse() ? openBranch(*pPart->getElse()) : nullptr;
        if ((pPart->getThen() && !pThen) || (!isSwitch && pPart->getElse() && !pElse))
            return nullptr;
        opened = opened || pThen != pPart->getThen() || (!isSwitch && pElse != pPart->getElse());
        Tree* pCopy = _s.newTree();
        pCopy->setType(pPart->getType());
        pCopy->setLine(pPart->getLine());
        pCopy->setConditional(pPart->getCondition(), pThen, pElse);
        if (pPrevious)
            pPrevious->setConditional(pPrevious->getCondition(), pPrevious->getThen(), pCopy);
        pFirst = pFirst ? pFirst : pCopy;
        pPrevious = pCopy;
    }
    return opened ? pFirst : &tree;
}

template <typename T> bool JacobianBuilder<T>::collectDerivatives(Tree& tree)
{
    SolverData<T>& d = _s.data();
    Differentiator<T>::prepareDependence(tree);
    _roots.clear();
    _rootVariables.clear();
    _roots.push_back(tree.getRoot());
    for (td::UINT4 v : _used.variables())
    {
        Tree derivative(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
        if (!tree.differentiate(derivative, v))
        {
            Differentiator<T>::forgetDependence();
            return false;
        }
        if (!derivative.getRoot())
            continue;
        _roots.push_back(derivative.getRoot());
        _rootVariables.push_back(v);
    }
    Differentiator<T>::forgetDependence();
    openLimits(tree);
    return true;
}

template <typename T> void JacobianBuilder<T>::openLimits(Tree& tree)
{
    _limitIDs.clear();
    _atBoundRoots.assign(_roots.size(), nullptr);
    const FnLimits<T>* pLimits = tree.getLimits();
    if (_roots.size() < 2 || !pLimits || pLimits->size() == 0 || !holdsLimit(tree.getRoot()))
        return;
    SolverData<T>& d = _s.data();
    Tree opened(&d, nullptr, _s.getNumVariables(), tree.getSimplify());
    ETNode<T>* pOpened = opened.copyThroughLimits(tree.getRoot(), _limitIDs);
    if (!pOpened || _limitIDs.empty())
    {
        _limitIDs.clear();
        return;
    }
    opened.pushRoot(pOpened);
    // A derivative the opened equation has not (a function without one within a limit,
    // which no entry through the limit reads), or one deeper than the stack machine runs,
    // leaves the entry as it is.
    const QuietReports<T> quiet(d);
    Differentiator<T>::prepareDependence(opened);
    for (std::size_t k = 1; k < _roots.size(); ++k)
    {
        Tree derivative(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
        if (!opened.differentiate(derivative, _rootVariables[k - 1]) || !derivative.getRoot() ||
            Tree::equal(derivative.getRoot(), _roots[k]) ||
            Tree::stackNeed(derivative.getRoot()) > static_cast<td::UINT4>(CU<T>::CU_STACK_SIZE))
            continue;
        _atBoundRoots[k] = _roots[k];
        _roots[k] = derivative.getRoot();
    }
    Differentiator<T>::forgetDependence();
}

template <typename T> bool JacobianBuilder<T>::compileAtBounds(Tree& tree)
{
    SolverData<T>& d = _s.data();
    _atBound.assign(_roots.size(), nullptr);
    for (std::size_t k = 1; k < _atBoundRoots.size(); ++k)
    {
        if (!_atBoundRoots[k])
            continue;
        Tree atBound(&d, nullptr, _s.getNumVariables(), tree.getSimplify());
        atBound.pushRoot(_atBoundRoots[k]);
        _atBound[k] = d.newEvaluator();
        if (!atBound.createEvaluator(_atBound[k]))
            return false;
    }
    return true;
}

template <typename T> bool JacobianBuilder<T>::compileEntries(Tree& tree, EvaluatorSparseMatrix<T>& matrix,
                                                              td::UINT4 eqIndex, td::UINT4& nonZeroCount)
{
    const td::UINT4 nRoots = static_cast<td::UINT4>(_roots.size());
    if (!compileAtBounds(tree) || !tree.beginRow(_roots.data(), nRoots))
        return reportDiffFailure(msg::etErrDifEqua);
    // The limits of the equation go to the matrix with its first entry that has a value at a
    // bound.
    td::UINT4 firstLimit = 0;
    bool limitsKept = false;
    for (td::UINT4 k = 1; k < nRoots; ++k)
    {
        Evaluator<T>* pDerivative = _s.data().newEvaluator();
        if (!tree.compileRowEntry(k, pDerivative))
        {
            tree.endRow();
            return reportDiffFailure(msg::etErrDifEqua);
        }
        ++nonZeroCount;
        if (!matrix.addEvaluator(eqIndex, _rootVariables[k - 1], pDerivative) || !_atBound[k])
            continue;
        const td::UINT4 nLimits = static_cast<td::UINT4>(_limitIDs.size());
        if (!limitsKept)
            firstLimit = matrix.addLimitSet(_limitIDs.data(), nLimits);
        limitsKept = true;
        matrix.setAtBound(_atBound[k], firstLimit, nLimits);
    }
    return true;
}

template <typename T>
void JacobianBuilder<T>::addRow(Tree& tree, EquationRows<T>& rows, td::UINT4 firstEntry, td::UINT4 nEntries)
{
    SolverData<T>& d = _s.data();
    const CompileArea<T> area(d, &d.stores.rowEvaluators, &d.stores.rowInstructions);
    Evaluator<T>* pProgram = d.newEvaluator();
    bool draws = false;
    // Every entry of the row must be one of its roots.
    const bool made = _roots.size() == nEntries + 1 && tree.compileRowProgram(pProgram, draws);
    rows.add(made ? pProgram : nullptr, firstEntry, nEntries, false, draws);
}

template <typename T> bool JacobianBuilder<T>::reportDiffFailure(const char* key) const
{
    const SolverData<T>& d = _s.data();
    d.reportKey(key, d.keyLine, d.keyColumn);
    return false;
}

template class JacobianBuilder<double>;
template class JacobianBuilder<std::complex<double>>;
} // namespace sl
