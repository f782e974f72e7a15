// The ODE solver: its parts of the build road (the ODE entries of both roads), the Heun
// step, the stepping operations a dynamic model calls and the simulation run.
#include "ODESolver.h"

#include <sc/MessageKeys.h>

#include "RPNDerivParser.h"

namespace sl
{
namespace msg = sc::msg;
using sc::Solution;

// The kind is fixed at construction, and the step starts at cDefaultStep until a build or
// setStepSize changes it.
template <typename T> ODESolver<T>::ODESolver(sc::ILog* pLog) : Solver<T>(pLog) { this->_type = sc::SolverType::ODE; }

// ---- the build ----

template <typename T> void ODESolver<T>::prepareBuild(SolverData<T>& data)
{
    // Empties the state list so that the build fills it afresh; finishBuild later requires one
    // state per equation.
    _states.reserve(0);
    // The builder's data points at this list, which the build fills with each equation's state.
    data.pODEList = &_states;
    // The current step goes in as the default; finishBuild keeps the build's value only when it is
    // positive.
    data.results.stepValue = _dT;
}

template <typename T>
bool ODESolver<T>::runBuilder(RPNDerivParser<T>& builder, SolverData<T>& data, const BuildInput& in)
{
    // A tokenized model takes the text road at its level; otherwise only an XML source can build,
    // and with neither the build fails.
    if (in.pModel)
        return builder.initODE(*in.pNaming, *in.pModel, data, in.level);
    return in.pSource && builder.loadODEFromXML(*in.pSource, data);
}

template <typename T> typename ODESolver<T>::BuildRules ODESolver<T>::buildRules() const
{
    // The final true lets an XML document's tolerance reach the solver, where build would
    // otherwise zero it.
    return {msg::scODEReadModelError, ErrorSection::ReadModel, msg::txtODECannotReadData, true};
}

template <typename T> bool ODESolver<T>::finishBuild(const BuildResults& results, const BuildInput&)
{
    // A build step of 0 or below leaves the previous step in place.
    if (results.stepValue > 0)
        _dT = results.stepValue;
    SolverStores<T>& s = this->_stores;
    // The build is refused without values, or when the state list and the equation list differ in
    // length.
    if (s.values.empty() || _states.size() != s.equations.size())
        return false;
    const td::UINT4 n = s.nVars;
    // Each of the three work vectors is sized to the variable count.
    _k1.reserve(n);
    _predictor.reserve(n);
    _k2.reserve(n);
    s.bind(this);
    this->_iterationsInPass = 0;
    // A step the model declares is the step; otherwise the model reads the solver's.
    if (this->getDeltaTParam() > 0)
        _dT = this->getDeltaTParam();
    else
        this->setDeltaTParam(_dT);
    // Only now can solve and simulate run; every earlier return leaves _built false, as beginBuild
    // set it.
    this->_built = true;
    return true;
}

// ---- the steps ----

template <typename T> void ODESolver<T>::setStepSize(double dT)
{
    // The solver's step and the model's time-step parameter change together, so the equations read
    // the step the solver takes.
    _dT = dT;
    this->setDeltaTParam(dT);
}

template <typename T> Solution ODESolver<T>::solve()
{
    if (!this->_built)
        return this->_status = Solution::SolutionError;
    // The step starts at the model's time parameter, not at a time the solver keeps.
    const double t = this->getTimeParam();
    // This is refused before anything is saved; stepMovesTime has already reported the key.
    if (!this->stepMovesTime(t, _dT))
        return this->_status = Solution::SolutionError;
    // The snapshot comes before runStep, which moves the time and the states, so that a failed
    // step can be undone.
    _stepStart.save(this->_stores);
    // The values-changed flag is kept as well: runStep clears it, and a failed step must leave a
    // pending re-initialisation pending.
    const td::BYTE valuesChanged = this->_valuesChanged;
    const Solution status = runStep();
    if (status == Solution::OK)
        return status;
    _stepStart.restore(this->_stores);
    this->_valuesChanged = valuesChanged;
    // The message carries both times, with enough digits to tell them apart.
    this->reportFailedStep(t, t + _dT, status);
    return status;
}

template <typename T> Solution ODESolver<T>::runStep()
{
    SolverStores<T>& s = this->_stores;
    // The status stays OK unless a later check sets an error.
    this->_status = Solution::OK;
    // Nothing walks the limits of an ODE model: `lim` clamps its argument where it is
    // evaluated.
    s.fnLimits.restart();
    // With reInit, values that the setters changed since the last step are replaced by the kept
    // start values before stepping.
    if (this->_valuesChanged && this->_reInit)
        this->restoreStartValues();
    this->_valuesChanged = 0;
    this->runPreProc();
    this->runPreProc();

    // k1 at (x_n, t_n), k2 at the predictor and t_n + dT, where the time stays.
    const double t = this->getTimeParam();
    const td::UINT4 nEq = s.equations.size();
    // k1 = f(x_n, t_n), one slope per equation, at scale 1.
    s.equations.evaluate(_k1.data(), T(1.0));
    if (this->_stepReporting)
        this->notifyProgress();
    T* x = s.values.data();
    // The predictor starts as a copy of every variable, so variables that are not states keep
    // their current values in it.
    for (td::UINT4 i = 0; i < s.nVars; ++i)
        _predictor[i] = x[i];
    for (td::UINT4 i = 0; i < nEq; ++i)
        _predictor[static_cast<td::UINT4>(_states[i])] += _dT * _k1[i];
    // The time moves to t_n + dT before k2 is evaluated and is never moved back, so it is the end
    // time of the step.
    this->setTimeParam(t + _dT);
    // For k2 the equations read the predictor in place of the stored values, and afterwards they
    // go back to the stored values.
    s.equations.useVariableValues(_predictor.data());
    s.equations.evaluate(_k2.data(), T(1.0));
    s.equations.useVariableValues(nullptr);

    bool finite = true;
    for (td::UINT4 i = 0; i < nEq; ++i)
    {
        T& state = x[static_cast<td::UINT4>(_states[i])];
        // Heun corrector x_{n+1} = x_n + dT/2 (k1 + k2): with x = 1, k1 = 2, k2 = 2.4 and dT = 0.1
        // this gives 1 + 0.05 * 4.4 = 1.22.
        state += (_k2[i] + _k1[i]) * (_dT * 0.5);
        // Every state is updated even after one that is not finite; the step is judged once, after
        // the loop.
        finite = finite && isFiniteValue(state);
    }
    ++this->_iterationsInPass;
    ++this->_totalIterations;
    // A limit bound that became NaN during the evaluations also fails the step, and solve then
    // restores the snapshot.
    if (this->refusedNaNBound() || !finite)
        return this->_status = Solution::SolutionError;
    this->runPostProc();
    if (this->refusedNaNBound())
        return Solution::SolutionError;
    return this->_status;
}

template <typename T> Solution ODESolver<T>::step(td::INT4 nSteps)
{
    // A refused reset blocks only a request for at least one step; a count of 0 or below returns
    // OK at once.
    if (nSteps > 0 && this->refusesStepAfterReset())
        return this->_status;
    for (td::INT4 i = 0; i < nSteps; ++i)
    {
        const Solution status = solve();
        if (status != Solution::OK)
            return status;
    }
    return Solution::OK;
}

template <typename T> bool ODESolver<T>::reset(double t0)
{
    // The reset counts as refused until the time checks pass, so a failing reset blocks later
    // steps.
    this->_resetRefused = 1;
    if (!this->restartTime(t0, _dT))
        return false;
    this->_resetRefused = 0;
    this->_running = 1;
    // The counters start over; with reInit the current values become the start values that a later
    // change restores.
    this->_totalIterations = this->_iterationsInPass = 0;
    if (this->_reInit)
        this->keepStartValues();
    return true;
}

template <typename T>
bool ODESolver<T>::simulate(double t0, double dT, double tEnd, sc::ISolverConsumer* pConsumer, td::INT4 reportEvery)
{
    if (!this->_built)
        return false;
    // The run's bounds reach the status places before any check, so the model sees them even when
    // the run is refused.
    this->statusPlace(Solver<T>::PlaceStartTime) = T(t0);
    this->statusPlace(Solver<T>::PlaceEndTime) = T(tEnd);
    this->_auxCounter = this->_totalIterations = this->_iterationsInPass = 0;
    if (!(dT > 0))
    {
        this->reportKey(msg::scWrongDTForODE);
        return false;
    }
    // A start time that is not finite, or that the step cannot move, runs no step.
    if (!this->stepMovesTime(t0, dT))
        return false;
    // Only a consumer can stop a run or hear of it.
    if (!pConsumer)
        return false;
    // The loop runs once per repetition, with reps counting from 0.
    for (td::INT4 reps = 0;;)
    {
        this->setRepetition(static_cast<td::UINT4>(reps));
        this->_pConsumer = pConsumer;
        // A model without a time-step parameter cannot run; the key is reported.
        if (!this->hasDeltaTParam())
        {
            this->reportKey(msg::scNoDeltaT);
            return false;
        }
        _dT = dT;
        this->setDeltaTParam(dT);
        // Without a time parameter the run returns false and reports no key.
        if (!this->hasTimeParam())
            return false;
        // When t0 >= tEnd the run lasts until stopSimulation clears _running, and such a run never
        // repeats.
        const bool untilStopped = t0 >= tEnd;
        bool result = true;
        if (!runOnce(t0, tEnd, reportEvery, result))
            return result;
        if (untilStopped || !this->evalRepeat())
            break;
        ++reps;
        // With a non-negative cap m, repetitions 0 to m run; e.g. m = 2 allows three runs, since
        // reps = 3 stops the loop.
        if (this->_maxReps >= 0 && reps > this->_maxReps)
            break;
        this->_auxCounter = this->_totalIterations = this->_iterationsInPass = 0;
    }
    // Ended is sent only here; a failed step sends Failed from runOnce instead.
    this->notifyFinished(Finish::Ended);
    return true;
}

template <typename T> bool ODESolver<T>::runOnce(double t0, double tEnd, td::INT4 reportEvery, bool& result)
{
    double t = t0;
    this->setTimeParam(t0);
    // _running is set only for an open-ended run; a bounded run ends once t passes tEnd.
    this->_running = t0 >= tEnd ? 1 : 0;
    if (this->_pMonitor)
        this->_pMonitor->time = t0;
    this->notifyProgress();
    // Each repetition keeps its own start values.
    if (this->_reInit)
        this->keepStartValues();
    // With t0 = 0, dT = 0.25 and tEnd = 1, steps start at t = 0, 0.25, 0.5, 0.75 and 1, so the
    // last step ends at 1.25, beyond tEnd.
    for (td::INT4 n = 1; this->_running || t <= tEnd; ++n)
    {
        // The monitor's time advances by adding dT on its own, apart from the time parameter.
        if (this->_pMonitor)
            this->_pMonitor->time += _dT;
        const Solution status = solve();
        this->monitorStatus();
        // A step that leaves the time where it was (a step too small for t) would never end.
        const double next = this->getTimeParam();
        // The run fails on a step error, or when the time of a bounded run did not grow; an
        // open-ended run accepts the step.
        if (status != Solution::OK || !(next > t || this->_running))
        {
            this->notifyFinished(Finish::Failed);
            result = false;
            return false;
        }
        // With reportEvery = 10, progress goes out after steps 10, 20 and so on; a value of 0 or
        // below reports only the start.
        if (reportEvery > 0 && n % reportEvery == 0)
            this->notifyProgress();
        t = next;
    }
    return true;
}

template class ODESolver<double>;
template class ODESolver<std::complex<double>>;
} // namespace sl
