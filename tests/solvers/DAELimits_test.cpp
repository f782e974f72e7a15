// Limits in the Newton systems of DAE steps (and of a static solve): a limit whose bounds are
// never met steps as the model written without it, bit for bit, in every method, before and
// after a change of step size; at a bound the entries are those of the limited value, and a
// kept factorisation follows a limit to and from its bounds.
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SolverSupport.h"

namespace
{
using sc::Solution;
using test::Cmplx;
using test::s_daeMethods;

template <typename T> using DAE = test::BuiltSolver<T, sl::DAESolver<T>>;

// Bounds no value of these models comes near.
const std::string s_wide = ", -1e300, 1e300)";

// eps empty: the model's default.
std::string daeModel(const std::string& method, const std::string& body, const std::string& eps = "1e-10")
{
    const std::string tolerance = eps.empty() ? "" : ", eps = " + eps;
    return "Model [type = DAE, method = " + method + tolerance + "]:\n" + body + "end\n";
}

// The text with every "{" opening a limit (limited; its bounds close it at "}") or a bracket
// (plain).
std::string written(std::string text, bool limited, const std::string& bounds = s_wide)
{
    std::string out;
    for (char c : text)
    {
        if (c == '{')
            out += limited ? "lim(" : "(";
        else if (c == '}')
            out += limited ? bounds : ")";
        else
            out += c;
    }
    return out;
}

// The model of body under method, built, with step dT and reset at t = 0.
template <typename T>
::testing::AssertionResult started(DAE<T>& s, const std::string& body, double dT, const char* method = "Euler")
{
    if (!s.build(daeModel(method, body)))
        return ::testing::AssertionFailure() << body << s.keys();
    s.pSolver->setStepSize(dT);
    if (!s.pSolver->reset(0.0))
        return ::testing::AssertionFailure() << body << ": reset refused" << s.keys();
    return ::testing::AssertionSuccess();
}

template <typename T> td::UINT4 factorisations(DAE<T>& s)
{
    const sparse::FactorStats stats = s.pSolver->getFactorStats();
    return stats.factorisations + stats.refactorisations;
}

// Every symbol and every status place (repetition, pass, iterations, status, eps, norm,
// times) of the two solvers bit for bit; the first that differs, or empty.
template <typename T> std::string firstDifferentValue(DAE<T>& a, DAE<T>& b)
{
    const std::string symbols = test::firstDifference(a, b);
    if (!symbols.empty())
        return symbols;
    for (td::UINT4 k = 0; k < 10; ++k)
    {
        const T pa = a.place(k), pb = b.place(k);
        if (std::memcmp(&pa, &pb, sizeof(T)) != 0)
            return "status place " + std::to_string(k);
    }
    return std::string();
}

// Steps both solvers one step at a time, nSteps of them, comparing after each.
template <typename T> void stepAlike(DAE<T>& plain, DAE<T>& limited, int nSteps, const std::string& where)
{
    for (int k = 1; k <= nSteps; ++k)
    {
        const Solution a = plain.pSolver->step(1), b = limited.pSolver->step(1);
        ASSERT_EQ(a, Solution::OK) << where << ", step " << k << plain.keys();
        ASSERT_EQ(b, a) << where << ", step " << k << limited.keys();
        ASSERT_EQ(limited.pSolver->getNumberOfIterations(), plain.pSolver->getNumberOfIterations())
            << where << ", step " << k;
        ASSERT_EQ(firstDifferentValue(plain, limited), "") << where << ", step " << k;
        ASSERT_EQ(factorisations(limited), factorisations(plain)) << where << ", step " << k;
    }
}

template <typename T> class DAELimits : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(DAELimits, Builds);

TYPED_TEST(DAELimits, ALimitNeverMetStepsAsTheModelWithoutIt)
{
    // Each body with its limits ({...}) written as lim with bounds far away, and as brackets.
    // The limited model keeps a factorisation exactly where the plain one does, and every
    // step (values, status places, iterations, factorisations) is the same bit for bit, also
    // after the step size changes.
    const char* const bodies[] = {
        // A nonlinear right side: every Jacobian entry reads x only through the limit.
        "Vars:\nx = 3\nODEs:\nx' = {-5*x*x*x}\n",
        // An algebraic equation limited as a whole.
        "Vars:\nx = 3\ny = 0\nParams:\np = 1\nODEs:\nx' = -x\nNLEs:\n{3*y + 0.5*y*y} = p + x\n",
        // A right side linear in x whose derivative follows t: a kept factorisation.
        "Vars:\nx = 1\nODEs:\nx' = {-x*cos(t)}\n",
        // Limits within limits: the outer one's derivatives reach through the inner one.
        "Vars:\nx = 0.5\ny = 0.3\nODEs:\nx' = {-x + 0.3*{x*y}}\nNLEs:\n{3*y + 0.1*{x + x}} = x\n",
        // A limit's value in another state's entry, and the state of a transfer function.
        "Vars:\nx = 1\nw = 0.5\ny = 0\nu = 0\nODEs:\nx' = -x\nw' = -w*{x*x}\nTFs:\ny / u = 1/(s + 2)\nNLEs:\n"
        "u = {w*w}\n",
        // The stage coefficients fold into the literal of the derivative, -15 x^2 or -7.5 x^2.
        "Vars:\nx = 3\nODEs:\nx' = {-5*x^3}\n",
        "Vars:\nx = 3\nODEs:\nx' = {-x*x*x*2.5}\n",
        // A divisor folds into the derivative's literal too.
        "Vars:\nx = 3\nODEs:\nx' = {-x*x*0.7}/1.3\n",
        // Like terms of an algebraic equation: their literals fold into one, 0.1 among them.
        "Vars:\nx = 3\ny = 0\nODEs:\nx' = -x\nNLEs:\n{0.1*y} + 0.2*y + 0.3*y = x\n",
        // x*x - x*x: the entry of the model without the limit is a constant, -1.
        "Vars:\nx = 3\nODEs:\nx' = -x + ({x*x} - x*x)\n",
        "Vars:\nx = 3\ny = 1\nODEs:\nx' = -x\nNLEs:\n{y*y*x} - y*y*x + 2*y = x\n",
        // Conditional algebraic equations: the entries of each branch are those of the branch
        // without its limits. x falls below 2 and 1 within the steps.
        "Vars:\nx = 3\ny = 0\nODEs:\nx' = -x\nNLEs:\nif x > 1\n{0.1*y} + 0.2*y + 0.3*y = x\nelse\n{y*y*x} - y*y*x + "
        "2*y = x\nend\n",
        "Vars:\nx = 3\ny = 0\nODEs:\nx' = -x\nNLEs:\nswitch\ncase x > 2\n{0.1*y} + 0.2*y + 0.3*y = x\ncase x > 1\n{3*y "
        "+ "
        "0.5*y*y} = x\ndefault\n{y*y*x} - y*y*x + 2*y = x\nend\n",
        // A limit in the condition, and an if within the else branch.
        "Vars:\nx = 3\ny = 1\nODEs:\nx' = {-0.7*x}\nNLEs:\nif {x} > 2\n{0.1*y} + 0.2*y + 0.3*y = x\nelse\nif x > "
        "1\n{3*y "
        "+ 0.5*y*y} = x\nelse\n{y*y*x} - y*y*x + 2*y = x\nend\nend\n",
        // A condition on time alone: the entries are constant, a factorisation is kept; the
        // right side reads the variable the conditional equation gives.
        "Vars:\nx = 3\ny = 0\nODEs:\nx' = -x + 0.1*y\nNLEs:\nif t < 0.5\n{0.1*y} + 0.2*y + 0.3*y = x\nelse\n{0.2*y} + "
        "0.3*y = x\nend\n",
    };
    // Step sizes, each followed by a quarter of it, and the tolerances the steps end at.
    const std::pair<double, std::string> steps[] = {{0.1, "1e-10"}, {0.3, "1e-10"}, {0.1, ""}, {0.3, ""}};
    for (const char* body : bodies)
    {
        for (const char* method : s_daeMethods)
        {
            for (const auto& [dT, eps] : steps)
            {
                const std::string where = std::string(method) + ", dT " + std::to_string(dT) + ", eps " +
                                          (eps.empty() ? "default" : eps) + ": " + written(body, true);
                DAE<TypeParam> plain, limited;
                ASSERT_TRUE(plain.build(daeModel(method, written(body, false), eps))) << where << plain.keys();
                ASSERT_TRUE(limited.build(daeModel(method, written(body, true), eps))) << where << limited.keys();
                ASSERT_GT(limited.pSolver->getFnLimits()->size(), 0u);
                EXPECT_EQ(limited.pSolver->keepsFactorisation(), plain.pSolver->keepsFactorisation()) << where;
                for (DAE<TypeParam>* p : {&plain, &limited})
                {
                    p->pSolver->setStepSize(dT);
                    ASSERT_TRUE(p->pSolver->reset(0.0)) << where;
                }
                stepAlike(plain, limited, 5, where);
                for (DAE<TypeParam>* p : {&plain, &limited})
                    p->pSolver->setStepSize(dT / 4);
                stepAlike(plain, limited, 5, where + " after dT/4");
                // A reset starts both over alike.
                for (DAE<TypeParam>* p : {&plain, &limited})
                    ASSERT_TRUE(p->pSolver->reset(0.0)) << where;
                stepAlike(plain, limited, 2, where + " after a reset");
            }
        }
    }
}

TYPED_TEST(DAELimits, ALimitInABranchNotTakenStepsAsTheModelWithoutIt)
{
    // The limit ({...}) stands in a branch no step takes. In the first model y follows x,
    // which falls by about 5e-10 a step, across the upper bound of the limit: the step that
    // crosses it moves y by less than the steps that end a step, and ends at once as in the
    // model with the limit written as brackets. In the others the limit ({3} between -2 and
    // 1) stands beyond its bound from the start, beside a taken branch or case that reads a
    // limit never met, a transfer function among the equations of the last.
    const std::string taken = "lim(0.1*y, -1e300, 1e300) + 0.2*y + 0.3*y = x\n";
    const struct
    {
        std::string body;
        const char* bounds;
    } cases[] = {
        {"Vars:\nx = 0.5000000012\ny = 0\nODEs:\nx' = -1e-9*x\nNLEs:\nif t > 100\n{y} = x\nelse\ny = x\nend\n",
         ", -1e300, 0.5)"},
        {"Vars:\nx = 1\ny = 0\nParams:\np = -1\nODEs:\nx' = -x*x + 0.1*y\nNLEs:\nif p > 0\ny = {3}\nelse\n" + taken +
             "end\n",
         ", -2, 1)"},
        {"Vars:\nx = 1\ny = 0\nu = 0\nw = 0\nParams:\np = -1\nODEs:\nx' = -x + 0.1*w\nTFs:\nw / u = 1/(s + 2)\nNLEs:\n"
         "u = x*x\nswitch\ncase p > 0\ny = {3}\ndefault\n" +
             taken + "end\n",
         ", -2, 1)"},
    };
    for (const auto& c : cases)
    {
        for (const char* method : s_daeMethods)
        {
            const std::string where = std::string(method) + ": " + written(c.body, true, c.bounds);
            DAE<TypeParam> plain, limited;
            ASSERT_TRUE(started(plain, written(c.body, false, c.bounds), 1, method)) << where;
            ASSERT_TRUE(started(limited, written(c.body, true, c.bounds), 1, method)) << where;
            stepAlike(plain, limited, 6, where);
            if (c.body == cases[0].body)
            {
                EXPECT_LT(test::re(limited.value("y")), 0.5) << where;
            }
        }
    }
}

TYPED_TEST(DAELimits, ALimitedCubicDecayStepsAsItsRecurrence)
{
    // x' = lim(-5 x^3) from x = 3, dT = 0.1, under Euler: x_(n+1) solves x + 5 dT x^3 = x_n
    // (Newton in the test); five steps, then five of dT/4. Each step ends OK in a few
    // iterations, as the model without the limit does.
    DAE<TypeParam> s;
    double x = 3, dT = 0.1;
    ASSERT_TRUE(started(s, "Vars:\nx = 3\nODEs:\nx' = lim(-5*x^3" + s_wide + "\n", dT));
    EXPECT_FALSE(s.pSolver->keepsFactorisation());
    for (int k = 1; k <= 10; ++k)
    {
        if (k == 6)
        {
            dT /= 4;
            s.pSolver->setStepSize(dT);
        }
        ASSERT_EQ(s.pSolver->step(1), Solution::OK) << k << s.keys();
        EXPECT_LE(s.pSolver->getNumberOfIterations(), 6u) << k;
        double next = x;
        for (int i = 0; i < 60; ++i)
            next -= (next + 5 * dT * next * next * next - x) / (1 + 15 * dT * next * next);
        x = next;
        EXPECT_NEAR(std::abs(s.value("x") - TypeParam(x)), 0, 1e-12) << k;
    }
}

TYPED_TEST(DAELimits, ALimitedDecayStepsByTheStabilityFunction)
{
    // x' = lim(-x) from x = 1: x_n = R(-dT)^n, R the method's stability function; five steps
    // of dT, then five of dT/4 from there.
    for (int m = 0; m < 4; ++m)
    {
        DAE<TypeParam> s;
        ASSERT_TRUE(s.build(daeModel(s_daeMethods[m], "Vars:\nx = 1\nODEs:\nx' = lim(-x" + s_wide + "\n"))) << s.keys();
        EXPECT_TRUE(s.pSolver->keepsFactorisation()) << s_daeMethods[m];
        s.pSolver->setStepSize(0.2);
        ASSERT_TRUE(s.pSolver->reset(0.0));
        ASSERT_EQ(s.pSolver->step(5), Solution::OK) << s_daeMethods[m];
        const double x5 = std::pow(test::stabilityFunction(m, -0.2), 5);
        EXPECT_NEAR(std::abs(s.value("x") - TypeParam(x5)), 0, 1e-12) << s_daeMethods[m];
        s.pSolver->setStepSize(0.05);
        ASSERT_EQ(s.pSolver->step(5), Solution::OK) << s_daeMethods[m];
        EXPECT_NEAR(std::abs(s.value("x") - TypeParam(x5 * std::pow(test::stabilityFunction(m, -0.05), 5))), 0, 1e-12)
            << s_daeMethods[m];
    }
}

TYPED_TEST(DAELimits, AKeptFactorisationFollowsALimitToAndFromItsBound)
{
    // x' = lim(-x, -0.5, 10) from x = 3.02 under Euler: the Jacobian reads no variable, but
    // its entry is -1 at the bound and -1 - dT while the limit is free. x falls by 0.5 dT a
    // step while it stays at or above 0.5, then decays as x_n / (1 + dT). The step that
    // crosses begins at the bound and ends free: its iterations take the free Jacobian once
    // they leave the bound, and end in as few as those of any other step.
    DAE<TypeParam> s;
    const double dT = 0.1;
    ASSERT_TRUE(started(s, "Vars:\nx = 3.02\nODEs:\nx' = lim(-x, -0.5, 10)\n", dT));
    ASSERT_TRUE(s.pSolver->keepsFactorisation());
    double x = 3.02;
    bool crossed = false;
    for (int k = 1; k <= 60; ++k)
    {
        const td::UINT4 before = factorisations(s);
        ASSERT_EQ(s.pSolver->step(1), Solution::OK) << k << s.keys();
        const bool bound = x - 0.5 * dT >= 0.5;
        x = bound ? x - 0.5 * dT : x / (1 + dT);
        EXPECT_NEAR(std::abs(s.value("x") - TypeParam(x)), 0, 1e-12) << k;
        EXPECT_LE(s.pSolver->getNumberOfIterations(), 3u) << k;
        if (!bound && !crossed)
        {
            // The crossing step took the free Jacobian within its iterations.
            crossed = true;
            EXPECT_EQ(factorisations(s), before + 1) << k;
        }
    }
    EXPECT_TRUE(crossed);
}

TYPED_TEST(DAELimits, AnEntryAtABoundIsTheDerivativeOfTheLimitedValue)
{
    // x' = lim(-x^3, -1, 1e300) from x = 3.05 under Euler: at the bound the right side is -1,
    // its derivative 0, and x falls by dT a step while it stays at or above 1; free, x solves
    // x + dT x^3 = x_n. At the bound each step takes the entries of the limited value and ends
    // in as few iterations as a linear equation does (the derivative of the argument in their
    // place, -3 dT x^2 - 1 for -1, takes tens of them). The same with the right side y given
    // by a branch of an if, and by a case of a switch.
    const char* const bodies[] = {
        "Vars:\nx = 3.05\nODEs:\nx' = lim(-x^3, -1, 1e300)\n",
        "Vars:\nx = 3.05\ny = -1\nODEs:\nx' = y\nNLEs:\nif x > 0\ny = lim(-x^3, -1, 1e300)\nelse\ny = -x\nend\n",
        "Vars:\nx = 3.05\ny = -1\nODEs:\nx' = y\nNLEs:\nswitch\ncase x < 0\ny = -x\ndefault\ny = lim(-x^3, -1, "
        "1e300)\nend\n",
    };
    for (const char* body : bodies)
    {
        DAE<TypeParam> s;
        const double dT = 0.1;
        ASSERT_TRUE(started(s, body, dT));
        double x = 3.05;
        int free = 0;
        for (int k = 1; k <= 30; ++k)
        {
            ASSERT_EQ(s.pSolver->step(1), Solution::OK) << body << k << s.keys();
            if (x - dT >= 1)
                x -= dT;
            else
            {
                ++free;
                double next = x;
                for (int i = 0; i < 60; ++i)
                    next -= (next + dT * next * next * next - x) / (1 + 3 * dT * next * next);
                x = next;
            }
            EXPECT_NEAR(std::abs(s.value("x") - TypeParam(x)), 0, 1e-12) << body << k;
            EXPECT_LE(s.pSolver->getNumberOfIterations(), free ? 6u : 2u) << body << k;
        }
        EXPECT_GT(free, 5) << body;
    }
}

TYPED_TEST(DAELimits, AKeptFactorisationFollowsAnEntryThatReadsAVariableAtABound)
{
    // x' = -x + (lim(x*x, -1e300, 0.5) - x*x) from x = 3 under Euler: free the right side is
    // -x and the Jacobian constant, so the model keeps a factorisation (as x' = -x + (x*x - x*x)
    // does); at the bound it is 0.5 - x - x^2, whose entry reads x. While x*x stays at or above
    // 0.5, x solves dT x^2 + (1 + dT) x = x_n + 0.5 dT, each step in the iterations of Newton's
    // method (a factorisation kept through them would take more); then x_n / (1 + dT). The same
    // with the right side y given by a branch of an if whose condition reads the time alone.
    const char* const bodies[] = {
        "Vars:\nx = 3\nODEs:\nx' = -x + (lim(x*x, -1e300, 0.5) - x*x)\n",
        "Vars:\nx = 3\ny = -3.5\nODEs:\nx' = y\nNLEs:\nif t >= 0\ny = -x + (lim(x*x, -1e300, 0.5) - x*x)\nelse\ny = "
        "0\nend\n",
    };
    for (const char* body : bodies)
    {
        DAE<TypeParam> s;
        const double dT = 0.1;
        ASSERT_TRUE(started(s, body, dT));
        EXPECT_TRUE(s.pSolver->keepsFactorisation()) << body;
        double x = 3;
        int free = 0;
        for (int k = 1; k <= 40; ++k)
        {
            ASSERT_EQ(s.pSolver->step(1), Solution::OK) << body << k << s.keys();
            const double bound = (-(1 + dT) + std::sqrt((1 + dT) * (1 + dT) + 4 * dT * (x + 0.5 * dT))) / (2 * dT);
            free += bound * bound < 0.5;
            x = bound * bound >= 0.5 ? bound : x / (1 + dT);
            EXPECT_NEAR(std::abs(s.value("x") - TypeParam(x)), 0, 1e-12) << body << k;
            EXPECT_LE(s.pSolver->getNumberOfIterations(), 4u) << body << k;
        }
        EXPECT_GT(free, 5) << body;
    }
}

// Owns a solver made for a document.
struct Release
{
    void operator()(sl::DAESolver<double>* p) const { p->release(); }
};

// A DAE document with a limit in an ODE and in an algebraic equation, on the XML road.
std::string daeDocument(const std::string& method, const std::vector<std::string>& odes,
                        const std::vector<std::string>& nles)
{
    std::string xml = "<?xml version=\"1.0\"?><Model type=\"DAE\" domain=\"real\" eps=\"1e-10\" method=\"" + method +
                      "\"><Vars><Var name=\"x\" val=\"3\"/><Var name=\"y\" val=\"0\"/><Var name=\"w\" val=\"1\"/>"
                      "</Vars><Params dT=\"0.1\"><Param name=\"p\" val=\"1\"/></Params><ODEqs>";
    for (const std::string& ode : odes)
        xml += "<Eq fx=\"" + ode + "\"/>";
    xml += "</ODEqs><NLEqs>";
    for (const std::string& nle : nles)
        xml += "<Eq fx=\"" + nle + "\"/>";
    return xml + "</NLEqs></Model>";
}

TEST(DAELimitsOnTheXmlRoad, ALimitNeverMetStepsAsWithoutItAndAsOnTheTextRoad)
{
    // The plain model text is the reference of the plain and the limited document and of
    // the limited text: every step bit for bit (by name: the roads place generated symbols
    // apart), with its iterations, before and after the step size changes.
    const char* const odes[] = {"x' = {-x*y}", "w' = {-w*cos(t)}"};
    const char* const nle = "{3*y + 0.5*y*y} = p + x";
    for (const char* method : s_daeMethods)
    {
        std::vector<std::unique_ptr<DAE<double>>> texts;
        std::vector<std::unique_ptr<sl::DAESolver<double>, Release>> documents;
        std::vector<sl::DAESolver<double>*> solvers;
        test::RecordingLog xmlLog;
        for (bool limited : {false, true})
        {
            texts.push_back(std::make_unique<DAE<double>>());
            std::string body = "Vars:\nx = 3\ny = 0\nw = 1\nParams:\np = 1\nODEs:\n";
            for (const char* ode : odes)
                body += written(ode, limited) + "\n";
            body += "NLEs:\n" + written(nle, limited) + "\n";
            ASSERT_TRUE(texts.back()->build(daeModel(method, body))) << method << texts.back()->keys();
            solvers.push_back(texts.back()->pSolver);
            documents.emplace_back(DAE<double>::makeSolver(&xmlLog));
            sl::DAESolver<double>* pXml = documents.back().get();
            solvers.push_back(pXml);
            const std::string xml =
                daeDocument(method, {written(odes[0], limited), written(odes[1], limited)}, {written(nle, limited)});
            EXPECT_TRUE(pXml->initFromXML(td::String(xml.c_str()), 1)) << method << pXml->getErrorLog().c_str();
        }
        sl::DAESolver<double>& reference = *solvers[0];
        for (sl::DAESolver<double>* p : solvers)
        {
            EXPECT_EQ(p->keepsFactorisation(), reference.keepsFactorisation()) << method;
            p->setStepSize(0.1);
            EXPECT_TRUE(p->reset(0.0)) << method;
        }
        for (int k = 1; k <= 8; ++k)
        {
            if (k == 5)
            {
                for (sl::DAESolver<double>* p : solvers)
                    p->setStepSize(0.025);
            }
            for (std::size_t i = 0; i < solvers.size(); ++i)
            {
                const std::string where = std::string(method) + (i / 2 ? ", limited" : ", plain") +
                                          (i % 2 ? " document" : " text") + ", step " + std::to_string(k);
                ASSERT_EQ(solvers[i]->step(1), Solution::OK) << where;
                EXPECT_EQ(solvers[i]->getNumberOfIterations(), reference.getNumberOfIterations()) << where;
                for (const char* name : {"x", "y", "w"})
                {
                    double a = 0, b = 0;
                    ASSERT_TRUE(solvers[i]->getVariableValue(name, a)) << where;
                    ASSERT_TRUE(reference.getVariableValue(name, b)) << where;
                    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << where << ": " << name << " " << a << " " << b;
                }
            }
        }
    }
}

// A static solve with limits never met solves as the model without them: one limit (as
// before), limits within limits, whose outer derivatives reach through the inner ones, and
// like terms whose literals the model without the limit folds into one.
template <typename T> class StaticLimits : public ::testing::Test
{
};
TYPED_TEST_SUITE(StaticLimits, Builds);

TYPED_TEST(StaticLimits, ALimitNeverMetSolvesAsTheModelWithoutIt)
{
    struct Case
    {
        const char* kind;
        const char* body;
        // x at the solution (none given: 0).
        double x;
    } cases[] = {
        {"NL", "Vars:\nx = 1\nNLEs:\n{3*x + 0.5*x*x} = 2\n", -3 + std::sqrt(13.0)},
        {"NL", "Vars:\nx = 1\ny = 0.5\nNLEs:\n{3*x + 0.5*{x*y}} = 2\n{y*y} + x = 1.5\n", 0},
        // Like terms whose literals fold into one, 0.1 among them: 0.6 x = 2.
        {"NL", "Vars:\nx = 1\nNLEs:\n{0.1*x} + 0.2*x + 0.3*x = 2\n", 10.0 / 3},
        {"NL", "Vars:\nx = 0.3\nNLEs:\n{0.1*x} + 0.2*x + 0.3*x = 2.3\n", 23.0 / 6},
        {"NL", "Vars:\nx = 1\ny = 1\nNLEs:\n{0.1*x} + 0.2*x + 0.3*x + y = 2\ny*0.7 - x*0.3 = 1\n", 5.0 / 9},
        // The same in the branches of conditional equations, a limit in a condition too.
        {"NL", "Vars:\nx = 1\nNLEs:\nif x > 0\n{0.1*x} + 0.2*x + 0.3*x = 2\nelse\n{x*x} - x*x + x = 1\nend\n",
         10.0 / 3},
        {"NL",
         "Vars:\nx = 1\ny = 1\nNLEs:\nswitch\ncase {y} > 5\ny = 6\ndefault\n{0.1*x} + 0.2*x + 0.3*x + y = 2\nend\n"
         "y*0.7 - x*0.3 = 1\n",
         5.0 / 9},
        {"WLS", "Vars:\nx = 0.3\nWLSEs:\nif x > 0\n{0.1*x} + 0.2*x + 0.3*x = 2.3\nelse\nx = 1\nend\n", 23.0 / 6},
        {"WLS",
         "Vars:\nx = 0.3\ny = 1\nWLSEs:\nswitch\ncase x < -1\nx = -1\ndefault\n{0.1*x} + 0.2*x + 0.3*x + y = 2\nend\n"
         "y*0.7 - x*0.3 = 1\nx = 0.5\n",
         0},
    };
    for (const Case& c : cases)
    {
        const std::string where = written(c.body, true);
        const std::string head = "Model [type = " + std::string(c.kind) + ", eps = 1e-12]:\n";
        const bool wls = std::string(c.kind) == "WLS";
        test::BuiltSolver<TypeParam> nr[2];
        test::BuiltSolver<TypeParam, sl::WLSSolver<TypeParam>> fit[2];
        sl::Solver<TypeParam>* solvers[2] = {};
        for (int limited = 0; limited < 2; ++limited)
        {
            const std::string text = head + written(c.body, limited != 0) + "end\n";
            ASSERT_TRUE(wls ? fit[limited].build(text) : nr[limited].build(text))
                << where << nr[limited].keys() << fit[limited].keys();
            solvers[limited] = wls ? static_cast<sl::Solver<TypeParam>*>(fit[limited].pSolver) : nr[limited].pSolver;
            ASSERT_EQ(solvers[limited]->solve(), Solution::OK) << where << ", limited " << limited;
        }
        EXPECT_EQ(solvers[1]->getNumberOfIterations(), solvers[0]->getNumberOfIterations()) << where;
        EXPECT_EQ(wls ? test::firstDifference(fit[0], fit[1]) : test::firstDifference(nr[0], nr[1]), "") << where;
        if (c.x != 0)
        {
            TypeParam x{};
            ASSERT_TRUE(solvers[1]->getVariableValue("x", x));
            EXPECT_NEAR(std::abs(x - TypeParam(c.x)), 0, 1e-12) << where;
        }
    }
}

// A value of either build from its real and imaginary parts (the real build drops the second).
template <typename T> T valueOf(double re, double im)
{
    if constexpr (sl::ValueTraits<T>::isComplex)
        return T(re, im);
    else
        return T(re);
}

TYPED_TEST(StaticLimits, ALimitInABranchNotTakenSolvesAsTheModelWithoutIt)
{
    using T = TypeParam;
    // The limit ({...}) stands in a branch of an if, or a case of a switch, that no solve
    // takes: its argument meets a bound on the way, or stands beyond one from the start
    // ({3} between -2 and 1) beside a taken branch that reads a limit never met (whose
    // entries are those of the branch without it only while no limit the branch reads is at
    // a bound). Nothing reads it, so every solve of a sequence (a solve, the parameters set,
    // a solve, two start values set, a solve) ends as the model's with the limit written as
    // brackets, bit for bit: values, status and iterations, of a Newton-Raphson and of a
    // least-squares model. In the linear models one step lands on the solution and moves
    // the limit across its bound; in the third, a complex step takes exp(sin(x4)) to
    // infinity and the next one back inside the bounds.
    const std::string taken = "lim(0.1*x, -1e300, 1e300) + 0.2*x + 0.3*x + y = p\n";
    struct Case
    {
        const char* kind;
        std::string body;
        const char* bounds;
        // The values set before the second solve, then before the third: name, real and
        // imaginary part.
        struct Set
        {
            const char* name;
            double re, im;
        } sets[5];
    } cases[] = {
        {"NL",
         "Vars:\nx = 0\ny = 0\nParams:\np = 3\nq = 1\nNLEs:\nx + y = p\nif x > 100\n{y} = x\nelse\nx - y = q\nend\n",
         ", -1e300, 0.5)",
         {{"p", 1, 0}, {"q", 3, 0}, {"p", 1, 0}, {"x", 0, 0}, {"y", 5, 0}}},
        {"NL",
         "Vars:\nx = 0\ny = 0\nParams:\np = 3\nq = 1\nNLEs:\nswitch\ncase x > 100\n{y} = x\ndefault\nx - y = "
         "q\nend\nx + y = p\n",
         ", -1e300, 0.5)",
         {{"p", 1, 0}, {"q", 3, 0}, {"p", 1, 0}, {"x", 0, 0}, {"y", 5, 0}}},
        {"NL",
         "Vars:\nx1 = 1\nx2 = 1\nx3 = 1\nx4 = 0.5\nParams:\np1 = 1\np2 = 2\np3 = 3\nNLEs:\np1*x3 - x2 + cos(x1) = "
         "3\nif x3 > 1e20\n{2.3*x3 + exp(sin(x4))} = p3\nelse\nx4 + x2^2 = 0.5\nend\nsin(x1) + x1 = p3\nx2 + x1^2 = "
         "p1\n",
         ", -1.5e300, 9e299)",
         {{"p1", -0.3, 0.9}, {"p2", -0.8, 0.7}, {"p3", -0.2, 1}, {"x4", 0.5, 0.5}, {"x2", -0.9, -0.7}}},
        {"NL",
         "Vars:\nx = 1\ny = 1\nParams:\np = 2\nq = 1\nNLEs:\nif q < 0\ny = {3}\nelse\n" + taken +
             "end\ny*0.7 - x*0.3 = q\n",
         ", -2, 1)",
         {{"p", 2.5, 0.5}, {"q", 1.5, -0.3}, {"p", 1, 0}, {"x", 0.3, 0.2}, {"y", 5, 0}}},
        {"NL",
         "Vars:\nx = 1\ny = 1\nParams:\np = 2\nq = 1\nNLEs:\nswitch\ncase q < 0\ny = {3}\ndefault\n" + taken +
             "end\ny*0.7 - x*0.3 = q\n",
         ", -2, 1)",
         {{"p", 2.5, 0.5}, {"q", 1.5, -0.3}, {"p", 1, 0}, {"x", 0.3, 0.2}, {"y", 5, 0}}},
        // Runs beyond their bounds before the taken one, the third of the equation.
        {"NL",
         "Vars:\nx = 1\ny = 1\nParams:\np = 2\nq = 1\nNLEs:\nif q < 0\ny = {3}\nelse\nif p > 100\n{y} = 2\nelse\n" +
             taken + "end\nend\ny*0.7 - x*0.3 = q\n",
         ", -2, 1)",
         {{"p", 2.5, 0.5}, {"q", 1.5, -0.3}, {"p", 1, 0}, {"x", 0.3, 0.2}, {"y", 5, 0}}},
        {"WLS",
         "Vars:\nx = 0.3\ny = 1\nParams:\np = 2\nq = 1\nWLSEs:\nif q < 0\ny = {3}\nelse\n" + taken +
             "end\ny*0.7 - x*0.3 = q\nx = 0.5\n",
         ", -2, 1)",
         {{"p", 2.5, 0.5}, {"q", 1.5, -0.3}, {"p", 1, 0}, {"x", 0.3, 0.2}, {"y", 5, 0}}},
        {"WLS",
         "Vars:\nx = 0.3\ny = 1\nParams:\np = 2\nq = 1\nWLSEs:\nswitch\ncase x > 100\n{y} = x\ndefault\n" + taken +
             "end\ny*0.7 - x*0.3 = q\nx = 0.5\n",
         ", -1e300, 0.5)",
         {{"p", 2.5, 0.5}, {"q", 1.5, -0.3}, {"p", 1, 0}, {"x", 0.3, 0.2}, {"y", 5, 0}}},
    };
    for (const Case& c : cases)
    {
        const std::string texts[2] = {written(c.body, false, c.bounds), written(c.body, true, c.bounds)};
        const bool wls = std::string(c.kind) == "WLS";
        test::BuiltSolver<T> nr[2];
        test::BuiltSolver<T, sl::WLSSolver<T>> fit[2];
        sl::Solver<T>* s[2] = {};
        for (int limited = 0; limited < 2; ++limited)
        {
            const std::string text =
                "Model [type = " + std::string(c.kind) + ", eps = 1e-10]:\n" + texts[limited] + "end\n";
            ASSERT_TRUE(wls ? fit[limited].build(text) : nr[limited].build(text))
                << text << nr[limited].keys() << fit[limited].keys();
            s[limited] = wls ? static_cast<sl::Solver<T>*>(fit[limited].pSolver) : nr[limited].pSolver;
        }
        // Before the second solve the parameters are set (sets 0-2), before the third two
        // start values (3 and 4).
        const int firstSet[3] = {0, 0, 3}, endSet[3] = {0, 3, 5};
        for (int solve = 0; solve < 3; ++solve)
        {
            const std::string where = texts[1] + "solve " + std::to_string(solve + 1);
            for (int k = firstSet[solve]; k < endSet[solve]; ++k)
            {
                for (sl::Solver<T>* p : s)
                {
                    const T v = valueOf<T>(c.sets[k].re, c.sets[k].im);
                    ASSERT_TRUE(k < 3 ? p->setParameterValue(c.sets[k].name, v)
                                      : p->setVariableValue(c.sets[k].name, v));
                }
            }
            ASSERT_EQ(s[0]->solve(), Solution::OK) << where << nr[0].keys() << fit[0].keys();
            EXPECT_EQ(s[1]->solve(), Solution::OK) << where << nr[1].keys() << fit[1].keys();
            EXPECT_EQ(s[1]->getNumberOfIterations(), s[0]->getNumberOfIterations()) << where;
            EXPECT_EQ(test::firstDifference<T>(*s[0], *s[1]), "") << where;
        }
    }
}

TYPED_TEST(StaticLimits, AnEntryAtABoundIsTheDerivativeOfTheLimitedValue)
{
    // lim(x^3, -1e300, 1) + x = 3 from x = 5: at the bound the equation is 1 + x = 3, which
    // one Newton step solves (the derivative of the argument in the entry's place, 3 x^2 + 1
    // for 1, takes tens of steps); so does a least-squares fit of it as a measurement, whose
    // entries are evaluated one by one before any walk of the limits. A limit within a free
    // limit: lim(y + lim(x*x, -1e300, 1), -1e300, 1e300) = 3 with x - y = 0 from x = 3, y = 0;
    // the inner limit stands at its bound, so the outer one's entry by x is 0 and the first
    // step lands on x = y = 2. The same in a branch of an if and in a case of a switch, whose
    // entries are those of the branch without its limit while the limit is free.
    struct Case
    {
        const char* kind;
        const char* body;
    } cases[] = {
        {"NL", "Vars:\nx = 5\nNLEs:\nlim(x^3, -1e300, 1) + x = 3\n"},
        {"WLS", "Vars:\nx = 5\nWLSEs:\nlim(x^3, -1e300, 1) + x = 3\n"},
        {"NL", "Vars:\nx = 3\ny = 0\nNLEs:\nlim(y + lim(x*x, -1e300, 1), -1e300, 1e300) = 3\nx - y = 0\n"},
        {"NL", "Vars:\nx = 5\nNLEs:\nif x > 0\nlim(x^3, -1e300, 1) + x = 3\nelse\nx = -1\nend\n"},
        {"WLS", "Vars:\nx = 5\nWLSEs:\nswitch\ncase x < 0\nx = -1\ndefault\nlim(x^3, -1e300, 1) + x = 3\nend\n"},
    };
    for (const Case& c : cases)
    {
        const std::string text = "Model [type = " + std::string(c.kind) + ", eps = 1e-12]:\n" + c.body + "end\n";
        test::BuiltSolver<TypeParam> nr;
        test::BuiltSolver<TypeParam, sl::WLSSolver<TypeParam>> wls;
        sl::Solver<TypeParam>* pSolver = nullptr;
        if (std::string(c.kind) == "NL")
        {
            ASSERT_TRUE(nr.build(text)) << c.body << nr.keys();
            pSolver = nr.pSolver;
        }
        else
        {
            ASSERT_TRUE(wls.build(text)) << c.body << wls.keys();
            pSolver = wls.pSolver;
        }
        EXPECT_EQ(pSolver->solve(), Solution::OK) << c.body;
        EXPECT_LE(pSolver->getNumberOfIterations(), 3u) << c.body;
        TypeParam x{};
        ASSERT_TRUE(pSolver->getVariableValue("x", x));
        EXPECT_EQ(x, TypeParam(2)) << c.body;
    }
}
TYPED_TEST(StaticLimits, AnArgumentWithoutADerivativeIsToldOnce)
{
    // round has no derivative: the limit has none by x, which its equation reads outside it
    // too. The equation's entries are made through the limit and without it; the failure is
    // told once, by the limit, on the logger and in the error log. So in a branch of an if.
    for (const char* equation :
         {"lim(round(x, 2), 0, 10) + x = 3\n", "if x > 0\nlim(round(x, 2), 0, 10) + x = 3\nelse\nx = 1\nend\n"})
    {
        test::BuiltSolver<TypeParam> s;
        ASSERT_TRUE(s.build("Model [type = NL]:\nVars:\nx = 1\nNLEs:\n" + std::string(equation) + "end\n"));
        EXPECT_EQ(s.keys(), "@ET.CantDiff\n") << equation;
        const std::string log = test::readErrorLog(s.pSolver->getErrorLog());
        const std::string text = "cannot be differentiated";
        const std::size_t at = log.find(text);
        EXPECT_NE(at, std::string::npos) << equation << log;
        EXPECT_EQ(log.find(text, at + 1), std::string::npos) << equation << log;
    }
}
} // namespace
