// Time steps that cannot move the time, in the ODE and the DAE solver and both value types:
// a step size that is not a positive finite number, a time that is not finite or that the
// step cannot change, and a step after a refused reset are refused with their key and
// change nothing; a reset and a simulation refuse a start time that is not finite.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "SolverSupport.h"

namespace
{
using sc::Solution;
using test::Cmplx;
namespace msg = sc::msg;

constexpr double cNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double cInf = std::numeric_limits<double>::infinity();
constexpr double cStep = 0.1;

template <typename T, template <typename> class K> struct Pick
{
    using Value = T;
    using Solver = K<T>;
};

// A forced oscillator; the DAE model adds an algebraic variable and steps by two stages,
// so that history parameters, stage variables and a held factorisation are in play.
template <typename P> std::string modelText()
{
    const std::string body = "Vars:\nx = 1\nv = 0\n";
    const std::string odes = "ODEs:\nx' = v\nv' = -x - 0.1*v + sin(t)\nPreProc:\nn = n + 1\nend\n";
    if constexpr (std::is_same_v<typename P::Solver, sl::DAESolver<typename P::Value>>)
        return "Model [type = DAE, method = RK4, eps = 1e-12]:\n" + body + "y = 0\nParams:\nn = 0\n" +
               "NLEs:\ny = x*x\n" + odes;
    else
        return "Model [type = ODE]:\n" + body + "Params:\nn = 0\n" + odes;
}

// A solver kind P of a value type: the model, its start and its values.
template <typename P> struct Kind
{
    using T = typename P::Value;
    using Built = test::BuiltSolver<T, typename P::Solver>;

    // Built, reset to 0 and stepped three times by cStep.
    static void start(Built& s)
    {
        ASSERT_TRUE(s.build(modelText<P>())) << s.keys();
        s.pSolver->setStepSize(cStep);
        ASSERT_TRUE(s.pSolver->reset(0.0)) << s.keys();
        ASSERT_EQ(s.pSolver->step(3), Solution::OK) << s.keys();
    }

    // Every value of the solver: variables, parameters and the solver-status places.
    static std::vector<T> allValues(const Built& s)
    {
        const td::UINT4 n = s.pSolver->getNumberOfVariables() + s.pSolver->getNumberOfParameters() + 10;
        return std::vector<T>(s.pSolver->getVariableValuesPtr(), s.pSolver->getVariableValuesPtr() + n);
    }

    static std::string firstChanged(const std::vector<T>& before, const Built& s)
    {
        const std::vector<T> after = allValues(s);
        for (std::size_t i = 0; i < before.size(); ++i)
        {
            if (std::memcmp(&before[i], &after[i], sizeof(T)) != 0)
                return "value " + std::to_string(i);
        }
        return std::string();
    }
};

// Each case puts the solver where a step cannot move the time and takes it back. The
// refused steps leave every value as it was, bit for bit, and leave no trace: taken back,
// the solver steps on as a twin that went through the same calls without the refused steps.
template <typename P> void cannotMove()
{
    using Built = typename Kind<P>::Built;
    using T = typename Kind<P>::T;
    using Call = std::function<void(Built&)>;
    const auto stepSize = [](double dT) { return [dT](Built& s) { s.pSolver->setStepSize(dT); }; };
    const auto time = [](double t) { return [t](Built& s) { s.pSolver->setParameterValue("t", T(t)); }; };
    const struct Case
    {
        const char* what;
        Call put, takeBack;
        std::string keys;
    } cases[] = {
        {"a step size of 0", stepSize(0), stepSize(cStep), msg::scZeroOrNegDeltaT},
        {"a negative step size", stepSize(-1), stepSize(cStep), msg::scZeroOrNegDeltaT},
        {"a step size that is not a number", stepSize(cNaN), stepSize(cStep), msg::scZeroOrNegDeltaT},
        {"an infinite step size", stepSize(cInf), stepSize(cStep), msg::scTimeCannotMove},
        {"a time that is not a number", time(cNaN), time(0.3), msg::scTimeNotFinite},
        {"an infinite time", time(-cInf), time(0.3), msg::scTimeNotFinite},
        {"a time the step cannot change", time(1e20), time(0.3), msg::scTimeCannotMove},
        {"a next time beyond the doubles",
         [](Built& s) {
             s.pSolver->setStepSize(1e300);
             s.pSolver->setParameterValue("t", T(DBL_MAX));
         },
         [](Built& s) {
             s.pSolver->setParameterValue("t", T(0.3));
             s.pSolver->setStepSize(cStep);
         },
         msg::scTimeCannotMove},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Built s, twin;
        Kind<P>::start(s);
        Kind<P>::start(twin);
        for (Built* p : {&s, &twin})
            c.put(*p);
        const std::vector<T> before = Kind<P>::allValues(s);
        EXPECT_EQ(s.pSolver->step(2), Solution::SolutionError);
        EXPECT_EQ(s.pSolver->getStatus(), Solution::SolutionError);
        EXPECT_EQ(Kind<P>::firstChanged(before, s), "");
        // One step at the time parameter is a step too.
        EXPECT_EQ(s.pSolver->solve(), Solution::SolutionError);
        EXPECT_EQ(Kind<P>::firstChanged(before, s), "");
        EXPECT_EQ(s.keys(), c.keys + "\n" + c.keys + "\n");
        // Nothing asked for, nothing refused.
        EXPECT_EQ(s.pSolver->step(0), Solution::OK);

        for (Built* p : {&s, &twin})
        {
            c.takeBack(*p);
            ASSERT_EQ(p->pSolver->step(2), Solution::OK) << p->keys();
        }
        EXPECT_EQ(test::firstDifference(s, twin), "");
    }
}

// A reset to a time that is not finite, or from which the step could not move, is refused
// and changes nothing; every step after it is refused until a reset succeeds, which then
// steps as a twin that was only reset.
template <typename P> void afterRefusedReset()
{
    using Built = typename Kind<P>::Built;
    using T = typename Kind<P>::T;
    const std::string afterRefusal = std::string(msg::scStepAfterRefusedReset) + "\n";
    const struct Case
    {
        double t0, dT;
        const char* key;
    } cases[] = {
        {cNaN, cStep, msg::scTimeNotFinite},  {cInf, cStep, msg::scTimeNotFinite}, {-cInf, cStep, msg::scTimeNotFinite},
        {1e20, cStep, msg::scTimeCannotMove}, {0.0, 0.0, msg::scZeroOrNegDeltaT},  {0.0, -1.0, msg::scZeroOrNegDeltaT},
        {0.0, cInf, msg::scTimeCannotMove},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.t0) + " by " + std::to_string(c.dT));
        Built s, twin;
        Kind<P>::start(s);
        Kind<P>::start(twin);
        s.pSolver->setStepSize(c.dT);
        const std::vector<T> before = Kind<P>::allValues(s);
        EXPECT_FALSE(s.pSolver->reset(c.t0));
        EXPECT_EQ(Kind<P>::firstChanged(before, s), "");
        EXPECT_EQ(s.keys(), std::string(c.key) + "\n");
        // A good step size does not lift the refusal: a reset must succeed first.
        s.pSolver->setStepSize(cStep);
        const std::vector<T> refused = Kind<P>::allValues(s);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            EXPECT_EQ(s.pSolver->step(1), Solution::SolutionError);
            EXPECT_EQ(s.pSolver->getStatus(), Solution::SolutionError);
            EXPECT_EQ(Kind<P>::firstChanged(refused, s), "");
        }
        EXPECT_EQ(s.keys(), std::string(c.key) + "\n" + afterRefusal + afterRefusal);

        for (Built* p : {&s, &twin})
        {
            ASSERT_TRUE(p->pSolver->reset(0.5)) << p->keys();
            ASSERT_EQ(p->pSolver->step(2), Solution::OK) << p->keys();
        }
        EXPECT_EQ(test::firstDifference(s, twin), "");
        EXPECT_EQ(test::re(s.value("t")), 0.5 + cStep + cStep);
    }
}
// Counts the consumer's calls; stops a run that would not stop by itself.
template <typename T> class Calls final : public sc::ISolverConsumer
{
public:
    explicit Calls(sc::ISolver<T>* pSolver) : _pSolver(pSolver) {}
    void progress() override
    {
        if (++count == 50)
            _pSolver->stopSimulation();
    }
    void finished(td::BYTE) override { ++count; }
    int count = 0;

private:
    sc::ISolver<T>* _pSolver;
};

