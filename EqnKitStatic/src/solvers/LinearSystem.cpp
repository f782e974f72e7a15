// The sparse linear system of a solver's iterations: making, filling, factorising, solving
// and ending its sparse solver.
#include "LinearSystem.h"

#include <utility>

#include <td/Assert.h>

#include "IterationRules.h"

namespace sl
{
namespace
{
// Normal systems are solved as positive definite and constrained ones as indefinite. Every other
// form is solved as general.
sparse::Symmetry symmetryOf(SystemForm form)
{
    switch (form)
    {
    case SystemForm::Normal: return sparse::Symmetry::PositiveDefinite;
    case SystemForm::Constrained: return sparse::Symmetry::Indefinite;
    default: return sparse::Symmetry::General;
    }
}

sparse::SolverType solverTypeOf(SystemForm form)
{
    // Only the square form uses LU; the symmetric forms use LDLT.
    return form == SystemForm::Square ? sparse::SolverType::LU : sparse::SolverType::LDLT;
}

enum class Step : td::BYTE
{
    Factorisation,
    Solve
};

// The one map from a sparse result to a solver's status: a refused step is a failed
// factorisation or a failed solve whatever the reason, which the result keeps.
LinearResult mapped(sparse::Result result, Step step)
{
    if (result)
        return LinearResult{result, sc::Solution::OK};
    return LinearResult{result,
                        step == Step::Factorisation ? sc::Solution::FactorizationError : sc::Solution::SolutionError};
}
} // namespace

template <typename T> sparse::Pivoting LinearSystem<T>::pivoting(SystemForm form, td::BYTE pivotFlag)
{
    // Partial pivoting applies only to a square system with flag 1. Every other case uses
    // threshold pivoting.
    return form == SystemForm::Square && pivotFlag == 1 ? sparse::Pivoting::Partial : sparse::Pivoting::Threshold;
}

template <typename T> void LinearSystem<T>::define(td::UINT4 n, td::UINT4 nEntries, SystemForm form, td::BYTE pivotFlag)
{
    // A new definition drops the old solver, its kept analysis and any column order.
    clear();
    _n = n;
    _nEntries = nEntries;
    _form = form;
    _pivoting = pivoting(form, pivotFlag);
}

template <typename T> sparse::ISolver<T>& LinearSystem<T>::beginFill()
{
    if (!_pSolver)
    {
        // The solver is made on the first fill after a release or define. Its entry space is
        // nEntries scaled by cNonZeroGrowth.
        const auto estimate = static_cast<td::INT4>(static_cast<double>(_nEntries) * iteration::cNonZeroGrowth);
        _pSolver = sparse::createSolver<T>(static_cast<td::INT4>(_n), estimate, symmetryOf(_form), solverTypeOf(_form),
                                           _pivoting, _ordering);
        // An analysis taken at release is handed to the new solver so it can be reused.
        if (_analysis)
            _pSolver->giveAnalysis(std::move(_analysis));
    }
    _pSolver->begin();
    return *_pSolver;
}

template <typename T> void LinearSystem<T>::orderColumns(std::vector<td::UINT4> columnOf)
{
    // columnOf[i] is the column of unknown i. _unknownOf is its inverse: for columnOf {2,0,1},
    // _unknownOf is {1,2,0}.
    TD_ASSERT(columnOf.empty() || columnOf.size() == _n);
    _columnOf = std::move(columnOf);
    _unknownOf.assign(_columnOf.size(), 0);
    for (td::UINT4 i = 0; i < _columnOf.size(); ++i)
    {
        TD_ASSERT(_columnOf[i] < _n);
        _unknownOf[_columnOf[i]] = i;
    }
    _byColumn.assign(_columnOf.size(), T(0));
}

template <typename T> sparse::IMatrixReceiver<T>& LinearSystem<T>::beginSquareFill()
{
    sparse::ISolver<T>& solver = beginFill();
    // Without a column order, cells go straight to the solver. With one, OrderedFill moves each
    // cell's column to columnOf[col].
    if (_columnOf.empty())
        return solver;
    return _orderedFill;
}

template <typename T> void LinearSystem<T>::OrderedFill::put(td::INT4 row, td::INT4 col, const T* value)
{
    TD_ASSERT(col >= 0 && static_cast<std::size_t>(col) < _system._columnOf.size());
    _system._pSolver->put(row, static_cast<td::INT4>(_system._columnOf[static_cast<std::size_t>(col)]), value);
}

template <typename T> void LinearSystem<T>::OrderedFill::begin() { _system._pSolver->begin(); }

template <typename T> void LinearSystem<T>::OrderedFill::finishMeasurements(const dense::DiagMatrix<double>&,
                                                                            const dense::Matrix<T>&,
                                                                            sparse::ISolver<T>&)
{
    TD_ASSERT(false);
}

template <typename T>
void LinearSystem<T>::OrderedFill::finishConstraints(td::UINT4, const dense::Matrix<T>&, sparse::ISolver<T>&)
{
    TD_ASSERT(false);
}

template <typename T> bool LinearSystem<T>::refill(const T* values, td::UINT4 n)
{
    // Without a solver there is nothing to refill, and false tells the caller to fill afresh.
    return _pSolver && _pSolver->refill(values, static_cast<td::INT4>(n));
}

template <typename T> LinearResult LinearSystem<T>::factorise()
{
    TD_ASSERT(_pSolver);
    sparse::Result result = _pSolver->factorise();
    // A failed factorisation releases the solver but keeps its analysis. A successful one marks
    // the factors current.
    if (!result)
        release();
    else
        _stale = false;
    // A failing column (singular, or the first holding a value that is not finite) as its
    // unknown.
    if (result.column >= 0 && static_cast<std::size_t>(result.column) < _unknownOf.size())
        result.column = static_cast<td::INT4>(_unknownOf[static_cast<std::size_t>(result.column)]);
    return mapped(result, Step::Factorisation);
}

template <typename T> LinearResult LinearSystem<T>::refactorise()
{
    // Factors that are current are reused without factorising again.
    if (!_stale && isFactorised())
        return mapped(sparse::Result::done(), Step::Factorisation);
    return factorise();
}

template <typename T> LinearResult LinearSystem<T>::refuseFactorisation()
{
    release();
    return mapped(sparse::Result::failed(), Step::Factorisation);
}

template <typename T> LinearResult LinearSystem<T>::solve(const T* rhs, T* x)
{
    TD_ASSERT(_pSolver);
    // With a column order, the solver writes column-ordered results into _byColumn. Unknown i then
    // takes _byColumn[columnOf[i]].
    const sparse::Result result = _pSolver->solve(rhs, _columnOf.empty() ? x : _byColumn.data());
    if (!result)
        release();
    else
    {
        for (std::size_t i = 0; i < _columnOf.size(); ++i)
            x[i] = _byColumn[_columnOf[i]];
    }
    return mapped(result, Step::Solve);
}

template <typename T> LinearResult LinearSystem<T>::solveFilled()
{
    TD_ASSERT(_pSolver);
    // Solves the system as it was filled, right-hand side included; results are read through
    // solution.
    const sparse::Result result = _pSolver->solve();
    if (!result)
        release();
    else
        _stale = false;
    return mapped(result, Step::Solve);
}

template <typename T> const T& LinearSystem<T>::solution(td::UINT4 i) const
{
    TD_ASSERT(_pSolver);
    return *_pSolver->getSolution(static_cast<td::INT4>(i));
}

template <typename T> void LinearSystem<T>::release()
{
    if (_pSolver)
    {
        // The analysis is taken before the release so the next solver made by beginFill can reuse
        // it.
        _analysis = _pSolver->takeAnalysis();
        _pSolver->release();
    }
    _pSolver = nullptr;
    _stale = true;
}

template <typename T> void LinearSystem<T>::clear()
{
    release();
    // Unlike release, clear also forgets the analysis and the column order.
    _analysis.reset();
    orderColumns({});
}

template <typename T> void LinearSystem<T>::startAfresh()
{
    // Marking the factors stale makes the next refactorise factorise, with pivots chosen afresh.
    if (_pSolver)
        _pSolver->pivotAfresh();
    _stale = true;
}

template <typename T> sparse::FactorStats LinearSystem<T>::getStats() const
{
    return _pSolver ? _pSolver->getStats() : sparse::FactorStats();
}

template class LinearSystem<double>;
template class LinearSystem<std::complex<double>>;
} // namespace sl
