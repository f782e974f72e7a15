// The stack machine's limit operations: the value or a derivative of a lim call, from the
// solver's walk of the limits or, before it, from the argument at the current values.
#include <cmath>

#include <td/Assert.h>

#include "CU.h"
#include "FnLimit.h"
#include "OperationValues.h"

namespace sl
{
using namespace opValues;

template <typename T> T CU<T>::limit(T s)
{
    td::LUINT8 word = unpackLimitWord(realPart(s));
    td::UINT4 fnLimitID = static_cast<td::UINT4>(word & 0xFFFFFFFFu);
    td::UINT4 derivPos = static_cast<td::UINT4>(word >> 32);
    TD_ASSERT(fnLimitID > 0);
    TD_ASSERT(_pSolver);
    FnLimits<T>* pLimits = _pSolver->getFnLimits();
    TD_ASSERT(pLimits);
    if (!pLimits->isWalked())
        return limitNow(*pLimits, fnLimitID, derivPos);
    pLimits->noteRead(fnLimitID);
    const FnLimit<T>& limit = (*pLimits)[fnLimitID];
    if (derivPos == 0)
        return limit.value();
    if (FnLimit<T>::isConstantAt(limit._currentValue, limit._lowerBound, limit._upperBound))
        return T(0);
    std::size_t derivEvaluator = derivPos - 1;
    TD_ASSERT(derivEvaluator < limit._derivEvaluators.size());
    return limit._derivEvaluators[derivEvaluator].value;
}

template <typename T> T CU<T>::limitNow(FnLimits<T>& limits, td::UINT4 fnLimitID, td::UINT4 derivPos)
{
    double lower = 0, upper = 0;
    if (!boundsNow(limits, fnLimitID, lower, upper))
        return quietNaN<T>();
    const FnLimit<T>& limit = limits[fnLimitID];
    const T argument = argumentNow(limit);
    if (derivPos == 0)
        return FnLimit<T>::limited(argument, lower, upper);
    const double v = realPart(argument);
    if (FnLimit<T>::isConstantAt(v, lower, upper))
        return T(0);
    std::size_t derivEvaluator = derivPos - 1;
    TD_ASSERT(derivEvaluator < limit._derivEvaluators.size());
    const Evaluator<T>* pDerivative = limit._derivEvaluators[derivEvaluator].pEvaluator;
    TD_ASSERT(pDerivative);
    return nested().evaluate(*pDerivative);
}

template <typename T>
bool CU<T>::boundsNow(FnLimits<T>& limits, td::UINT4 fnLimitID, double& lower, double& upper) const
{
    const FnLimit<T>& limit = limits[fnLimitID];
    const td::UINT4 nParams = _pSolver->getNumberOfParameters();
    lower = limit.lowerBoundOver(_paramValues, nParams);
    upper = limit.upperBoundOver(_paramValues, nParams);
    if (!std::isnan(lower) && !std::isnan(upper))
        return true;
    limits.noteNaNBound(fnLimitID);
    return false;
}

template <typename T> CU<T> CU<T>::nested() const
{
    CU inner(_pVariableValues, _paramValues, _pSolver);
    inner._pParentSolver = _pParentSolver;
    inner._pParentValues = _pParentValues;
    return inner;
}

template <typename T> T CU<T>::argumentNow(const FnLimit<T>& limit)
{
    TD_ASSERT(limit._pFnEvaluator);
    return nested().evaluate(*limit._pFnEvaluator);
}

template <typename T> bool CU<T>::limitBetweenBounds(td::UINT4 fnLimitID)
{
    TD_ASSERT(fnLimitID > 0);
    TD_ASSERT(_pSolver);
    FnLimits<T>* pLimits = _pSolver->getFnLimits();
    TD_ASSERT(pLimits);
    const FnLimit<T>& limit = (*pLimits)[fnLimitID];
    if (pLimits->isWalked())
        return !FnLimit<T>::isConstantAt(limit._currentValue, limit._lowerBound, limit._upperBound);
    double lower = 0, upper = 0;
    if (!boundsNow(*pLimits, fnLimitID, lower, upper))
        return false;
    return !FnLimit<T>::isConstantAt(realPart(argumentNow(limit)), lower, upper);
}
} // namespace sl
