// The stack machine: runs the code of one evaluator, a stream of operations with their
// operands in place, on 64 value cells over a solver's current values. Made for one pass
// of evaluations; nothing is allocated while it runs.
#pragma once

#include <complex>

#include <sc/ISignal.h>
#include <td/Types.h>

#include "Code.h"
#include "Evaluator.h"
#include "ISolverServices.h"
#include "SineCache.h"
#include "ValueTraits.h"

namespace sl
{
template <typename T> struct FnLimit;

template <typename T> class CU
{
    friend class EvaluatorRun<T>;

public:
    static constexpr int CU_STACK_SIZE = cStackCells;
    using Traits = ValueTraits<T>;

    // Evaluates over the given variable and parameter values; the solver gives the
    // statistics, limits, generators and parent model (it may be null when none is used).
    CU(T* pVariableValues, T* paramValues, ISolverServices<T>* pSolver);
    // Evaluates over the solver's own values.
    explicit CU(ISolverServices<T>* pSolver);

    T evaluate(const Evaluator<T>& e);
    // Runs code to its end over temporary cells (Store, Load) and result slots (Put);
    // returns the top cell, or zero when the code leaves none. With headOnly the run ends
    // once result 0 is put. The code may be joined (joinRuns, JoinedRuns.h).
    T run(const CodeUnit* pCode, T* pTemps, T* pResults, bool headOnly = false);

    ISolverServices<T>* getParentSolver() const { return _pParentSolver; }
    void setParentSolver(ISolverServices<T>* pParent);
    ISolverServices<T>* getSolver() const { return _pSolver; }
    sc::ISignal* getSignalReceiver() const { return _pSignal; }
    void setSignalReceiver(sc::ISignal* pSignal) { _pSignal = pSignal; }
    // Sines and cosines of shared parts through the cache (the caller's; null: none).
    void setSineCache(SineCache<T>* pSines) { _pSines = pSines; }

    T* getVariableValues() const { return _pVariableValues; }
    T* getParameterValues() const { return _paramValues; }
    T* getParentValues() const { return _pParentValues; }

    // Whether limit fnLimitID stands strictly between its bounds, where its value is its
    // argument's and its derivatives are the argument's (a NaN argument counts as between):
    // as the solver's walk stored it, or before the walk at these values (false, noted in
    // the list, when a bound is NaN).
    bool limitBetweenBounds(td::UINT4 fnLimitID);

private:
    T runCode(const Evaluator<T>& e);

    template <typename F> T statistic(T s, F&& read);
    T limit(T s);
    // Outside the solver's walk: the argument clamped to the bounds as they are now, or its
    // derivative there; NaN (noted in the list) when a bound is NaN.
    T limitNow(FnLimits<T>& limits, td::UINT4 fnLimitID, td::UINT4 derivPos);
    // The bounds of limit fnLimitID as they are now; false, noted in the list, when one is
    // NaN. The argument at these values, on cells of its own.
    bool boundsNow(FnLimits<T>& limits, td::UINT4 fnLimitID, double& lower, double& upper) const;
    T argumentNow(const FnLimit<T>& limit);
    // A machine over the same values and solvers, for a limit's argument or derivative.
    CU nested() const;
    void sinesOf(T x, T& s, T& c);
    T draw(T s);

    // The cells below the top; the top itself lives in a register while code runs.
    T _evalStack[CU_STACK_SIZE];
    T* _pVariableValues = nullptr;
    T* _paramValues = nullptr;
    T* _pParentValues = nullptr;
    ISolverServices<T>* _pParentSolver = nullptr;
    ISolverServices<T>* _pSolver = nullptr;
    sc::ISignal* _pSignal = nullptr;
    SineCache<T>* _pSines = nullptr;
};

extern template class CU<double>;
extern template class CU<std::complex<double>>;
} // namespace sl

namespace slDbl
{
using CU = sl::CU<double>;
}

namespace slCmplx
{
using CU = sl::CU<std::complex<double>>;
}
