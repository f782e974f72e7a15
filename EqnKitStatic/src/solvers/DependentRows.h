// Whether the rows of a sparse matrix (a model's equality constraints) are independent, in
// their order: the first row that is a combination of the rows before it, by elimination.
#pragma once

#include <complex>
#include <vector>

#include <matrix/IMatrixReceiver.h>
#include <td/Types.h>

namespace sl
{
// Takes the cells of one walk of a matrix (as a receiver, after begin) and eliminates its
// rows in order: each row is reduced by the rows kept before it and is kept with its
// largest cell as pivot, unless what remains of it is below cDependence times its own
// largest cell: then it is a combination of the rows before it (the same row written twice,
// a sum of others, a row without a cell). Partial pivoting within the row keeps the
// elimination stable. Owns its work arrays, kept from one check to the next.
template <typename T> class DependentRows final : public sparse::IMatrixReceiver<T>
{
public:
    // What remains of a dependent row, relative to its largest cell, lies far below this:
    // rounding leaves some 1e-15; independent constraints stand well above.
    static constexpr double cDependence = 1e-10;

    // The matrix's shape; begin then opens its walk.
    void shape(td::UINT4 rows, td::UINT4 cols);

    void put(td::INT4 row, td::INT4 col, const T* value) override;
    void begin() override { _cells.clear(); }
    // A matrix of rows alone has nothing to finish: an assertion.
    void finishMeasurements(const dense::DiagMatrix<double>&, const dense::Matrix<T>&, sparse::ISolver<T>&) override;
    void finishConstraints(td::UINT4, const dense::Matrix<T>&, sparse::ISolver<T>&) override;

    // The first row of the cells put that the rows before it give; -1 when each row adds
    // to the rank, or when a cell is not a finite number.
    td::INT4 firstDependent();

private:
    struct Cell
    {
        td::UINT4 row;
        td::UINT4 col;
        T value;
    };

    // Row r of the cells, reduced by the rows kept, into _work; false when it is dependent.
    bool reduce(td::UINT4 r);
    // The reduced row in _work kept, its largest cell the pivot.
    void keep();

    td::UINT4 _rows = 0;
    td::UINT4 _cols = 0;
    std::vector<Cell> _cells;
    // The cells by row.
    std::vector<td::UINT4> _rowStart;
    std::vector<Cell> _byRow;
    // The rows kept: pivot column and value, and their cells (pivot included).
    std::vector<td::UINT4> _pivotColumn;
    std::vector<T> _pivotValue;
    std::vector<td::UINT4> _keptStart;
    std::vector<td::UINT4> _keptCols;
    std::vector<T> _keptValues;
    // Per column: the kept row whose pivot it is, or -1.
    std::vector<td::INT4> _pivotRowOf;
    // The row being reduced, dense, with the columns it touches.
    std::vector<T> _work;
    std::vector<char> _touched;
    std::vector<td::UINT4> _touchedCols;
    std::vector<char> _queued;
};

extern template class DependentRows<double>;
extern template class DependentRows<std::complex<double>>;
} // namespace sl
