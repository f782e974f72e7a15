#include "JacobianBuilder.h"

#include <sc/MessageKeys.h>

#include "BuildClock.h"
#include "BuildState.h"
#include "ConditionalDerivatives.h"
#include "Differentiator.h"
#include "EvaluatorRun.h"
#include "LimitOpening.h"
#include "QuietReports.h"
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
    EquationRows<T>* pRows = constraint ? &d.stores.constraintRows : &d.stores.rows;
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
    // The record of the opened equation is the entry where it can be made; the run of the
    // one through the limits serves while a limit of the branch the conditions choose stands
    // at or beyond a bound (a limit of a branch not taken changes nothing). A limit's
    // derivatives read no variable its argument does not, so the opened record fills every
    // column the other one does.
    Evaluator<T>* pOpened = openedConditionalDerivative(tree, pEquation);
    const td::UINT4 nRuns = static_cast<td::UINT4>(_runEnds.size());
    if (pOpened && (EvaluatorRun<T>::countRuns(*pOpened) != nRuns || EvaluatorRun<T>::countRuns(*pDerivative) != nRuns))
        pOpened = nullptr;
    Evaluator<T>* pEntry = pOpened ? pOpened : pDerivative;
    if (isSwitch)
        matrix.addSwitch(eqIndex, pEntry);
    else
        matrix.addIfThenElse(eqIndex, pEntry);
    if (pOpened)
    {
        td::UINT4 firstSet = 0, begin = 0;
        for (td::UINT4 k = 0; k < nRuns; ++k)
        {
            const td::UINT4 set = matrix.addLimitSet(_limitIDs.data() + begin, _runEnds[k] - begin);
            firstSet = k == 0 ? set : firstSet;
            begin = _runEnds[k];
        }
        matrix.setAtBound(pDerivative, firstSet, nRuns);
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
    SolverData<T>& d = _s.data();
    // As with a plain equation, a derivative the opened equation has not leaves the entry
    // through the limits, without a second message.
    const QuietReports quiet(d);
    // The opened copies are the pass's: it lives until they are differentiated.
    LimitOpening<T> opening(tree);
    Tree* pOpened = opening.openBranches(_limitIDs, _runEnds);
    if (!pOpened || pOpened == &tree)
        return nullptr;
    Evaluator<T>* pDerivative = d.newEvaluator();
    return differentiateConditional(*pOpened, pEquation, pDerivative) ? pDerivative : nullptr;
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
    LimitOpening<T>(tree).openEntries(_roots, _rootVariables, _atBoundRoots, _limitIDs);
    return true;
}

template <typename T> bool JacobianBuilder<T>::compileEntries(Tree& tree, EvaluatorSparseMatrix<T>& matrix,
                                                              td::UINT4 eqIndex, td::UINT4& nonZeroCount)
{
    const td::UINT4 nRoots = static_cast<td::UINT4>(_roots.size());
    if (!LimitOpening<T>(tree).compileAtBounds(_atBoundRoots, _atBound) || !tree.beginRow(_roots.data(), nRoots))
        return reportDiffFailure(msg::etErrDifEqua);
    // The limits of the equation go to the matrix with its first entry that has a value at a
    // bound.
    td::UINT4 limitSet = 0;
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
        if (!limitsKept)
            limitSet = matrix.addLimitSet(_limitIDs.data(), static_cast<td::UINT4>(_limitIDs.size()));
        limitsKept = true;
        matrix.setAtBound(_atBound[k], limitSet, 1);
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
