// What the Newton-type kinds share: the set-up of a build's work vectors, the child models,
// the limit functions' region states and the limit groups, the residuals and the Jacobian
// at the current values, and how a solve ends on a failure.
#include "NewtonBase.h"

#include <cmath>

#include <sc/MessageKeys.h>

#include "IterationRules.h"

#include "CU.h"
#include "EvaluatorRun.h"

namespace sl
{
namespace msg = sc::msg;
using sc::Solution;
using namespace iteration;

template <typename T> NewtonBase<T>::NewtonBase(sc::ILog* pLog, td::UINT2 maxIter, double eps) : Solver<T>(pLog)
{
    this->_eps = eps;
    this->_maxIter = maxIter;
}

template <typename T> bool NewtonBase<T>::reset(double)
{
    this->_totalIterations = 0;
    return true;
}

// ---- the build ----

template <typename T> void NewtonBase<T>::dropBuild() { _nJacobianEntries = _nJacobianEntriesBuilt = 0; }

template <typename T> void NewtonBase<T>::takeJacobianCount()
{
    _nJacobianEntriesBuilt = this->_stores.jacobian.getNumberOfNonZeros();
    _nJacobianEntries = _nJacobianEntriesBuilt;
}

template <typename T> bool NewtonBase<T>::setUp()
{
    SolverStores<T>& s = this->_stores;
    if (!s.values.data() || s.values.empty())
        return false;
    const td::UINT4 n = s.nVars;
    // Equations beyond the variables (counts lifted) still get their residual places.
    const td::UINT4 nEq = s.equations.size();
    _residuals.reserve(0);
    _residuals.reserve(n > nEq ? n : nEq);
    _step.reserve(0);
    _step.reserve(n);
    s.bind(this);
    prepareRows(_residuals.data());
    this->_iterationsInPass = 0;
    this->_built = true;
    return true;
}

// ---- children, limits and the end of a solve ----

template <typename T> bool NewtonBase<T>::solveChildren(td::UINT4 r)
{
    for (td::UINT4 i = 0; i < this->getNumberOfChildren(); ++i)
    {
        Solver<T>* pChild = this->getChild(i);
        if (!pChild || (r > 0 && !pChild->isAlwaysOn()))
            continue;
        // The parent's parameters may have been set since the child was built or last solved.
        pChild->copyFromParent();
        if (pChild->solve() == Solution::OK)
            continue;
        this->_status = Solution::SubmodelFailed;
        this->reportKey(msg::scCannotSolveSubModel);
        if (this->_pMonitor)
        {
            this->_pMonitor->residualNorm = 0;
            this->monitorStatus();
            this->notifyFinished(Finish::Failed);
        }
        return false;
    }
    return true;
}

template <typename T> bool NewtonBase<T>::runLimitGroups(td::UINT2& pass, bool& newPass, Solution& result)
{
    newPass = false;
    const cnt::SafeFullVector<LimitGroup<T>>& groups = this->_stores.limitGroups;
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        const LimitGroup<T>& group = groups[g];
        if (group.enabled && group.n > 0)
        {
            this->runLimitGroup(group);
            entriesStale();
        }
        if (!this->anySignal())
            continue;
        // A limit that acts in every pass must not keep the solve going for ever.
        if (pass >= this->_maxIter)
        {
            result = fail(Solution::MaxIters, msg::scMaxIterLimit, msg::scMaxIterLimitSubModel, false);
            return false;
        }
        ++pass;
        this->setPass(pass);
        if (sc::SolverMonitor<T>* pMonitor = this->_pMonitor)
        {
            pMonitor->iteration = 0;
            pMonitor->status = static_cast<td::BYTE>(Solution::LimitFix);
            pMonitor->limitGroupName = group.name.isEmpty() ? nullptr : group.name.c_str();
        }
        writeNormPlaces();
        this->notifyProgress();
        this->_residualNorm = 2 * this->_eps;
        entriesStale();
        newPass = true;
        return true;
    }
    return true;
}

template <typename T> void NewtonBase<T>::walkLimits()
{
    FnLimits<T>& limits = this->_stores.fnLimits;
    if (limits.size() == 0)
        return;
    // From here on `lim` reads what the walk stores (a limit nested in another's argument
    // is walked before it).
    limits.beginWalk();
    CU<T> cu(this);
    const T* params = this->getParameterValuesPtr();
    const td::UINT4 nParams = this->_stores.nParams;
    for (td::UINT4 id = 1; id <= limits.size(); ++id)
    {
        FnLimit<T>& limit = limits[id];
        TD_ASSERT(limit._pFnEvaluator);
        // The limits the argument reads were walked before this one.
        limits.beginReads();
        const T argument = EvaluatorRun<T>::evaluate(*limit._pFnEvaluator, cu);
        const double lower = limit.lowerBoundOver(params, nParams), upper = limit.upperBoundOver(params, nParams);
        // The caller refuses the solve; the record stays as it was.
        if (std::isnan(lower) || std::isnan(upper))
        {
            limits.noteNaNBound(id);
            continue;
        }
        limit._lowerBound = lower;
        limit._upperBound = upper;
        const T limited = FnLimit<T>::limited(argument, lower, upper);
        const double clamped = realPart(limited);
        const double old = limit._currentValue;
        limit.setValue(limited);
        limit._regionState = eitherMove(regionState(limitRegion(old, lower, upper), limitRegion(clamped, lower, upper)),
                                        limits.readState());
        if (FnLimit<T>::isConstantAt(clamped, lower, upper))
            continue;
        for (std::size_t k = 0; k < limit._derivEvaluators.size(); ++k)
        {
            typename FnLimit<T>::Derivative& d = limit._derivEvaluators[k];
            d.value = EvaluatorRun<T>::evaluate(*d.pEvaluator, cu);
        }
    }
}

