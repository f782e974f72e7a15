/*
 * Runs a list of compiled evaluators against one solver's values and writes one result per
 * evaluator into a caller's array, optionally scaled. execute binds the solver on its first call;
 * evaluate relies on that binding. evaluateScaledMaxAbs also reports the largest magnitude of the
 * results.
 */
#include "EvaluatorVect.h"

#include <cmath>

#include "CU.h"
#include "EvaluatorRun.h"

namespace sl
{
template <typename T> void EvaluatorVect<T>::evaluate(T* out, T scale) const
{
    TD_ASSERT(_pSolver);
    T* pVars = _pSolver->getVariableValuesPtr();
    // Parameter values sit directly after the variable values in the solver's array.
    T* pParams = pVars + _pSolver->getNumberOfVariables();
    // Replacement values stand in for the variables only; parameters still come from the solver.
    CU<T> cu(_pReplacementValues ? _pReplacementValues : pVars, pParams, _pSolver);
    const bool plain = scale == T(1.0);
    const std::size_t n = _evaluators.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        T v = EvaluatorRun<T>::evaluate(*_evaluators[i], cu);
        out[i] = plain ? v : v * scale;
    }
}

template <typename T> void EvaluatorVect<T>::evaluateScaledMaxAbs(T* out, T scale, double* pMax) const
{
    TD_ASSERT(pMax);
    *pMax = 0.0;
    const std::size_t n = _evaluators.size();
    // An empty list reports a maximum of 0 and needs no bound solver.
    if (n == 0)
        return;
    TD_ASSERT(_pSolver);
    CU<T> cu(_pSolver);
    double maxAbs = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        T v = scale * EvaluatorRun<T>::evaluate(*_evaluators[i], cu);
        out[i] = v;
        // A NaN value makes the norm NaN, so that no comparison takes it for small.
        double a = normMagnitude(v);
        // Once maxAbs is NaN, every later comparison is false, so NaN stays the result.
        if (a > maxAbs || std::isnan(a))
            maxAbs = a;
    }
    *pMax = maxAbs;
}

template <typename T> bool EvaluatorVect<T>::execute(ISolverServices<T>* pSolver)
{
    // Later calls must pass the same solver that the first call bound.
    if (!_pSolver)
        _pSolver = pSolver;
    TD_ASSERT(_pSolver == pSolver);
    CU<T> cu(pSolver);
    for (Evaluator<T>* pEvaluator : _evaluators)
    {
        // Stops at the first null or failing evaluator; the ones before it have already run.
        if (!pEvaluator || !EvaluatorRun<T>::execute(*pEvaluator, cu))
            return false;
    }
    return true;
}

template class EvaluatorVect<double>;
template class EvaluatorVect<std::complex<double>>;
} // namespace sl
