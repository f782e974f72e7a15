// The transfer functions of a DAE model set going at a reset and at the start of a run's
// repetition: each function's first state solved from its output equation as values stand.
#pragma once

#include <complex>

#include <sc/ILog.h>

#include "ISolverServices.h"
#include "SolverStores.h"

namespace sl
{
// A view of the stores it sets and of the solver that evaluates them; it owns nothing.
template <typename T> class TFStarts
{
public:
    TFStarts(SolverStores<T>& stores, ISolverServices<T>& solver) : _s(stores), _solver(solver) {}

    // Each function's output equation (the input equation of a polynomial) made to hold with
    // the values of the output, the input and the other states as they stand: its first state
    // is solved from it, the others are kept. A function whose equation holds within eps is
    // left as it is (a reset at the current time changes no later step). Where the first
    // state has no weight in the equation, or its solution is not finite, the states stay
    // and the warning "@SC.TFOutputCannotBeMet" goes to pLog at the function's place.
    void solve(double eps, sc::ILog* pLog) const;

private:
    SolverStores<T>& _s;
    ISolverServices<T>& _solver;
};

extern template class TFStarts<double>;
extern template class TFStarts<std::complex<double>>;
} // namespace sl

namespace slDbl
{
using TFStarts = sl::TFStarts<double>;
}

namespace slCmplx
{
using TFStarts = sl::TFStarts<std::complex<double>>;
}