template <typename T> td::UINT4 NewtonBase<T>::countIterationInRecord()
{
    ++this->_totalIterations;
    const td::UINT4 k = ++this->_iterationsInPass;
    if (sc::SolverMonitor<T>* pMonitor = this->_pMonitor)
    {
        pMonitor->iteration = saturated16(k);
        pMonitor->totalIterations = this->_totalIterations;
    }
    return k;
}

template <typename T> void NewtonBase<T>::writeNormPlaces()
{
    this->statusPlace(Solver<T>::PlaceStatus) = T(static_cast<double>(this->_status));
    this->statusPlace(Solver<T>::PlaceEps) = T(this->_eps);
    this->statusPlace(Solver<T>::PlaceNorm) = T(this->_residualNorm);
}

template <typename T> bool NewtonBase<T>::beginSolve()
{
    if (!this->_built)
    {
        this->_status = Solution::SolutionError;
        return false;
    }
    if (this->_pMonitor)
        this->_pMonitor->eps = this->_eps;
    if (this->_reInit)
        this->keepStartValues();
    return true;
}

template <typename T> void NewtonBase<T>::beginRepetition(td::UINT4 r)
{
    this->_totalIterations = this->_iterationsInPass = 0;
    // Until this repetition's walk, `lim` clamps its argument where it is evaluated.
    this->_stores.fnLimits.restart();
    this->setRepetition(r);
    this->setPass(0);
    if (sc::SolverMonitor<T>* pMonitor = this->_pMonitor)
    {
        pMonitor->totalIterations = 0;
        pMonitor->iteration = 0;
        pMonitor->status = static_cast<td::BYTE>(Solution::IterBase);
    }
}

template <typename T> Solution NewtonBase<T>::endRepetition(bool& repeat)
{
    if (this->_status == Solution::BaseOK)
        this->_status = Solution::OK;
    writeNormPlaces();
    if (this->_status == Solution::OK)
    {
        this->runPostProc();
        this->monitorStatus();
        this->notifyFinished(Finish::PassConverged);
        repeat = this->evalRepeat();
    }
    return this->_status;
}

template <typename T>
Solution NewtonBase<T>::fail(Solution status, const char* key, const char* subModelKey, bool finishedAlways)
{
    this->_status = status;
    writeNormPlaces();
    this->monitorStatus();
    if (finishedAlways || this->_traceLevel != 0)
        this->notifyFinished(Finish::Failed);
    if (key)
        this->reportKey(key, subModelKey);
    return status;
}

template <typename T> Solution NewtonBase<T>::failRefused(const LinearResult& refused, const char* key,
                                                          const char* subModelKey, bool finishedAlways)
{
    const Solution status = fail(refused.status, nullptr, nullptr, finishedAlways);
    reportRefused(refused, key, subModelKey);
    return status;
}

template <typename T>
void NewtonBase<T>::reportRefused(const LinearResult& refused, const char* key, const char* subModelKey)
{
    const char* shown = this->_pParent ? subModelKey : key;
    const SolverStores<T>& s = this->_stores;
    // A singular matrix tells its failing column, one filled with a value that is not finite
    // the first column holding one.
    const td::INT4 column = refused.result.column;
    // The columns of the variables come first; the columns after them are the multipliers
    // of the equality constraints, one per constraint in order.
    if (column < 0)
    {
        this->reportKey(shown);
        return;
    }
    if (static_cast<td::UINT4>(column) < s.nVars)
    {
        this->reportKeyWith(shown, 0, 0, this->getVariableName(column));
        return;
    }
    const td::UINT4 constraint = static_cast<td::UINT4>(column) - s.nVars;
    if (constraint < s.constraintPlaces.size())
    {
        const sc::TextPlace& at = s.constraintPlaces[constraint];
        this->reportKeyWith(shown, at.line, at.column, nullptr);
        return;
    }
    this->reportKey(shown);
}

// ---- residuals and the Jacobian ----

template <typename T> LinearResult NewtonBase<T>::factoriseJacobian(LinearSystem<T>& system)
{
    // Only a square system has a factorisation (the count checks may have been lifted).
    if (this->_stores.equations.size() != this->_stores.nVars)
        return system.refuseFactorisation();
    if (!_equationRows.refill(system))
        fillJacobian(system.beginSquareFill());
    return system.factorise();
}

template <typename T> void NewtonBase<T>::evaluateResiduals(bool withEntries)
{
    const double norm = evaluateEquations(_residuals.size() ? &_residuals[0] : nullptr, withEntries);
    this->_residualNorm = norm;
    if (this->_pMonitor)
        this->_pMonitor->residualNorm = norm;
}

template <typename T> double NewtonBase<T>::evaluateEquations(T* out, bool withEntries)
{
    this->_stores.fnLimits.beginReads();
    return _equationRows.evaluate(out, withEntries);
}

template class NewtonBase<double>;
template class NewtonBase<std::complex<double>>;
} // namespace sl