// A simulation from a start a step cannot leave runs no step and calls no consumer; the
// variables and parameters stay bit for bit.
template <typename P> void simulationCannotStart()
{
    using Built = typename Kind<P>::Built;
    using T = typename Kind<P>::T;
    const struct Case
    {
        double t0, dT, tEnd;
        const char* key;
    } cases[] = {
        {cNaN, cStep, 1.0, msg::scTimeNotFinite},   {cInf, cStep, 1.0, msg::scTimeNotFinite},
        {-cInf, cStep, 1.0, msg::scTimeNotFinite},  {0.0, cInf, 1.0, msg::scTimeCannotMove},
        {1e20, cStep, 2e20, msg::scTimeCannotMove},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.t0) + " by " + std::to_string(c.dT));
        Built s;
        Kind<P>::start(s);
        const td::UINT4 n = s.pSolver->getNumberOfVariables() + s.pSolver->getNumberOfParameters();
        const std::vector<T> before(s.pSolver->getVariableValuesPtr(), s.pSolver->getVariableValuesPtr() + n);
        Calls<T> consumer(s.pSolver);
        EXPECT_FALSE(s.pSolver->simulate(c.t0, c.dT, c.tEnd, &consumer, 1));
        EXPECT_EQ(consumer.count, 0);
        EXPECT_EQ(std::memcmp(before.data(), s.pSolver->getVariableValuesPtr(), n * sizeof(T)), 0);
        EXPECT_EQ(s.keys(), std::string(c.key) + "\n");
        // A start it can leave runs.
        EXPECT_TRUE(s.pSolver->simulate(0.0, cStep, 0.5, &consumer, 1));
        EXPECT_GT(consumer.count, 0);
    }
}
template <typename T> class StepRefusals : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(StepRefusals, Builds);

