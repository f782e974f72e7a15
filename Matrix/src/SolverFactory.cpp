// The factory of the library's sparse solvers: every sparse solver a caller holds is made
// here, as the sparse LU over KLU for each value type.
#include <sparse/ISolver.h>

#include "KluSolver.h"

namespace sparse
{
// The solver type is accepted and not acted upon (sparse/Types.h).
template <typename T> ISolver<T>* createSolver(td::INT4 n, td::INT4 nonZeroEstimate, Symmetry symmetry, SolverType,
                                               Pivoting pivoting, Ordering ordering)
{
    return new KluSolver<T>(n, nonZeroEstimate, symmetry, pivoting, ordering);
}

template ISolver<double>* createSolver<double>(td::INT4, td::INT4, Symmetry, SolverType, Pivoting, Ordering);
template ISolver<std::complex<double>>* createSolver<std::complex<double>>(td::INT4, td::INT4, Symmetry, SolverType,
                                                                           Pivoting, Ordering);
} // namespace sparse
