// Independence of a sparse matrix's rows in their order, by elimination with partial
// pivoting within each row.
#include "DependentRows.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

#include <td/Assert.h>

namespace sl
{
template <typename T> void DependentRows<T>::shape(td::UINT4 rows, td::UINT4 cols)
{
    _rows = rows;
    _cols = cols;
    _cells.clear();
}

template <typename T> void DependentRows<T>::put(td::INT4 row, td::INT4 col, const T* value)
{
    TD_ASSERT(row >= 0 && static_cast<td::UINT4>(row) < _rows && col >= 0 && static_cast<td::UINT4>(col) < _cols);
    _cells.push_back(Cell{static_cast<td::UINT4>(row), static_cast<td::UINT4>(col), *value});
}

template <typename T> void DependentRows<T>::finishMeasurements(const dense::DiagMatrix<double>&,
                                                                const dense::Matrix<T>&, sparse::ISolver<T>&)
{
    TD_ASSERT(!"rows to check have no measurements to finish");
}

template <typename T> void DependentRows<T>::finishConstraints(td::UINT4, const dense::Matrix<T>&, sparse::ISolver<T>&)
{
    TD_ASSERT(!"rows to check have no constraints to finish");
}

template <typename T> td::INT4 DependentRows<T>::firstDependent()
{
    // Values that are not numbers say nothing of the rank: the factorisation refuses them.
    for (const Cell& c : _cells)
    {
        if (!std::isfinite(std::abs(c.value)))
            return -1;
    }
    // The cells by row, in the order put within a row.
    _rowStart.assign(_rows + 1, 0);
    for (const Cell& c : _cells)
        ++_rowStart[c.row + 1];
    for (td::UINT4 r = 0; r < _rows; ++r)
        _rowStart[r + 1] += _rowStart[r];
    _byRow.resize(_cells.size());
    std::vector<td::UINT4> next(_rowStart.begin(), _rowStart.end() - 1);
    for (const Cell& c : _cells)
        _byRow[next[c.row]++] = c;

    _pivotColumn.clear();
    _pivotValue.clear();
    _keptStart.assign(1, 0);
    _keptCols.clear();
    _keptValues.clear();
    _pivotRowOf.assign(_cols, -1);
    _work.assign(_cols, T(0));
    _touched.assign(_cols, 0);
    _queued.assign(_rows, 0);
    _touchedCols.clear();
    for (td::UINT4 r = 0; r < _rows; ++r)
    {
        if (!reduce(r))
            return static_cast<td::INT4>(r);
        keep();
    }
    return -1;
}

template <typename T> bool DependentRows<T>::reduce(td::UINT4 r)
{
    for (td::UINT4 c : _touchedCols)
    {
        _touched[c] = 0;
        _work[c] = T(0);
    }
    _touchedCols.clear();
    // The kept rows to subtract, the earliest first: subtracting one may bring in the pivot
    // columns of rows kept after it, never of rows before it.
    std::priority_queue<td::UINT4, std::vector<td::UINT4>, std::greater<>> pending;
    auto touch = [&](td::UINT4 c) {
        if (_touched[c])
            return;
        _touched[c] = 1;
        _touchedCols.push_back(c);
        const td::INT4 p = _pivotRowOf[c];
        if (p >= 0 && !_queued[static_cast<td::UINT4>(p)])
        {
            _queued[static_cast<td::UINT4>(p)] = 1;
            pending.push(static_cast<td::UINT4>(p));
        }
    };
    double largest = 0.0;
    for (td::UINT4 k = _rowStart[r]; k < _rowStart[r + 1]; ++k)
    {
        const Cell& cell = _byRow[k];
        touch(cell.col);
        // A later put on a cell replaces the value, as in every receiver.
        _work[cell.col] = cell.value;
    }
    for (td::UINT4 c : _touchedCols)
        largest = std::max(largest, std::abs(_work[c]));
    while (!pending.empty())
    {
        const td::UINT4 p = pending.top();
        pending.pop();
        _queued[p] = 0;
        const td::UINT4 pivot = _pivotColumn[p];
        const T factor = _work[pivot] / _pivotValue[p];
        if (factor == T(0))
            continue;
        for (td::UINT4 k = _keptStart[p]; k < _keptStart[p + 1]; ++k)
        {
            touch(_keptCols[k]);
            _work[_keptCols[k]] -= factor * _keptValues[k];
        }
        _work[pivot] = T(0);
    }
    double rest = 0.0;
    for (td::UINT4 c : _touchedCols)
    {
        if (_pivotRowOf[c] < 0)
            rest = std::max(rest, std::abs(_work[c]));
    }
    // A row without a cell (or only zeros) adds nothing either.
    return largest > 0.0 && rest > cDependence * largest;
}

template <typename T> void DependentRows<T>::keep()
{
    td::UINT4 pivot = 0;
    double size = -1.0;
    for (td::UINT4 c : _touchedCols)
    {
        if (_pivotRowOf[c] >= 0)
            continue;
        const double s = std::abs(_work[c]);
        if (s > size || (s == size && c < pivot))
        {
            size = s;
            pivot = c;
        }
    }
    const auto index = static_cast<td::INT4>(_pivotColumn.size());
    _pivotColumn.push_back(pivot);
    _pivotValue.push_back(_work[pivot]);
    for (td::UINT4 c : _touchedCols)
    {
        if (_pivotRowOf[c] >= 0 || _work[c] == T(0))
            continue;
        _keptCols.push_back(c);
        _keptValues.push_back(_work[c]);
    }
    _keptStart.push_back(static_cast<td::UINT4>(_keptCols.size()));
    _pivotRowOf[pivot] = index;
}

template class DependentRows<double>;
template class DependentRows<std::complex<double>>;
} // namespace sl
