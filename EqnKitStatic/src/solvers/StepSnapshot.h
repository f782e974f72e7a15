// What a time step (or a reset) may change and a failed step (or a reset that answers false)
// puts back: the values of the variables and parameters (history and stage variables among
// them; for a reset the solver-status symbols too) and the limit functions' state.
#pragma once

#include <complex>

#include <cnt/SafeFullVector.h>

#include "SolverStores.h"

namespace sl
{
// Keeps its own copies; the buffers are made once and reused while the sizes stay.
template <typename T> class StepSnapshot
{
public:
    // Copies the values of the variables and parameters (withStatus: every value of the
    // stores, the solver-status symbols' too) and the state of every limit.
    void save(const SolverStores<T>& s, bool withStatus = false);
    // Puts back what the last save kept (the stores must be of the same build).
    void restore(SolverStores<T>& s) const;
    // Whether every variable and parameter holds the value the last save kept, bit for bit.
    bool holds(const SolverStores<T>& s) const;

private:
    static constexpr td::UINT4 cLimitFields = 4;

    cnt::SafeFullVector<T> _values;
    // Per limit: its current value, its bounds and the imaginary part of its value.
    cnt::SafeFullVector<double> _limits;
    // The values of the limits' derivatives, limit after limit.
    cnt::SafeFullVector<T> _derivatives;
};

extern template class StepSnapshot<double>;
extern template class StepSnapshot<std::complex<double>>;
} // namespace sl

namespace slDbl
{
using StepSnapshot = sl::StepSnapshot<double>;
}

namespace slCmplx
{
using StepSnapshot = sl::StepSnapshot<std::complex<double>>;
}
