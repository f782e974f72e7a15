/*
 * Holds the cells of a sparse matrix as a list of entries. Each entry is a plain (row, column,
 * evaluator) cell or a conditional record whose columns are collected when it is added, and either
 * kind may have an at-bound evaluator tied to limit sets. The add calls build the lists in entry
 * order. setAtBound must follow the entry it belongs to, which keeps _atBounds sorted for the
 * cursor in walk and the binary search in evaluateEntry. Each walk builds a CU on the solver,
 * zeroes each conditional entry's column union and puts the run chosen through EvaluatorRun. It
 * switches to the at-bound record where a limit of that run's set is off its bounds.
 */
#include "EvaluatorSparseMatrix.h"

#include <algorithm>
#include <vector>

#include "CU.h"
#include "EvaluatorRun.h"

namespace sl
{
namespace
{
template <typename T> using Ev = Evaluator<T>;

// Declared first because collectRun and collectConditional call each other.
template <typename T> void collectConditional(const Ev<T>* e, std::vector<td::UINT4>& cols);

// Columns a run of branch records can fill, following the same nesting as the walks:
// a lone IfThenElse is entered everywhere, a lone Switch only inside a Switch body.
template <typename T> void collectRun(const Ev<T>* p, td::UINT4 n, bool inSwitch, std::vector<td::UINT4>& cols)
{
    if (!p || n == 0)
        return;
    using Type = typename Ev<T>::Type;
    // Follows the same nesting rule as EvaluatorRun::nested, so the collected columns cover every
    // cell a walk can put. Columns may repeat here; addConditional removes the repeats.
    if (n == 1 && (p->getType() == Type::IfThenElse || (inSwitch && p->getType() == Type::Switch)))
        return collectConditional(p, cols);
    for (td::UINT4 i = 0; i < n; ++i)
        cols.push_back(static_cast<td::UINT4>(p[i].getTargetIndex()));
}

template <typename T> void collectConditional(const Ev<T>* e, std::vector<td::UINT4>& cols)
{
    using Type = typename Ev<T>::Type;
    if (e->getType() == Type::IfThenElse)
    {
        collectRun(e->getThen(), e->getThenCount(), false, cols);
        collectRun(e->getElse(), e->getElseCount(), false, cols);
        return;
    }
    // Each case body along the chain contributes, the default included.
    for (const Ev<T>* pCase = e; pCase; pCase = pCase->getNextCase())
        collectRun(pCase->getThen(), pCase->getStatementCount(), true, cols);
}
} // namespace

template <typename T>
bool EvaluatorSparseMatrix<T>::addEvaluator(td::UINT4 row, td::UINT4 col, Evaluator<T>* pEvaluator)
{
    TD_ASSERT(pEvaluator);
    // Such an evaluator is not added, and neither the entry count nor the nonzero count changes.
    // Plain entries keep their column-union fields at zero.
    if (pEvaluator->getType() == Evaluator<T>::Type::Code && pEvaluator->getNumberOfInstructions() == 0)
        return false;
    _entries.push_back(Entry{pEvaluator, row, col, 0, 0});
    ++_nNonZeros;
    return true;
}

template <typename T> td::UINT4 EvaluatorSparseMatrix<T>::addLimitSet(const td::UINT4* pLimitIDs, td::UINT4 nLimits)
{
    // All sets share one flat id array. A first set of 3 ids is stored as {0, 3} with index 0; a
    // next set of 2 ids is {3, 2} with index 1.
    _limitSets.push_back(LimitSet{static_cast<td::UINT4>(_limitIDs.size()), nLimits});
    _limitIDs.insert(_limitIDs.end(), pLimitIDs, pLimitIDs + nLimits);
    return static_cast<td::UINT4>(_limitSets.size() - 1);
}

template <typename T>
void EvaluatorSparseMatrix<T>::setAtBound(const Evaluator<T>* pAtBound, td::UINT4 firstSet, td::UINT4 nSets)
{
    TD_ASSERT(pAtBound);
    TD_ASSERT(!_entries.empty());
    TD_ASSERT(nSets > 0 && static_cast<std::size_t>(firstSet) + nSets <= _limitSets.size());
    const td::UINT4 entry = static_cast<td::UINT4>(_entries.size() - 1);
    // Each entry takes at most one at-bound evaluator, and only after any earlier entries have
    // taken theirs, so _atBounds stays strictly sorted by entry.
    TD_ASSERT(_atBounds.empty() || _atBounds.back().entry < entry);
    // A plain entry has exactly one set; a conditional entry has one set per run, indexed by
    // EvaluatorRun's run positions.
    TD_ASSERT(_entries[entry].col == cConditional ? EvaluatorRun<T>::countRuns(*_entries[entry].pEvaluator) == nSets
                                                  : nSets == 1);
    _atBounds.push_back(AtBound{pAtBound, entry, firstSet, nSets});
}

template <typename T> bool EvaluatorSparseMatrix<T>::isAtBound(CU<T>& cu, td::UINT4 set) const
{
    const LimitSet& limits = _limitSets[set];
    for (td::UINT4 i = 0; i < limits.n; ++i)
    {
        // One limit off its bounds is enough; an empty set is never at a bound.
        if (!cu.limitBetweenBounds(_limitIDs[limits.first + i]))
            return true;
    }
    return false;
}

template <typename T> bool EvaluatorSparseMatrix<T>::takesAtBound(CU<T>& cu, const AtBound& a) const
{
    if (_entries[a.entry].col != cConditional)
        return isAtBound(cu, a.firstSet);
    td::UINT4 n = 0;
    bool atBound = false;
    chosenRun(cu, a, n, atBound);
    return atBound;
}

template <typename T>
const Evaluator<T>* EvaluatorSparseMatrix<T>::chosenRun(CU<T>& cu, const AtBound& a, td::UINT4& n, bool& atBound) const
{
    td::UINT4 run = 0;
    const Evaluator<T>* pRun = EvaluatorRun<T>::chosenRun(*_entries[a.entry].pEvaluator, cu, n, run);
    // The run position from the entry's own record selects the set. Where that set is at a bound,
    // the same position is looked up in the at-bound record, which must share the shape, and n is
    // replaced by that run's length.
    atBound = pRun && isAtBound(cu, a.firstSet + run);
    return atBound ? EvaluatorRun<T>::runAt(*a.pEvaluator, run, n) : pRun;
}

template <typename T> void EvaluatorSparseMatrix<T>::takeValuesAtBounds(T* values) const
{
    if (_atBounds.empty())
        return;
    TD_ASSERT(_pSolver);
    CU<T> cu(_pSolver);
    for (const AtBound& a : _atBounds)
    {
        // Conditional entries are skipped because they have no single value per entry.
        if (_entries[a.entry].col != cConditional && takesAtBound(cu, a))
            values[a.entry] = EvaluatorRun<T>::evaluate(*a.pEvaluator, cu);
    }
}

template <typename T> td::UINT4 EvaluatorSparseMatrix<T>::findEntry(td::UINT4 row, td::UINT4 col, td::UINT4 first) const
{
    // A linear scan from first. Conditional entries carry col cConditional, so they match no
    // ordinary column. size() means not found.
    for (std::size_t k = first; k < _entries.size(); ++k)
    {
        if (_entries[k].row == row && _entries[k].col == col)
            return static_cast<td::UINT4>(k);
    }
    return size();
}

template <typename T> T EvaluatorSparseMatrix<T>::evaluateEntry(td::UINT4 k) const
{
    TD_ASSERT(k < _entries.size() && _entries[k].col != cConditional);
    TD_ASSERT(_pSolver);
    CU<T> cu(_pSolver);
    // The binary search relies on _atBounds being sorted by entry, as setAtBound enforces.
    const auto atBound = std::lower_bound(_atBounds.begin(), _atBounds.end(), k,
                                          [](const AtBound& a, td::UINT4 entry) { return a.entry < entry; });
    if (atBound != _atBounds.end() && atBound->entry == k && takesAtBound(cu, *atBound))
        return EvaluatorRun<T>::evaluate(*atBound->pEvaluator, cu);
    return EvaluatorRun<T>::evaluate(*_entries[k].pEvaluator, cu);
}

template <typename T> void EvaluatorSparseMatrix<T>::addIfThenElse(td::UINT4 row, Evaluator<T>* pEvaluator)
{
    TD_ASSERT(pEvaluator);
    TD_ASSERT(pEvaluator->getType() == Evaluator<T>::Type::IfThenElse);
    addConditional(row, pEvaluator);
}

template <typename T> void EvaluatorSparseMatrix<T>::addSwitch(td::UINT4 row, Evaluator<T>* pEvaluator)
{
    TD_ASSERT(pEvaluator);
    TD_ASSERT(pEvaluator->getType() == Evaluator<T>::Type::Switch);
    addConditional(row, pEvaluator);
}

template <typename T> void EvaluatorSparseMatrix<T>::addConditional(td::UINT4 row, Evaluator<T>* pEvaluator)
{
    std::vector<td::UINT4> cols;
    collectConditional(pEvaluator, cols);
    // Sorting and dropping repeats keeps each column once. Branches targeting 5, 2 and 2, 7 give
    // the union 2, 5, 7 and nColumns 3, which is also what _nNonZeros grows by.
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    Entry entry{pEvaluator, row, cConditional, static_cast<td::UINT4>(_unionColumns.size()),
                static_cast<td::UINT4>(cols.size())};
    for (td::UINT4 c : cols)
        _unionColumns.push(c);
    _entries.push_back(entry);
    _nNonZeros += entry.nColumns;
    ++_nConditional;
}

template <typename T> void EvaluatorSparseMatrix<T>::walk(sparse::IMatrixReceiver<T>& receiver, const T* values) const
{
    if (_entries.empty())
        return;
    TD_ASSERT(_pSolver);
    CU<T> cu(_pSolver);
    const T zero(0);
    // The next entry with an evaluator at the bounds.
    auto atBound = _atBounds.begin();
    for (std::size_t k = 0; k < _entries.size(); ++k)
    {
        const Entry& entry = _entries[k];
        const Evaluator<T>* e = entry.pEvaluator;
        const td::INT4 row = static_cast<td::INT4>(entry.row);
        // Entry values given are taken at the bounds already.
        if (entry.col != cConditional && values)
        {
            receiver.put(row, static_cast<td::INT4>(entry.col), values + k);
            continue;
        }
        // The cursor only moves forward, since entries are visited in order. Plain entries passed
        // over through values are caught up here later.
        while (atBound != _atBounds.end() && atBound->entry < k)
            ++atBound;
        const AtBound* pAtBound = atBound != _atBounds.end() && atBound->entry == k ? &*atBound : nullptr;
        if (entry.col != cConditional)
        {
            if (pAtBound && takesAtBound(cu, *pAtBound))
                e = pAtBound->pEvaluator;
            T v = EvaluatorRun<T>::evaluate(*e, cu);
            receiver.put(row, static_cast<td::INT4>(entry.col), &v);
            continue;
        }
        // Every cell of the union is first put as zero, then the chosen run's cells are put over
        // it. Cells of untaken branches therefore get zero and not a value from an earlier walk.
        for (td::UINT4 i = 0; i < entry.nColumns; ++i)
            receiver.put(row, static_cast<td::INT4>(_unionColumns[entry.firstColumn + i]), &zero);
        if (pAtBound)
        {
            td::UINT4 n = 0;
            bool atLimit = false;
            // With an at-bound evaluator, the run comes from chosenRun, from either the entry's
            // own record or the at-bound one. If no run is chosen, only the zeros are put.
            if (const Evaluator<T>* pRun = chosenRun(cu, *pAtBound, n, atLimit))
                EvaluatorRun<T>::putRun(cu, pRun, n, entry.row, receiver);
        }
        else if (e->getType() == Evaluator<T>::Type::Switch)
            EvaluatorRun<T>::applySwitch(*e, cu, entry.row, receiver);
        else
            EvaluatorRun<T>::applyIfThenElse(*e, cu, entry.row, receiver);
    }
}

template <typename T> void EvaluatorSparseMatrix<T>::evaluate(sparse::IMatrixReceiver<T>& receiver) const
{
    walk(receiver, nullptr);
}

template <typename T> void EvaluatorSparseMatrix<T>::put(const T* values, sparse::IMatrixReceiver<T>& receiver) const
{
    // values may be null only when there are no entries.
    TD_ASSERT(values || _entries.empty());
    walk(receiver, values);
}

template <typename T>
void EvaluatorSparseMatrix<T>::evaluateWithHooks(td::UINT4 rowOffset, sparse::IMatrixReceiver<T>& receiver,
                                                 const dense::Matrix<T>& residuals, sparse::ISolver<T>& solver) const
{
    // The receiver sees begin, then every put of the walk, then the finish call.
    receiver.begin();
    walk(receiver, nullptr);
    receiver.finishConstraints(rowOffset, residuals, solver);
}

template <typename T> void EvaluatorSparseMatrix<T>::evaluateWithHooks2(sparse::IMatrixReceiver<T>& receiver,
                                                                        const dense::DiagMatrix<double>& weights,
                                                                        const dense::Matrix<T>& residuals,
                                                                        sparse::ISolver<T>& solver) const
{
    receiver.begin();
    walk(receiver, nullptr);
    receiver.finishMeasurements(weights, residuals, solver);
}

template <typename T> bool EvaluatorSparseMatrix<T>::isConstant() const
{
    // Looks only at each entry's own record; an empty matrix counts as constant.
    for (const Entry& entry : _entries)
    {
        if (entry.pEvaluator->readsVariables())
            return false;
    }
    return true;
}

template <typename T> bool EvaluatorSparseMatrix<T>::variesAtBounds() const
{
    // With no at-bound evaluators the answer is false, without building a CU.
    if (_atBounds.empty())
        return false;
    TD_ASSERT(_pSolver);
    CU<T> cu(_pSolver);
    for (const AtBound& a : _atBounds)
    {
        // True as soon as one at-bound evaluator both reads variables and is taken at the current
        // values.
        if (a.pEvaluator->readsVariables() && takesAtBound(cu, a))
            return true;
    }
    return false;
}

// Only the double and complex instantiations are built, matching the extern declarations.
template class EvaluatorSparseMatrix<double>;
template class EvaluatorSparseMatrix<std::complex<double>>;
} // namespace sl
