// Saving and putting back the state of a time step.
#include "StepSnapshot.h"

#include <algorithm>
#include <cstring>

namespace sl
{
namespace
{
// Sums the derivative evaluators over every limit, which sizes the derivative buffer so that save
// writes each value once, limit after limit.
template <typename T> std::size_t countDerivatives(const FnLimits<T>& limits)
{
    std::size_t n = 0;
    for (td::UINT4 id = 1; id <= limits.size(); ++id)
        n += limits[id]._derivEvaluators.size();
    return n;
}
} // namespace

template <typename T> void StepSnapshot<T>::save(const SolverStores<T>& s, bool withStatus)
{
    // Variables and parameters lead the value array, so with nVars 3 and nParams 2 only the first
    // 5 values are kept; withStatus keeps the whole array.
    const std::size_t n = withStatus ? s.values.size() : std::size_t(s.nVars) + s.nParams;
    _values.reserve(n);
    if (n > 0)
        std::copy_n(s.values.data(), n, &_values[0]);
    const FnLimits<T>& limits = s.fnLimits;
    if (limits.size() == 0)
        return;
    // Four doubles per limit, in the order that restore reads them back.
    _limits.reserve(std::size_t(limits.size()) * cLimitFields);
    _derivatives.reserve(countDerivatives(limits));
    std::size_t k = 0, d = 0;
    for (td::UINT4 id = 1; id <= limits.size(); ++id)
    {
        const FnLimit<T>& limit = limits[id];
        _limits[k++] = limit._currentValue;
        _limits[k++] = limit._lowerBound;
        _limits[k++] = limit._upperBound;
        _limits[k++] = limit._currentImag;
        for (std::size_t j = 0; j < limit._derivEvaluators.size(); ++j)
            _derivatives[d++] = limit._derivEvaluators[j].value;
    }
}

template <typename T> void StepSnapshot<T>::restore(SolverStores<T>& s) const
{
    // Copies only as many values as both hold, so a save with status also puts back the
    // solver-status symbols.
    const std::size_t n = std::min(_values.size(), s.values.size());
    if (n > 0)
        std::copy_n(&_values[0], n, s.values.data());
    FnLimits<T>& limits = s.fnLimits;
    // A different limit count leaves the limits as they stand; the values above are already back.
    if (_limits.size() != std::size_t(limits.size()) * cLimitFields)
        return;
    std::size_t k = 0, d = 0;
    for (td::UINT4 id = 1; id <= limits.size(); ++id)
    {
        FnLimit<T>& limit = limits[id];
        limit._currentValue = _limits[k++];
        limit._lowerBound = _limits[k++];
        limit._upperBound = _limits[k++];
        limit._currentImag = _limits[k++];
        // The bound on d keeps the reads inside the saved derivatives when a limit now has more
        // evaluators.
        for (std::size_t j = 0; j < limit._derivEvaluators.size() && d < _derivatives.size(); ++j)
            limit._derivEvaluators[j].value = _derivatives[d++];
    }
}

template <typename T> bool StepSnapshot<T>::holds(const SolverStores<T>& s) const
{
    const std::size_t n = std::size_t(s.nVars) + s.nParams;
    // A byte comparison, so a NaN matches the same NaN bits, while -0.0 and 0.0 differ.
    return n <= _values.size() && n <= s.values.size() &&
           (n == 0 || std::memcmp(&_values[0], s.values.data(), n * sizeof(T)) == 0);
}

template class StepSnapshot<double>;
template class StepSnapshot<std::complex<double>>;
} // namespace sl
