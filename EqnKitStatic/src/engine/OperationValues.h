// The values of the stack machine's operations that take more than an expression: an index
// operand, the sign, rounding to digits, a grid's nearest point, and those the builds differ in.
#pragma once

#include <cmath>
#include <limits>

#include <td/Types.h>

#include "ValueTraits.h"

// For the stack machine's loop (CU.cpp) alone.
namespace sl::opValues
{
// Index operand of a statistics or generator operation; -1 for NaN and negatives,
// so the caller's assertion fires instead of an undefined conversion.
inline td::INT4 toIndex(double v)
{
    if (!(v >= 0.0))
        return -1;
    if (v >= static_cast<double>(std::numeric_limits<td::INT4>::max()))
        return std::numeric_limits<td::INT4>::max();
    return static_cast<td::INT4>(v);
}

inline double signOf(double v) { return v < 0.0 ? -1.0 : (v > 0.0 ? 1.0 : 0.0); }

// round(v * 10^n) / 10^n, halves away from zero; n is the truncated digit count,
// clamped to [-308, 308]; a non-finite count gives NaN. A value too large to scale has
// no digits at that place and stays as it is.
inline double roundTo(double v, double digits)
{
    if (!std::isfinite(digits))
        return std::numeric_limits<double>::quiet_NaN();
    double n = std::trunc(digits);
    n = n < -308.0 ? -308.0 : (n > 308.0 ? 308.0 : n);
    double p = std::pow(10.0, n);
    double scaled = v * p;
    if (!std::isfinite(scaled))
        return v;
    return std::round(scaled) / p;
}

// The nearest point of the grid o + k q to x, halves away from o; a negative step
// spans the same grid.
inline double discretize(double x, double o, double q)
{
    if (q == 0.0 || !std::isfinite(x) || !std::isfinite(o) || !std::isfinite(q))
        return std::numeric_limits<double>::quiet_NaN();
    q = std::fabs(q);
    double k = x >= o ? std::trunc((x - o) / q + 0.5) : -std::trunc((o - x) / q + 0.5);
    return k * q + o;
}

// Values of the operations that differ between the builds.
template <typename T> T truth(bool b) { return b ? T(1) : T(0); }

template <typename T> T orOf(const T& t, const T& s)
{
    if constexpr (ValueTraits<T>::isComplex)
        return truth<T>(!(t.real() == 0.0 && s.real() == 0.0));
    else
        return truth<T>(!(t == 0.0 && s == 0.0));
}

template <typename T> T andOf(const T& t, const T& s)
{
    if constexpr (ValueTraits<T>::isComplex)
        return truth<T>(t.real() != 0.0 && s.real() != 0.0);
    else
        return truth<T>(t != 0.0 && s != 0.0);
}

template <typename T> T absOf(const T& s)
{
    if constexpr (ValueTraits<T>::isComplex)
        return T(std::hypot(s.real(), s.imag()), 0.0);
    else
        return std::fabs(s);
}

template <typename T> T log10Of(const T& s)
{
    if constexpr (ValueTraits<T>::isComplex)
        return std::log(s) * 0.4342944819032518;
    else
        return std::log10(s);
}

template <typename T> T roundOf(const T& t, const T& s)
{
    double digits = realPart(s);
    if constexpr (ValueTraits<T>::isComplex)
        return T(roundTo(t.real(), digits), roundTo(t.imag(), digits));
    else
        return roundTo(t, digits);
}
} // namespace sl::opValues
