// The evaluation of a list of equations with their Jacobian entries: by the equations' rows
// where they serve (residuals and entries in one walk), else equation by equation.
#pragma once

#include <complex>

#include <cnt/SafeFullVector.h>
#include <matrix/IMatrixReceiver.h>
#include <sparse/IMatrix.h>
#include <td/Types.h>

#include "EquationRows.h"
#include "EvaluatorSparseMatrix.h"
#include "EvaluatorVect.h"
#include "LinearSystem.h"

namespace sl
{
// Owns the entries' values of its last walk; views the solver's list, Jacobian and rows,
// which the solver's stores own and the build fills. A walk of the rows gives bit for bit
// what the walks of the equations and of the Jacobian give.
template <typename T> class RowEvaluation
{
public:
    RowEvaluation(const EvaluatorVect<T>& equations, const EvaluatorSparseMatrix<T>& jacobian,
                  const EquationRows<T>& rows)
        : _equations(equations), _jacobian(jacobian), _rows(rows)
    {
    }

    // After a build: room for the entries' values where the rows serve, whose first walk
    // (its residuals into out, dropped) groups them into their batches, with the model and
    // not in the first solve.
    void prepare(T* out);
    // Whether the rows serve the coming evaluations (they cover the equations and the
    // Jacobian, draw no random numbers); no entry is fresh.
    void decide();
    // The residuals -F(x) into out and their norm; where the rows serve and the entries are
    // wanted, the entries' values at the same point come with them.
    double evaluate(T* out, bool withEntries);
    // The Jacobian at the current values into receiver: the rows' values when they are
    // fresh, else entry by entry; either way they are stale afterwards.
    void fill(sparse::IMatrixReceiver<T>& receiver);
    // Fresh entries' values straight into the system's places of its last fill (no
    // conditional entry); false leaves the fill to fill().
    bool refill(LinearSystem<T>& system);
    // The Jacobian at the current values into a sparse matrix, opened afresh: fresh values
    // straight into its places of the last fill where they serve, else as fill() puts them.
    void fillMatrix(sparse::IMatrix<T>& matrix);
    // Something may have changed values since the evaluation: the next Jacobian is
    // evaluated afresh.
    void stale() { _fresh = false; }

private:
    // Fresh values of a plain Jacobian straight into the places of target's last fill (a
    // system or a sparse matrix); false, with the values still fresh, where it cannot take them.
    template <typename Target> bool refillInto(Target& target);

    const EvaluatorVect<T>& _equations;
    const EvaluatorSparseMatrix<T>& _jacobian;
    const EquationRows<T>& _rows;
    // The entries' values of the last rows' walk, one per entry.
    cnt::SafeFullVector<T> _values;
    bool _useRows = false;
    // _values hold the Jacobian at the current values.
    bool _fresh = false;
};

extern template class RowEvaluation<double>;
extern template class RowEvaluation<std::complex<double>>;
} // namespace sl
