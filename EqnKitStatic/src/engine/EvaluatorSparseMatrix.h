// The cells of a sparse Jacobian or measurement matrix as (row, column, evaluator)
// entries. A conditional entry fills the columns of the branch its conditions choose;
// its pattern is the union of the columns of all its branches, and every walk zeroes
// that union first, so a cell of a branch no longer taken never keeps a stale value.
// An entry of an equation that reads limits may have a second evaluator, taken while one
// of those limits stands at or beyond a bound (of a conditional entry, one of the limits of
// the branch its conditions choose).
#pragma once

#include <complex>
#include <vector>

#include <cnt/PushBackVector.h>
#include <matrix/IMatrixReceiver.h>
#include <td/Types.h>

#include "Evaluator.h"
#include "ISolverServices.h"

namespace sl
{
template <typename T> class CU;

template <typename T> class EvaluatorSparseMatrix
{
public:
    explicit EvaluatorSparseMatrix(ISolverServices<T>* pSolver = nullptr) : _pSolver(pSolver) {}

    void setSolver(ISolverServices<T>* pSolver) { _pSolver = pSolver; }
    // Drops every entry and makes room for n.
    void reserve(td::UINT4 n)
    {
        std::vector<Entry>().swap(_entries);
        _entries.reserve(n);
        _unionColumns.clear();
        _atBounds.clear();
        _limitSets.clear();
        _limitIDs.clear();
        _nNonZeros = 0;
        _nConditional = 0;
    }

    // A code evaluator without instructions is skipped; false then.
    bool addEvaluator(td::UINT4 row, td::UINT4 col, Evaluator<T>* pEvaluator);
    // The limits (fnLimitIDs) an equation, or one run of a conditional equation's branches,
    // reads, kept for its entries; the set's position (the sets of one call after another
    // follow each other).
    td::UINT4 addLimitSet(const td::UINT4* pLimitIDs, td::UINT4 nLimits);
    // The entry added last takes pAtBound's value instead of its own while a limit of the
    // set firstSet stands at or beyond a bound. A conditional entry has a set for each run
    // of its branches (nSets, in the order of EvaluatorRun::countRuns, from firstSet), and
    // takes the run of pAtBound, a record of the same shape and conditions whose columns
    // are among the entry's, where a limit of the set of the run its conditions choose
    // stands at or beyond a bound.
    void setAtBound(const Evaluator<T>* pAtBound, td::UINT4 firstSet, td::UINT4 nSets);
    // The records of the branches carry their columns in their target indices.
    void addIfThenElse(td::UINT4 row, Evaluator<T>* pEvaluator);
    void addSwitch(td::UINT4 row, Evaluator<T>* pEvaluator);

    // Evaluates every entry at the solver's current values into the receiver.
    void evaluate(sparse::IMatrixReceiver<T>& receiver) const;
    // The same walk with the value of plain entry k taken from values[k] (evaluated before,
    // as by EquationRows); conditional entries are evaluated.
    void put(const T* values, sparse::IMatrixReceiver<T>& receiver) const;
    // begin, the walk, then finishConstraints(rowOffset, residuals, solver).
    void evaluateWithHooks(td::UINT4 rowOffset, sparse::IMatrixReceiver<T>& receiver, const dense::Matrix<T>& residuals,
                           sparse::ISolver<T>& solver) const;
    // begin, the walk, then finishMeasurements(weights, residuals, solver).
    void evaluateWithHooks2(sparse::IMatrixReceiver<T>& receiver, const dense::DiagMatrix<double>& weights,
                            const dense::Matrix<T>& residuals, sparse::ISolver<T>& solver) const;

    // The plain entry of cell (row, col) from entry first on; size() where there is none.
    td::UINT4 findEntry(td::UINT4 row, td::UINT4 col, td::UINT4 first) const;
    // Plain entry k at the solver's current values, taken at its bound as the walks take it.
    T evaluateEntry(td::UINT4 k) const;

    // Entry values of a walk of the equations' rows (one per entry, conditional ones left
    // as they are): an entry whose limits do not all stand between their bounds takes the
    // value of its evaluator at the bound.
    void takeValuesAtBounds(T* values) const;

    // True when no entry is conditional: every walk then puts size() cells, the k-th of
    // them by entry k.
    bool isPlain() const { return _nConditional == 0; }
    // True when no entry, branch or condition reads a variable while the limits stand
    // between their bounds.
    bool isConstant() const;
    // True when an entry that reads a variable at a bound is taken at its bound now.
    bool variesAtBounds() const;

    // Cells the entries can fill (a conditional entry counts its column union).
    td::UINT4 getNumberOfNonZeros() const { return _nNonZeros; }
    td::UINT4 size() const { return static_cast<td::UINT4>(_entries.size()); }

private:
    static constexpr td::UINT4 cConditional = static_cast<td::UINT4>(-1);

    struct Entry
    {
        Evaluator<T>* pEvaluator = nullptr;
        td::UINT4 row = 0;
        td::UINT4 col = 0;
        // Conditional entries: their column union in _unionColumns.
        td::UINT4 firstColumn = 0;
        td::UINT4 nColumns = 0;
    };

    // An entry with an evaluator at the bounds of its limits, and its limit sets.
    struct AtBound
    {
        const Evaluator<T>* pEvaluator = nullptr;
        td::UINT4 entry = 0;
        td::UINT4 firstSet = 0;
        td::UINT4 nSets = 0;
    };
    // A set of limits: its fnLimitIDs in _limitIDs.
    struct LimitSet
    {
        td::UINT4 first = 0;
        td::UINT4 n = 0;
    };

    void addConditional(td::UINT4 row, Evaluator<T>* pEvaluator);
    void walk(sparse::IMatrixReceiver<T>& receiver, const T* values) const;
    // Whether a limit of set stands at or beyond a bound.
    bool isAtBound(CU<T>& cu, td::UINT4 set) const;
    // Whether entry a.entry takes a's evaluator now (a conditional one, in the run its
    // conditions choose).
    bool takesAtBound(CU<T>& cu, const AtBound& a) const;
    // The run of conditional entry a.entry its conditions choose now, from its own record or,
    // where a limit of that run's set is at or beyond a bound, from a's (in atBound); null
    // for none.
    const Evaluator<T>* chosenRun(CU<T>& cu, const AtBound& a, td::UINT4& n, bool& atBound) const;

    ISolverServices<T>* _pSolver;
    // A standard vector: the room it grows into is not written before entries fill it, so
    // what it has not filled yet takes no memory of the process.
    std::vector<Entry> _entries;
    cnt::PushBackVector<td::UINT4> _unionColumns;
    // The entries with an evaluator at the bounds, in entry order, and their limit sets.
    std::vector<AtBound> _atBounds;
    std::vector<LimitSet> _limitSets;
    std::vector<td::UINT4> _limitIDs;
    td::UINT4 _nNonZeros = 0;
    td::UINT4 _nConditional = 0;
};

extern template class EvaluatorSparseMatrix<double>;
extern template class EvaluatorSparseMatrix<std::complex<double>>;
} // namespace sl

namespace slDbl
{
using EvaluatorSparseMatrix = sl::EvaluatorSparseMatrix<double>;
}

namespace slCmplx
{
using EvaluatorSparseMatrix = sl::EvaluatorSparseMatrix<std::complex<double>>;
}
