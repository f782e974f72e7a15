// The DAE solver: steps a model of ODEs, transfer functions and algebraic equations that the
// build discretised into one nonlinear system per time step, solved by Newton iterations.
#pragma once

#include <complex>

#include <cnt/PushBackVector.h>
#include <sc/ITime.h>

#include "LinearSystem.h"
#include "NewtonBase.h"
#include "StepSnapshot.h"

namespace sl
{
// Owns the linear system of the step's Jacobian and the variable records of the build (in
// its stores). A Jacobian whose entries read no variable is factorised only when one of its
// values differs from the kept factorisation's: at the start of a pass, and after an
// iteration in which a limit moved to or from a bound.
template <typename T> class DAESolver : public NewtonBase<T>, public sc::ITime
{
public:
    DAESolver(sc::ILog* pLog, td::UINT2 maxIter, double eps);

    // One step that ends at the current time parameter (not a first step); SolutionError
    // (with its key, changing nothing) where the time is not finite or the step not
    // positive and finite.
    sc::Solution solve() override;
    // Steps from t0 while t < tEnd - 0.9999 dT (or until stopSimulation when t0 >= tEnd),
    // each repetition from the transfer functions' outputs as reset does; false with a key
    // for a dT not above 0 or a t0 that a step cannot leave.
    bool simulate(double t0, double dT, double tEnd, sc::ISolverConsumer* pConsumer, td::INT4 reportEvery) override;
    double getStepSize() override { return _dT; }
    // The step, also into the model's time-step parameter.
    void setStepSize(double dT) override;
    void stopSimulation() override { this->_running = 0; }
    // The time parameter takes t0, each transfer function's first state is solved from its
    // output equation, the initial problem (the children) is solved and the history saved.
    // False with a key without a time-step parameter, or where a step from t0 could not
    // move the time (t0 not finite, a step not positive and finite); false when the initial
    // problem fails. A reset that answers false changes no value; one that moves no value
    // leaves the next step to start from the last factorisation, as it would without it.
    bool reset(double t0) override;
    // nSteps steps from the time parameter's t; the status of the first failing step,
    // which leaves t and the values as they were before it. A step that cannot move t to
    // a finite later time, and every step after a reset that answered false (until one
    // succeeds), is refused: SolutionError with its key, nothing changed.
    sc::Solution step(td::INT4 nSteps) override;
    sc::ITime* getTime() override { return this; }
    // Variables of type 3 or more: the states of ODEs and transfer functions.
    td::UINT4 getNumberOfStateVariables() override;
    cnt::SafeFullVector<DAEVarRecord>* getVariableRecords() override { return &this->_stores.daeVarRecords; }

    // ---- sc::ITime ----
    // A byte that no method has is none: the solver keeps its own.
    void setIntegrationMethod(td::BYTE method) override
    {
        if (daeMethodRow(static_cast<DAEMethod>(method)))
            _method = static_cast<DAEMethod>(method);
    }
    void setTime(double t, double dT) override { this->injectTime(t, dT); }

    DAEMethod getIntegrationMethod() const { return _method; }
    // Every Jacobian entry reads no variable (a limit's derivative reads those of the argument's
    // derivative): the factorisation is kept while its values stay.
    bool keepsFactorisation() const { return _keepFactorisation != 0; }
    // The sparse solver's counts; zero without one.
    sparse::FactorStats getFactorStats() const { return _system.getStats(); }

protected:
    ~DAESolver() override = default;

private:
    using BuildInput = typename Solver<T>::BuildInput;
    using BuildRules = typename Solver<T>::BuildRules;
    using Finish = sc::ISolverConsumer::Finish;

    // ---- the kind's parts of the build road ----
    void dropBuild() override;
    // A dynamic build (history parameters and stages) with the solver's step.
    void prepareBuild(SolverData<T>& data) override;
    bool runBuilder(RPNDerivParser<T>& builder, SolverData<T>& data, const BuildInput& in) override;
    // A failed XML build writes "Cannot read the data.." in section Other.
    BuildRules buildRules() const override;
    // The method, keep-factorisation, the set-up and the step.
    bool finishBuild(const BuildResults& results, const BuildInput& in) override;

    // One time step from t `from` to `to` (the time parameter: to; first: from, raised by dT
    // in the step). A step that fails puts back t, the values, the limits' state and the
    // flags it cleared, says so with its times, and the next step factorises afresh.
    sc::Solution tryStep(double from, double to, bool first);
    // One time step; first raises the time parameter by dT before solving.
    sc::Solution runStep(bool first);
    // The initial problem: every child solved; false (status and error entry) when one fails.
    bool solveInitialProblem();
    // With step reporting, the consumer's progress at the time before the step.
    void reportStepStart();
    // The Newton iterations of one pass; false when the step ends with result.
    bool iterate(double initialNorm, sc::Solution& result);
    // A factorisation of the Jacobian at the current values at the start of a pass (and, with
    // keep-factorisation, after a limit changed its region): with keep-factorisation only
    // when a value differs from the kept one, else only when the system needs one.
    LinearResult factoriseStep();
    // The previous values: the history parameters and the stage variables take x.
    void saveHistory();
    // Each transfer function's first state solved from its output equation (TFStarts).
    void startTransferFunctions();
    sc::Solution failStep(sc::Solution status, const char* key);
    // A refusal of the linear algebra: its key names what is singular or not finite
    // (reportRefused), a variable of a transfer function at the function's place.
    sc::Solution failStep(const LinearResult& refused, const char* key);

    LinearSystem<T> _system;
    // The Jacobian values of the held factorisation, in fill order (keep-factorisation).
    cnt::PushBackVector<T> _keptJacobian;
    // The state before the step that runs, for a failed step to return to.
    StepSnapshot<T> _stepStart;
    double _dT = 0.0;
    DAEMethod _method = cDefaultDAEMethod;
    // Every Jacobian entry is constant while the limits stand between their bounds: a
    // factorisation serves every iteration of a pass (looked at again where a limit moves to
    // or from a bound, or an entry taken at a bound reads a variable).
    td::BYTE _keepFactorisation = 0;
};

extern template class DAESolver<double>;
extern template class DAESolver<std::complex<double>>;
} // namespace sl

namespace slDbl
{
using DAESolver = sl::DAESolver<double>;
}

namespace slCmplx
{
using DAESolver = sl::DAESolver<std::complex<double>>;
}