TYPED_TEST(StepRefusals, AStepThatCannotMoveTheTimeChangesNothing)
{
    {
        SCOPED_TRACE("ODE");
        cannotMove<Pick<TypeParam, sl::ODESolver>>();
    }
    SCOPED_TRACE("DAE");
    cannotMove<Pick<TypeParam, sl::DAESolver>>();
}

TYPED_TEST(StepRefusals, AStepAfterARefusedResetIsRefusedUntilOneSucceeds)
{
    {
        SCOPED_TRACE("ODE");
        afterRefusedReset<Pick<TypeParam, sl::ODESolver>>();
    }
    SCOPED_TRACE("DAE");
    afterRefusedReset<Pick<TypeParam, sl::DAESolver>>();
}

TYPED_TEST(StepRefusals, ASimulationFromATimeAStepCannotLeaveRunsNoStep)
{
    {
        SCOPED_TRACE("ODE");
        simulationCannotStart<Pick<TypeParam, sl::ODESolver>>();
    }
    SCOPED_TRACE("DAE");
    simulationCannotStart<Pick<TypeParam, sl::DAESolver>>();
}

TYPED_TEST(StepRefusals, AResetWhoseInitialProblemFailsChangesNothing)
{
    // The sub-model's copy of a is NaN: the initial problem fails and reset(0) answers false.
    // The time stays, and so does the state of the transfer function, whose output was set
    // (a reset that succeeded would solve the state anew from it): every value, the status
    // symbols too, bit for bit. The steps are refused until a reset succeeds, after which
    // the model steps as a twin that went through the same calls without the refused reset.
    using P = Pick<TypeParam, sl::DAESolver>;
    using T = TypeParam;
    const std::string text =
        "Model [type = DAE, method = RK4, eps = 1e-12]:\nVars:\nx = 1\ny = 2\nu = 1\nParams:\n"
        "a = 1\nq = 0\nSubModel [type = NL, copyPars = 1]:\nVars:\nv = 0\nNLEs:\nv = 2*a\n"
        "PostProc:\n@main.q = v\nend\nODEs:\nx' = -x + q\nTFs:\ny / u = 2/(s + 1)\nNLEs:\nu = x\nend\n";
    typename Kind<P>::Built s, twin;
    for (auto* p : {&s, &twin})
    {
        ASSERT_TRUE(p->build(text)) << p->keys();
        p->pSolver->setStepSize(cStep);
        ASSERT_TRUE(p->pSolver->reset(0.0)) << p->keys();
        ASSERT_EQ(p->pSolver->step(3), Solution::OK) << p->keys();
        ASSERT_TRUE(p->pSolver->setParameterValue("a", T(cNaN)));
        ASSERT_TRUE(p->pSolver->setVariableValue("y", T(5)));
    }
    const std::vector<T> before = Kind<P>::allValues(s);
    EXPECT_FALSE(s.pSolver->reset(0.0));
    EXPECT_EQ(s.pSolver->getStatus(), Solution::SubmodelFailed);
    EXPECT_EQ(Kind<P>::firstChanged(before, s), "");
    EXPECT_EQ(s.pSolver->step(1), Solution::SolutionError);
    EXPECT_EQ(Kind<P>::firstChanged(before, s), "");
    for (auto* p : {&s, &twin})
    {
        ASSERT_TRUE(p->pSolver->setParameterValue("a", T(1)));
        ASSERT_TRUE(p->pSolver->reset(3 * cStep)) << p->keys();
        ASSERT_EQ(p->pSolver->step(3), Solution::OK) << p->keys();
    }
    EXPECT_EQ(test::firstDifference(s, twin), "");
    EXPECT_NEAR(test::re(s.value("q")), 2, 1e-12);
}
} // namespace
