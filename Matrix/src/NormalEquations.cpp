/*
 * Forms the weighted normal equations A*WA x = A*W r from an Assembler holding A. plan works from
 * A's pattern alone: it builds a by-row view of A, the compressed-column pattern of A*WA, and the
 * target slot of each product term. evaluate accumulates the values and right-hand side, reading
 * those slots in the order plan wrote them, and putInto hands the result to a solver. plan must
 * run before evaluate, and again after A's pattern changes, since the slots refer to that pattern.
 */
#include "NormalEquations.h"

#include <algorithm>

#include <td/Assert.h>

#include "Conj.h"

namespace sparse
{
template <typename T> void NormalEquations<T>::plan(const Assembler<T>& a)
{
    const std::size_t nRows = static_cast<std::size_t>(a.rows());
    const std::size_t nCols = static_cast<std::size_t>(a.cols());
    const td::INT4* colStart = a.colStart();
    const td::INT4* rowIndex = a.rowIndex();

    // The cells by row, columns ascending within a row.
    _rowStart.assign(nRows + 1, 0);
    // Counts cells per row one place ahead, then a running sum gives the starts: counts 2, 1, 3
    // give starts 0, 2, 3, 6.
    for (td::INT4 s = 0; s < a.nonZeros(); ++s)
        ++_rowStart[static_cast<std::size_t>(rowIndex[s]) + 1];
    for (std::size_t i = 0; i < nRows; ++i)
        _rowStart[i + 1] += _rowStart[i];
    _rowCells.resize(static_cast<std::size_t>(a.nonZeros()));
    std::vector<td::INT4> next(_rowStart.begin(), _rowStart.end() - 1);
    // Walking the columns in ascending order is what leaves each row's cells sorted by column.
    for (std::size_t c = 0; c < nCols; ++c)
    {
        for (td::INT4 s = colStart[c]; s < colStart[c + 1]; ++s)
            _rowCells[static_cast<std::size_t>(next[static_cast<std::size_t>(rowIndex[s])]++)] =
                RowCell{static_cast<td::INT4>(c), s};
    }

    // Column q of A*WA has a cell in row p for every row of A holding cells in p and q.
    _colStart.assign(nCols + 1, 0);
    _rowIndex.clear();
    // mark[p] holds the last column that took row p, so it needs no reset between columns; -1
    // matches no column.
    std::vector<td::INT4> mark(nCols, -1);
    for (std::size_t q = 0; q < nCols; ++q)
    {
        const std::size_t first = _rowIndex.size();
        for (td::INT4 s = colStart[q]; s < colStart[q + 1]; ++s)
        {
            const std::size_t i = static_cast<std::size_t>(rowIndex[s]);
            for (td::INT4 k = _rowStart[i]; k < _rowStart[i + 1]; ++k)
            {
                const td::INT4 p = _rowCells[static_cast<std::size_t>(k)].col;
                if (mark[static_cast<std::size_t>(p)] == static_cast<td::INT4>(q))
                    continue;
                mark[static_cast<std::size_t>(p)] = static_cast<td::INT4>(q);
                _rowIndex.push_back(p);
            }
        }
        // Sorted so the column's rows ascend as compressed columns require, and so lower_bound
        // below can find them.
        std::sort(_rowIndex.begin() + static_cast<std::ptrdiff_t>(first), _rowIndex.end());
        _colStart[q + 1] = static_cast<td::INT4>(_rowIndex.size());
    }
    _values.assign(_rowIndex.size(), T(0));
    _rhs.assign(nCols, T(0));
    // The new pattern has reached no solver yet, so the next putInto puts every cell.
    _put = false;

    _termSlot.clear();
    // For each row of A, one slot per ordered pair of its cells, in the nested order evaluate
    // walks: a row of 3 cells adds 9 entries. Every pair is in the pattern, because the loop above
    // gave column q a row for each column sharing a row of A with it.
    for (std::size_t i = 0; i < nRows; ++i)
    {
        for (td::INT4 kp = _rowStart[i]; kp < _rowStart[i + 1]; ++kp)
        {
            const td::INT4 p = _rowCells[static_cast<std::size_t>(kp)].col;
            for (td::INT4 kq = _rowStart[i]; kq < _rowStart[i + 1]; ++kq)
            {
                const std::size_t q = static_cast<std::size_t>(_rowCells[static_cast<std::size_t>(kq)].col);
                const auto first = _rowIndex.begin() + _colStart[q];
                const auto last = _rowIndex.begin() + _colStart[q + 1];
                const auto it = std::lower_bound(first, last, p);
                TD_ASSERT(it != last && *it == p);
                _termSlot.push_back(static_cast<td::INT4>(it - _rowIndex.begin()));
            }
        }
    }
}

template <typename T> void NormalEquations<T>::evaluate(const Assembler<T>& a, const double* w, const T* r)
{
    std::fill(_values.begin(), _values.end(), T(0));
    std::fill(_rhs.begin(), _rhs.end(), T(0));
    const T* values = a.values();
    const td::INT4* termSlot = _termSlot.data();
    const std::size_t nRows = _rowStart.size() - 1;
    for (std::size_t i = 0; i < nRows; ++i)
    {
        const RowCell* first = _rowCells.data() + _rowStart[i];
        const RowCell* last = _rowCells.data() + _rowStart[i + 1];
        for (const RowCell* p = first; p != last; ++p)
        {
            // left is conjOf(a_ip) times w_i; it adds to the right-hand side of p and, times each
            // a_iq of the row, to the slot plan listed next.
            const T left = conjOf(values[p->slot]) * w[i];
            _rhs[static_cast<std::size_t>(p->col)] += left * r[i];
            for (const RowCell* q = first; q != last; ++q)
                _values[static_cast<std::size_t>(*termSlot++)] += left * values[q->slot];
        }
    }
}

template <typename T> void NormalEquations<T>::putInto(ISolver<T>& solver)
{
    const td::INT4 nCols = static_cast<td::INT4>(_rhs.size());
    // After the first put, refillFirst can write every value in the order of the earlier puts,
    // which is the order of _values. If it refuses, the cells are put one by one. The right-hand
    // side is put either way.
    const bool refilled = _put && solver.refillFirst(_values.data(), static_cast<td::INT4>(_values.size()));
    for (td::INT4 q = 0; q < nCols; ++q)
    {
        for (td::INT4 s = _colStart[static_cast<std::size_t>(q)];
             !refilled && s < _colStart[static_cast<std::size_t>(q) + 1]; ++s)
            solver.put(_rowIndex[static_cast<std::size_t>(s)], q, &_values[static_cast<std::size_t>(s)]);
        solver.putRHS(q, _rhs[static_cast<std::size_t>(q)]);
    }
    _put = true;
}

template class NormalEquations<double>;
template class NormalEquations<std::complex<double>>;
} // namespace sparse
