// Limit functions of a solver: each `lim` call of a model is one record, found by its
// 1-based fnLimitID. While the solver's walk of a solve or step holds them, it keeps the
// current values of the function and of its derivatives, which the stack machine reads;
// before it, the stack machine clamps the argument where `lim` is evaluated.
#pragma once

#include <complex>
#include <cstring>

#include <cnt/PushBackVector.h>
#include <td/Assert.h>
#include <td/Types.h>

#include "ValueTraits.h"

namespace sl
{
template <typename T> class Evaluator;
template <typename T> struct ETNode;

// Where a value stands against a limit's bounds: at or below the lower one, strictly
// between them (NaN counts here), at or above the upper one.
enum class LimitRegion : td::BYTE
{
    Lower,
    Inside,
    Upper
};

inline LimitRegion limitRegion(double v, double lower, double upper)
{
    return v <= lower ? LimitRegion::Lower : (v >= upper ? LimitRegion::Upper : LimitRegion::Inside);
}

// The region state of a limit's move at a walk: its old region, then its new one (L lower,
// I inside, H upper).
enum class RegionState : td::BYTE
{
    LL = 0,
    II = 1,
    HH = 2,
    LI = 3,
    HI = 4,
    IL = 5,
    IH = 6,
    HL = 7,
    LH = 8
};

// The region state of a move from oldRegion to newRegion.
inline RegionState regionState(LimitRegion oldRegion, LimitRegion newRegion)
{
    using S = RegionState;
    static constexpr S s_states[3][3] = {{S::LL, S::LI, S::LH}, {S::IL, S::II, S::IH}, {S::HL, S::HI, S::HH}};
    return s_states[static_cast<int>(oldRegion)][static_cast<int>(newRegion)];
}

// Whether a limit in region state s moved to or from a bound: the one rule by which the
// Newton iterations (of a static solve and of a DAE step) tell that the equations reading it
// may have changed their Jacobian.
constexpr bool movedToOrFromBound(RegionState s)
{
    return s != RegionState::LL && s != RegionState::II && s != RegionState::HH;
}

// Of two region states, one that moved to or from a bound where either did.
constexpr RegionState eitherMove(RegionState a, RegionState b) { return movedToOrFromBound(a) ? a : b; }

template <typename T> struct FnLimit
{
    struct Derivative
    {
        Evaluator<T>* pEvaluator = nullptr;
        T value = T(0);
        td::UINT4 varIndex = 0;
    };

    // Bounds and value are real numbers in both builds.
    double _currentValue = 0;
    double _lowerBound = 0;
    double _upperBound = 0;
    // The imaginary part of a complex limited value (0 at and beyond a bound; always 0 in
    // the real build): between the bounds the value is the argument's, both parts.
    double _currentImag = 0;
    Evaluator<T>* _pFnEvaluator = nullptr;
    cnt::PushBackVector<Derivative> _derivEvaluators;
    // The argument's tree while the build's pools hold it: a DAE expansion copies it with
    // the states of a stage or of the previous step into a limit of its own.
    ETNode<T>* _pArgument = nullptr;
    // Parameter position of a bound given as a parameter; -1 for a literal bound.
    td::UINT4 _lowerParamIndex = static_cast<td::UINT4>(-1);
    td::UINT4 _upperParamIndex = static_cast<td::UINT4>(-1);
    // Where the call stands: the line and the columns of its bounds in the model text (0:
    // none) and the section of the error log it was compiled in.
    td::UINT4 _line = 0;
    td::UINT2 _lowerColumn = 0;
    td::UINT2 _upperColumn = 0;
    td::BYTE _section = 0;
    // The region state of the walk's last move, or a move of a limit its argument read.
    RegionState _regionState = RegionState::II;

    // A bound as it stands over the parameter values params (nParams of them): a parameter
    // bound is read from its parameter, a literal one is the record's.
    double lowerBoundOver(const T* params, td::UINT4 nParams) const
    {
        return _lowerParamIndex < nParams ? realPart(params[_lowerParamIndex]) : _lowerBound;
    }
    double upperBoundOver(const T* params, td::UINT4 nParams) const
    {
        return _upperParamIndex < nParams ? realPart(params[_upperParamIndex]) : _upperBound;
    }
    // The value v clamped to the bounds: at or below the lower bound the lower one, else at
    // or above the upper bound the upper one; NaN stays.
    static double clamp(double v, double lower, double upper) { return v <= lower ? lower : (v >= upper ? upper : v); }
    // The limited value of the argument a: between the bounds a itself, a complex one with
    // its imaginary part; at or beyond a bound (compared on the real part) that bound. The
    // clamp of a real value; NaN stays.
    static T limited(const T& a, double lower, double upper)
    {
        const double v = realPart(a);
        if constexpr (ValueTraits<T>::isComplex)
            return v <= lower ? T(lower) : (v >= upper ? T(upper) : a);
        else
            return clamp(v, lower, upper);
    }
    // The limited value the walk stored, and storing it.
    T value() const
    {
        if constexpr (ValueTraits<T>::isComplex)
            return T(_currentValue, _currentImag);
        else
            return _currentValue;
    }
    void setValue(const T& v)
    {
        _currentValue = realPart(v);
        if constexpr (ValueTraits<T>::isComplex)
            _currentImag = v.imag();
    }
    // Whether the limited value is constant at the clamped value v: at or beyond a bound.
    // A NaN is not, so that the walk, the stack machine and a limit before the walk all give
    // it the argument's derivative at the current values.
    static bool isConstantAt(double v, double lower, double upper) { return lower >= v || v >= upper; }
};

template <typename T> class FnLimits
{
public:
    // Appends a fresh record; returns its fnLimitID.
    td::UINT4 add()
    {
        _limits.emplace() = FnLimit<T>();
        return static_cast<td::UINT4>(_limits.size());
    }

    FnLimit<T>& operator[](td::UINT4 fnLimitID) { return at(_limits, fnLimitID); }
    const FnLimit<T>& operator[](td::UINT4 fnLimitID) const { return at(_limits, fnLimitID); }

    // Appends a derivative to limit fnLimitID; returns its 1-based position.
    td::UINT4 addDerivative(td::UINT4 fnLimitID, Evaluator<T>* pEvaluator, td::UINT4 varIndex)
    {
        auto& derivs = (*this)[fnLimitID]._derivEvaluators;
        derivs.push(typename FnLimit<T>::Derivative{pEvaluator, T(0), varIndex});
        return static_cast<td::UINT4>(derivs.size());
    }

    td::UINT4 size() const { return static_cast<td::UINT4>(_limits.size()); }
    void clear()
    {
        _limits.reserve(0);
        restart();
    }

    // A solve or a time step begins: its walk has not stored the values yet, and no bound
    // that is not a number has been read.
    void restart()
    {
        _walked = false;
        _nanBound = 0;
    }
    // The solver's walk stores the values: from now on to the end of the solve or step,
    // `lim` gives what the walk stored.
    void beginWalk() { _walked = true; }
    bool isWalked() const { return _walked; }
    // A bound of limit fnLimitID was read as NaN; the first one is kept.
    void noteNaNBound(td::UINT4 fnLimitID)
    {
        if (_nanBound == 0)
            _nanBound = fnLimitID;
    }
    // The first limit whose bound was read as NaN since the last call or restart (0: none).
    td::UINT4 takeNaNBound()
    {
        const td::UINT4 id = _nanBound;
        _nanBound = 0;
        return id;
    }
    // The stack machine reads what the walk stored: the region state of the limits read
    // since beginReads, a move where any of them moved to or from a bound (a stay with none).
    void beginReads() { _readState = RegionState::LL; }
    void noteRead(td::UINT4 fnLimitID) { _readState = eitherMove(_readState, (*this)[fnLimitID]._regionState); }
    RegionState readState() const { return _readState; }

private:
    template <typename V> static auto& at(V& limits, td::UINT4 fnLimitID)
    {
        std::size_t pos = static_cast<std::size_t>(fnLimitID) - 1;
        std::size_t sz = limits.size();
        TD_ASSERT(pos < sz);
        return limits[pos];
    }

    cnt::PushBackVector<FnLimit<T>> _limits;
    bool _walked = false;
    td::UINT4 _nanBound = 0;
    RegionState _readState = RegionState::LL;
};

// The operand word of `lim`: low 32 bits the fnLimitID, high 32 bits the 1-based position
// of a derivative (0: the function value itself). It travels as the bits of a constant.
inline double packLimitWord(td::UINT4 fnLimitID, td::UINT4 derivativePos)
{
    td::LUINT8 word = (static_cast<td::LUINT8>(derivativePos) << 32) | fnLimitID;
    double bits;
    std::memcpy(&bits, &word, sizeof(bits));
    return bits;
}

inline td::LUINT8 unpackLimitWord(double bits)
{
    td::LUINT8 word;
    std::memcpy(&word, &bits, sizeof(word));
    return word;
}
} // namespace sl

namespace slDbl
{
using FnLimit = sl::FnLimit<double>;
using FnLimits = sl::FnLimits<double>;
} // namespace slDbl

namespace slCmplx
{
using FnLimit = sl::FnLimit<std::complex<double>>;
using FnLimits = sl::FnLimits<std::complex<double>>;
} // namespace slCmplx
