// How a DAE model's transfer functions start: at a reset, and at the start of every
// repetition of a run, each function's first state is solved from its output equation with
// the values as they stand, on both roads, in every method and in both builds.
#include <cmath>
#include <complex>
#include <string>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "DAERoads.h"

namespace
{
using sc::Solution;
using test::BothRoads;
using test::Cmplx;
using test::DAEModel;
using test::firstDifferenceByName;
using test::re;
using test::s_daeMethods;
using test::sameBits;
using test::valueOf;

template <typename T> class TFStart : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(TFStart, Builds);

// u = 1 and every output at its rest value: first and second order, with and without a
// direct term, a derivative (the input equation of a polynomial) and coefficients read from
// parameters. Before the rule the first state took the output's value and y1 stepped to
// 3.81 after 0.1.
DAEModel atRest()
{
    DAEModel m;
    m.vars = {{"y1", "2"}, {"y2", "2"}, {"y3", "3"}, {"y4", "3"}, {"y5", "0"}, {"y6", "0"}, {"y7", "6"}, {"u", "1"}};
    m.params = {{"K", "6"}, {"T", "0.5"}};
    m.tfs = {"y1 / u = 2/(s + 1)",         "y2 / u = 4/(s^2 + 3*s + 2)",
             "y3 / u = (2*s + 6)/(s + 2)", "y4 / u = (s^2 + 4*s + 6)/(s^2 + 3*s + 2)",
             "y5 / u = s/(s + 1)",         "y6 / u = 2*s",
             "y7 / u = K/(T*s + 1)"};
    m.nles = {"u = 1"};
    return m;
}

TYPED_TEST(TFStart, FunctionsStartedAtRestStayAtRestInEveryMethodOnBothRoads)
{
    using T = TypeParam;
    const DAEModel m = atRest();
    for (const char* method : s_daeMethods)
    {
        SCOPED_TRACE(method);
        BothRoads<T> roads(m, method);
        ASSERT_TRUE(roads.built);
        ASSERT_TRUE(roads.start(0.1));
        EXPECT_TRUE(roads.text.log.messages.empty()) << roads.text.keys();
        EXPECT_TRUE(roads.xml.log.messages.empty());
        for (int k = 1; k <= 20; ++k)
        {
            for (sc::ISolver<T>* s : roads.solvers)
            {
                ASSERT_EQ(s->step(1), Solution::OK) << k;
                for (const auto& [y, rest] : m.vars)
                    ASSERT_TRUE(sameBits(valueOf(*s, y), T(std::stod(rest)))) << y << " at step " << k;
            }
            ASSERT_EQ(firstDifferenceByName(*roads.text.pSolver, *roads.xml.pSolver), "") << k;
        }
    }
}

// The same model run on, and run with a reset at the time it has reached: the reset moves
// no value, so the steps after it agree bit for bit (values, statuses, iterations), on each
// road, in every method. The first iteration of a step after it solves with the last
// factorisation, as it would without the reset: in the second and third model the Jacobian
// reads variables (a coefficient of a transfer function, a damping of an ODE) and the steps
// end at a tolerance of 1e-6, so a factorisation at the step's start would move them by ulps.
TYPED_TEST(TFStart, AResetAtTheCurrentTimeStepsBitForBitAsTheRunWithoutIt)
{
    using T = TypeParam;
    DAEModel functions;
    functions.vars = {{"y1", "0"}, {"y2", "0"}, {"y3", "0"}, {"y4", "0"}, {"y5", "0"}, {"z", "1"}, {"u", "0"}};
    functions.params = {{"K", "2"}, {"T", "0.3"}};
    functions.tfs = {"y1 / u = 2/(s + 1)", "y2 / u = 4/(s^2 + 3*s + 2)", "y3 / u = (2*s + 6)/(s + 2)",
                     "y4 / y1 = K/(T*s + 1)", "y5 / u = z/(s + 3)"};
    functions.nles = {"u = 1 + 0.5*sin(3*t)", "z^2 + y1*z = 2"};
    DAEModel coefficient;
    coefficient.vars = {{"y0", "0"}, {"u", "0"}, {"x", "0.5"}};
    coefficient.tfs = {"y0 / u = 1/(s^2 + x*s + 1)"};
    coefficient.nles = {"u = 1", "x = 0.5 + 0.1*y0"};
    coefficient.eps = "1e-6";
    DAEModel odes;
    odes.vars = {{"y0", "0"}, {"v", "0"}, {"u", "0"}, {"x", "0.5"}};
    odes.odes = {"y0' = v", "v' = u - y0 - x*v"};
    odes.nles = {"u = 1", "x = 0.5 + 0.1*y0"};
    odes.eps = "1e-6";
    for (const DAEModel* m : {&functions, &coefficient, &odes})
    {
        for (const char* method : s_daeMethods)
        {
            SCOPED_TRACE(std::string(method) + ": " + m->text(method, false));
            BothRoads<T> run(*m, method), withReset(*m, method);
            ASSERT_TRUE(run.built && withReset.built);
            ASSERT_TRUE(run.start(0.05) && withReset.start(0.05));
            for (int road = 0; road < 2; ++road)
            {
                sc::ISolver<T>* a = run.solvers[road];
                sc::ISolver<T>* b = withReset.solvers[road];
                ASSERT_EQ(a->step(7), Solution::OK);
                ASSERT_EQ(b->step(7), Solution::OK);
                ASSERT_TRUE(b->reset(re(valueOf(*b, "t"))));
                for (int k = 1; k <= 13; ++k)
                    ASSERT_TRUE(test::stepAlike(*a, *b)) << road << " step " << k;
            }
            EXPECT_TRUE(withReset.text.log.messages.empty()) << withReset.text.keys();
        }
    }
}

// From rest at u = 1, u steps to 2 at t = 0: the responses of 2/(s + 1), 4/(s^2 + 3*s + 2)
// and (2*s + 6)/(s + 2) against their closed forms. y4 / U = K/(s + 1) rests at 2 with K = 2
// and U = 1; both double before a second reset, which keeps y4 at 2 (its state takes 0.5),
// and y4 goes from there towards 8.
TYPED_TEST(TFStart, StepResponsesFollowTheirClosedForms)
{
    using T = TypeParam;
    DAEModel m;
    m.vars = {{"y1", "2"}, {"y2", "2"}, {"y3", "3"}, {"y4", "2"}, {"u", "1"}};
    m.params = {{"U", "1"}, {"K", "2"}};
    m.tfs = {"y1 / u = 2/(s + 1)", "y2 / u = 4/(s^2 + 3*s + 2)", "y3 / u = (2*s + 6)/(s + 2)", "y4 / U = K/(s + 1)"};
    m.nles = {"u = U"};
    const double dT = 0.01;
    const double tolerances[] = {2e-2, 5e-5, 5e-10, 1e-13};
    for (int method = 0; method < 4; ++method)
    {
        SCOPED_TRACE(s_daeMethods[method]);
        BothRoads<T> roads(m, s_daeMethods[method]);
        ASSERT_TRUE(roads.built);
        ASSERT_TRUE(roads.start(dT));
        for (sc::ISolver<T>* s : roads.solvers)
        {
            ASSERT_TRUE(s->setParameterValue("U", T(2)));
            ASSERT_TRUE(s->setParameterValue("K", T(4)));
            ASSERT_TRUE(s->reset(0.0));
            EXPECT_EQ(valueOf(*s, "y4"), T(2));
            EXPECT_EQ(valueOf(*s, "y4'x1"), T(0.5));
        }
        for (int k = 1; k <= 100; ++k)
        {
            for (sc::ISolver<T>* s : roads.solvers)
            {
                ASSERT_EQ(s->step(1), Solution::OK) << k;
                const double t = k * dT;
                const double expected[] = {2 + 2 * (1 - std::exp(-t)), 2 + 2 - 4 * std::exp(-t) + 2 * std::exp(-2 * t),
                                           3 + 3 - std::exp(-2 * t), 8 - 6 * std::exp(-t)};
                const char* names[] = {"y1", "y2", "y3", "y4"};
                for (int i = 0; i < 4; ++i)
                    ASSERT_NEAR(std::abs(valueOf(*s, names[i]) - T(expected[i])), 0, tolerances[method])
                        << names[i] << " at t = " << t;
            }
            ASSERT_EQ(firstDifferenceByName(*roads.text.pSolver, *roads.xml.pSolver), "") << k;
        }
    }
}

// A first state without weight in the output equation (s/(s^2 + 1), or a gain that is 0):
// the states stay and a warning stands at the function, at its statement in the model text
// (line and column of its first token) and at its Eq line in the document. A function that
// agrees with its output is not warned of; a gain that is no longer 0 is solved for.
TYPED_TEST(TFStart, AFirstStateWithoutWeightKeepsTheStatesWithAWarningAtTheFunction)
{
    using T = TypeParam;
    DAEModel m;
    m.vars = {{"y1", "1"}, {"y2", "1"}, {"y3", "0"}, {"u", "1"}};
    m.params = {{"K", "0"}};
    m.tfs = {"y1 / u = s/(s^2 + 1)", "y2 / u = K/(s + 1)", "y3 / u = K/(s + 2)"};
    m.nles = {"u = 1"};
    // Text: the header's 3 lines, the model line, Vars and 4 variables, Params and K, TFs:
    // the functions on lines 13 to 15. Document: declaration, root, Vars, 4 Var, /Vars, Params,
    // K, /Params, TFs: the Eq elements on lines 13 to 15.
    const std::pair<td::UINT4, td::UINT4> textPlaces[] = {{13, 1}, {14, 1}};
    const td::UINT4 xmlLines[] = {13, 14};
    BothRoads<T> roads(m, "RK4");
    ASSERT_TRUE(roads.built);
    ASSERT_TRUE(roads.start(0.1));
    for (int road = 0; road < 2; ++road)
    {
        sc::ISolver<T>* s = roads.solvers[road];
        const test::RecordingLog& log = road == 0 ? roads.text.log : roads.xml.log;
        ASSERT_EQ(log.messages.size(), 2u) << road;
        for (std::size_t i = 0; i < 2; ++i)
        {
            const test::RecordingLog::Message& w = log.messages[i];
            EXPECT_EQ(w.text, "@SC.TFOutputCannotBeMet") << road << " " << i;
            EXPECT_EQ(w.type, sc::ILog::Warning);
            EXPECT_EQ(w.line, road == 0 ? textPlaces[i].first : xmlLines[i]) << road << " " << i;
            EXPECT_EQ(w.col, road == 0 ? textPlaces[i].second : 0u) << road << " " << i;
        }
        for (const char* state : {"y1'x1", "y1'x2", "y2'x1", "y3'x1"})
            EXPECT_EQ(valueOf(*s, state), T(0)) << road << " " << state;
        ASSERT_TRUE(s->setParameterValue("K", T(3)));
        ASSERT_TRUE(s->reset(0.0));
        EXPECT_EQ(log.messages.size(), 3u) << road;
        // y2 = 3*x1: the state takes 1/3; y3 = 3*x1 agrees with 0 and its state stays.
        EXPECT_NEAR(std::abs(valueOf(*s, "y2'x1") - T(1.0 / 3)), 0, 1e-15) << road;
        EXPECT_EQ(valueOf(*s, "y3'x1"), T(0)) << road;
    }
}

// Every repetition of a run starts its function from its output: PostProc puts the output
// back at 2 after each step, so every repetition runs as the first, from the state 1 where
// y = 2*x holds, and ends where a run of one repetition does, near 1 + e^-1 (x' = 0.5 - x).
TYPED_TEST(TFStart, EveryRepetitionOfARunStartsItsFunctionsFromTheirOutputs)
{
    using T = TypeParam;
    const std::string body = std::string("Model [type = DAE, method = RK6, eps = 1e-12") +
                             (sl::ValueTraits<T>::isComplex ? ", domain = cmplx" : "") +
                             "]:\nVars:\ny = 2\nu = 0.5\nParams:\nyEnd = 0\nTFs:\ny / u = 2/(s + 1)\n"
                             "NLEs:\nu = 0.5\nPostProc:\nyEnd = y\ny = 2\n";
    test::BuiltSolver<T, sl::DAESolver<T>> once, thrice;
    ASSERT_TRUE(once.build(body + "end\n")) << once.keys();
    ASSERT_TRUE(thrice.build(body + "Repeats:\nif repeat# < 2\n    repeat\nend\nend\n")) << thrice.keys();
    struct Run final : sc::ISolverConsumer
    {
        void progress() override {}
        void finished(td::BYTE) override {}
    } run;
    for (sc::ISolver<T>* s : {static_cast<sc::ISolver<T>*>(once.pSolver), static_cast<sc::ISolver<T>*>(thrice.pSolver)})
    {
        s->setMaxReps(10);
        ASSERT_TRUE(s->simulate(0.0, 0.1, 1.0, &run, 0));
    }
    EXPECT_EQ(re(thrice.place(0)), 2.0);
    EXPECT_TRUE(sameBits(once.value("yEnd"), thrice.value("yEnd"))) << once.value("yEnd") << thrice.value("yEnd");
    EXPECT_NEAR(std::abs(thrice.value("yEnd") - T(1 + std::exp(-1.0))), 0, 1e-9);
}
} // namespace
