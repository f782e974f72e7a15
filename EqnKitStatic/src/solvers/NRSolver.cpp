// The Newton-Raphson solver: its parts of the build road (the NR entries of both roads and
// the count of the equations), and the solve: repetitions, the child models, passes of
// damped Newton iterations over the sparse LU and the limit groups that may ask for more.
#include "NRSolver.h"

#include <algorithm>
#include <cfloat>

#include <sc/MessageKeys.h>
#include <sc/ModelPlaces.h>
#include <sc/TokenizedModel.h>

#include "IterationRules.h"

#include "RPNDerivParser.h"

namespace sl
{
namespace msg = sc::msg;
using sc::Solution;
using namespace iteration;

namespace
{
// From the fourth iteration of a pass on, a norm that fell by less than this factor halves the
// step for the rest of the pass: previous 1e-2 and norm 5e-3 give a ratio of 2, below 10, so
// damping becomes 0.5.
constexpr double cDampingThreshold = 10.0;
// mayGoOn ends the pass with NoImprovement once the norm has risen two iterations in a row and
// stands above this value.
constexpr double cNoImprovementNorm = 100000.0;
} // namespace

template <typename T> NRSolver<T>::NRSolver(sc::ILog* pLog, td::UINT2 maxIter, double eps)
    : NewtonBase<T>(pLog, maxIter, eps)
{
    this->_type = sc::SolverType::NR;
}

// ---- the build ----

template <typename T> void NRSolver<T>::dropBuild()
{
    NewtonBase<T>::dropBuild();
    // Clear forgets the analysis and the column order too, since the next build may have another
    // Jacobian pattern.
    _system.clear();
}

template <typename T>
bool NRSolver<T>::runBuilder(RPNDerivParser<T>& builder, SolverData<T>& data, const BuildInput& in)
{
    // A model comes first, then an XML source; with neither, in.pElement is dereferenced, so it
    // must be set.
    if (in.pModel)
        return builder.initNR(*in.pNaming, *in.pModel, data, in.level);
    if (in.pSource)
        return builder.loadNRFromXML(*in.pSource, data);
    return builder.loadNRModel(*in.pElement, data);
}

template <typename T> typename NRSolver<T>::BuildRules NRSolver<T>::buildRules() const
{
    return {msg::scNLReadFail, ErrorSection::ReadModel, msg::txtCannotReadData, true};
}

template <typename T> bool NRSolver<T>::finishBuild(const BuildResults&, const BuildInput& in)
{
    // Must come before define below, which sizes the sparse solver from _nJacobianEntries.
    this->takeJacobianCount();
    const SolverStores<T>& s = this->_stores;
    const bool countsLifted = s.settings.skipCountChecks != 0;
    // Only a build from a model is checked here; XML and element builds pass straight on to the
    // set-up.
    if (in.pModel && !countsLifted && in.pModel->getNumberOfExpressions(sc::Group::NLEs, in.level) != s.nVars)
    {
        // At the equations' group, as the build tells a count.
        const sc::TextPlace at = groupPlace(*in.pModel, sc::Group::NLEs, in.level);
        if (sc::ILog* pLog = this->getLog())
            pLog->showKeyAt(msg::scNLNvarsNeqNEQsl, at.line, at.column, sc::ILog::Error);
        return false;
    }
    // The count checks may be lifted; the set-up always runs.
    if (!this->setUp())
    {
        this->addReadModelError(msg::txtMissingInitialValues);
        return false;
    }
    // Releases any held sparse solver and forgets its analysis; pivot flag 1 gives partial
    // pivoting.
    _system.define(s.nVars, this->_nJacobianEntries, SystemForm::Square, s.settings.pivot);
    return true;
}

// ---- the solve ----

template <typename T> Solution NRSolver<T>::solve()
{
    // Fails when no build has succeeded.
    if (!this->beginSolve())
        return Solution::SolutionError;
    bool repeat = false;
    for (td::UINT4 r = 0;; ++r)
    {
        Solution result = Solution::OK;
        // A false return ends the solve with result at once, skipping the Ended notification
        // below.
        if (!runRepetition(r, repeat, result))
            return result;
        if (!this->repeatsAfter(r, repeat))
            break;
    }
    this->notifyFinished(Finish::Ended);
    // The status left by the last repetition's endRepetition.
    return this->_status;
}

template <typename T> bool NRSolver<T>::runRepetition(td::UINT4 r, bool& repeat, Solution& result)
{
    this->beginRepetition(r);
    this->writeStatusPlaces();
    this->_status = Solution::IterBase;
    this->decideRows();
    // No variables: the solve returns OK without iterating or notifying.
    if (this->_stores.nVars == 0)
    {
        result = Solution::OK;
        return false;
    }
    // Only repetitions after the first restore the start values that beginSolve kept.
    if (r > 0 && this->_reInit)
    {
        this->restoreStartValues();
        this->runReInit();
    }
    this->runPreProc();
    if ((this->_childrenPending || this->_reInit) && !this->solveChildren(r))
    {
        result = Solution::SubmodelFailed;
        return false;
    }
    // PreProc runs again once the children have been solved or skipped.
    this->runPreProc();

    td::UINT2 pass = 1;
    // The walk comes before the residuals, so they read this repetition's limit values rather than
    // clamps taken where lim is evaluated.
    this->walkLimits();
    if (this->refusedNaNBound())
    {
        result = this->fail(Solution::SolutionError, nullptr, nullptr, true);
        return false;
    }
    this->evaluateResiduals();
    this->writeNormPlaces();
    // Values set from outside: the next factorisation chooses its pivots afresh, as in a
    // model loaded anew, over the analysis of the unchanged pattern.
    if (this->_valuesChanged)
    {
        _system.startAfresh();
        this->_valuesChanged = 0;
    }
    this->_iterationsInPass = 0;
    if (this->_traceLevel != 0)
    {
        this->notifyProgress();
        this->entriesStale();
    }
    // Checked after the residuals, so the norm places already hold their values when the empty
    // matrix is reported.
    if (this->_nJacobianEntries == 0 || this->_stores.jacobian.size() == 0)
    {
        this->reportKey(msg::scEmptyJacobian, msg::scEmptyJacSubModel);
        this->_status = Solution::EmptyMatrix;
        this->monitorStatus();
        this->notifyFinished(Finish::Failed);
        result = Solution::SolutionError;
        return false;
    }
    if (!runPasses(pass, result))
        return false;

    // Pass holds the last pass run; a repetition that needed limit passes skips BasePostProc
    // unless it runs every pass.
    if (pass == 1 || this->_basePostProcEveryPass)
        this->runBasePostProc();
    result = this->endRepetition(repeat);
    return true;
}

template <typename T> bool NRSolver<T>::runPasses(td::UINT2& pass, Solution& result)
{
    for (;;)
    {
        this->setPass(pass);
        if (this->_pMonitor)
            this->_pMonitor->iteration = saturated16(this->_iterationsInPass);
        this->clearSignalCounts();
        // True in the first pass when nothing is held and after markStale below.
        if (_system.needsFactorisation())
        {
            if (const LinearResult factorised = this->factoriseJacobian(_system); !factorised)
            {
                result = this->failRefused(factorised, msg::scErrFactorize, msg::scErrFactorizeSub, true);
                return false;
            }
        }
        // Already below eps: the pass runs no iteration and goes straight to the limit groups.
        if (this->_eps > this->_residualNorm)
            this->_status = Solution::OK;
        this->writeNormPlaces();
        // A NaN norm is not small: the iterations go on and the sparse layer refuses it.
        if (!(this->_eps > this->_residualNorm) && !iterate(pass, result))
            return false;
        bool newPass = false;
        // A group that acted sets the norm to 2*eps, so the next pass iterates at least once.
        if (!this->runLimitGroups(pass, newPass, result))
            return false;
        if (!newPass)
            return true;
        // The groups changed values, so the held factorisation no longer fits them.
        _system.markStale();
    }
}

template <typename T> bool NRSolver<T>::iterate(td::UINT2 pass, Solution& result)
{
    // Previous starts at DBL_MAX so the first norm never counts as rising; the smallest norm
    // starts at the norm before the first step.
    NormTrend trend{1.0, DBL_MAX, {this->_residualNorm}, 0};
    // The iterations end converged or failed: a step that moved a limit into another region
    // is followed by one with the Jacobian of that region, however small the norm, where
    // the residuals or IterPostProc read the limit since.
    for (;;)
    {
        countIteration(pass);
        if (const LinearResult solved = _system.solve(this->_residuals.data(), this->_step.data()); !solved)
        {
            result = this->failRefused(solved, msg::scLUSolveError, msg::scLUSolveErrorSubModel, true);
            return false;
        }
        // Also walks the limits and evaluates the residuals, which updates _residualNorm read
        // below.
        takeStep(trend.damping);
        if (this->refusedNaNBound())
        {
            result = this->fail(Solution::SolutionError, nullptr, nullptr, true);
            return false;
        }
        const double norm = this->_residualNorm;
        const td::UINT4 k = this->_iterationsInPass;
        trend.observe(k, norm);
        // Runs in the first pass only unless set for every pass, and only when there are
        // statements to run.
        if ((pass == 1 || this->_iterPostProcEveryPass) &&
            !this->_stores.sections[SolverStores<T>::IterPostProc].empty())
        {
            this->runIterPostProc();
            this->entriesStale();
        }

        if (this->_eps > norm && !this->readLimitMoved())
        {
            this->_status = Solution::BaseOK;
            this->writeNormPlaces();
            this->monitorStatus();
            this->notifyFinished(Finish::PassConverged);
            return true;
        }
        // Checked before refactorising, so an iteration that ends the pass does not pay for a
        // factorisation.
        if (!mayGoOn(k, norm, trend, result))
            return false;
        this->writeNormPlaces();
        if (this->_traceLevel == 2)
        {
            this->notifyProgress();
            this->entriesStale();
        }
        // A full Newton step: the Jacobian is refactorised at every new point.
        if (const LinearResult factorised = this->factoriseJacobian(_system); !factorised)
        {
            result = this->failRefused(factorised, msg::scFactorizationError, msg::scFactorErrorSubModel, false);
            return false;
        }
    }
}

template <typename T> void NRSolver<T>::NormTrend::observe(td::UINT4 k, double norm)
{
    smallest.observe(k, norm);
    // Norms 5, 7, 9 give rising 1 and then 2; any fall resets it to 0.
    rising = norm > previous ? rising + 1 : 0;
    if (k >= 3 && norm > 0 && previous / norm < cDampingThreshold)
        damping = 0.5;
    previous = norm;
}

template <typename T> void NRSolver<T>::countIteration(td::UINT2 pass)
{
    this->countIterationInRecord();
    if (sc::SolverMonitor<T>* pMonitor = this->_pMonitor)
    {
        pMonitor->residualNorm = this->_residualNorm;
        // Every pass after the first reports NewPass while it iterates.
        if (pass >= 2)
        {
            pMonitor->status = static_cast<td::BYTE>(Solution::NewPass);
            this->_status = Solution::NewPass;
        }
    }
    this->writeStatusPlaces();
}

template <typename T> void NRSolver<T>::takeStep(double damping)
{
    SolverStores<T>& s = this->_stores;
    T* x = s.values.data();
    const T* dx = this->_step.data();
    for (td::UINT4 i = 0; i < s.nVars; ++i)
        x[i] += damping * dx[i];
    this->walkLimits();
    this->evaluateResiduals();
}

template <typename T> bool NRSolver<T>::mayGoOn(td::UINT4 k, double norm, const NormTrend& trend, Solution& result)
{
    // The iteration cap below outranks an oscillation found here, and NoImprovement is only
    // considered when no oscillation was found.
    Solution ended = trend.smallest.oscillates(k, norm) ? Solution::Oscillation : Solution::OK;
    if (k >= this->_maxIter)
    {
        result = this->fail(Solution::MaxIters, msg::scMaxIterLimit, msg::scMaxIterLimitSubModel, false);
        return false;
    }
    if (ended == Solution::OK && trend.rising >= 2 && norm > cNoImprovementNorm)
        ended = Solution::NoImprovement;
    if (ended == Solution::OK)
        return true;
    result = this->fail(ended, nullptr, nullptr, false);
    return false;
}

// These match the extern template declarations of the header.
template class NRSolver<double>;
template class NRSolver<std::complex<double>>;
} // namespace sl
