#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "SolverSupport.h"

namespace
{
using sc::Solution;
using test::BuiltSolver;
using test::Cmplx;
namespace msg = sc::msg;

template <typename T> class LimitFunctions : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(LimitFunctions, Builds);

template <typename T> using ODE = BuiltSolver<T, sl::ODESolver<T>>;
template <typename T> using DAE = BuiltSolver<T, sl::DAESolver<T>>;
template <typename T> using WLS = BuiltSolver<T, sl::WLSSolver<T>>;

const double cNaN = std::numeric_limits<double>::quiet_NaN();

// A model line of the kind with the value type's domain and the header in front, so that
// the model text's lines count from the header's first.
template <typename T> std::string modelOf(const char* kind, const std::string& body)
{
    const char* domain = sl::ValueTraits<T>::isComplex ? ", domain = cmplx" : "";
    return std::string("Header:\nmaxIter = 20\nend\nModel [type = ") + kind + domain + ", eps = 1e-12]:\n" + body +
           "end\n";
}

// Messages as "key @line:col" (keys with a place) or "key", one a line.
template <typename S> std::string placedKeys(const S& s)
{
    std::string out;
    for (const test::RecordingLog::Message& m : s.log.messages)
    {
        out += m.text;
        if (m.slot == test::RecordingLog::Slot::KeyAt)
            out += " @" + std::to_string(m.line) + ":" + std::to_string(m.col);
        out += "\n";
    }
    return out;
}

TYPED_TEST(LimitFunctions, BeforeTheWalkTheyClampTheirArgumentWhereTheyAreEvaluated)
{
    using T = TypeParam;
    // PreProc runs before the solve's walk: q is p clamped as it stands, in a model loaded
    // anew as in every later solve, so that a solve after a new p repeats a model loaded
    // anew bit for bit.
    const std::string preProc = modelOf<T>("NL", "Vars:\nx = 0\nParams:\np = 0.5\nq = 0\nNLEs:\nx = 2*q\n"
                                                 "PreProc:\nq = lim(p, 0, 1)\n");
    BuiltSolver<T> swept;
    ASSERT_TRUE(swept.build(preProc)) << swept.keys();
    ASSERT_EQ(swept.pSolver->solve(), Solution::OK) << swept.keys();
    EXPECT_EQ(swept.value("q"), T(0.5));
    EXPECT_EQ(swept.value("x"), T(1.0));
    for (double p : {0.5, 3.0, -2.0, 0.25})
    {
        BuiltSolver<T> anew;
        ASSERT_TRUE(anew.build(preProc));
        for (BuiltSolver<T>* s : {&swept, &anew})
        {
            ASSERT_TRUE(s->pSolver->setParameterValue("p", T(p)));
            ASSERT_EQ(s->pSolver->solve(), Solution::OK) << p;
        }
        EXPECT_EQ(test::firstDifference(swept, anew), "") << p;
        EXPECT_EQ(swept.value("q"), T(p < 0 ? 0 : p > 1 ? 1 : p)) << p;
    }

    // Start values: nothing has walked the limits of a model being built.
    BuiltSolver<T> start;
    ASSERT_TRUE(start.build(modelOf<T>("NL", "Vars:\nx = lim(5, 0, 1)\ny = lim(-5, 0, 1)\nz = lim(0.25, 0, 1)\n"
                                             "NLEs:\nx = 2\ny = x + z\nz = 3\n")))
        << start.keys();
    EXPECT_EQ(start.value("x"), T(1));
    EXPECT_EQ(start.value("y"), T(0));
    EXPECT_EQ(start.value("z"), T(0.25));

    // Nothing walks the limits of an ODE model: x' is c clamped, in the right sides as in
    // the statements, and the same text as a DAE model steps alike.
    const std::string body = "Vars:\nx = 0\nParams:\nc = 2\nm = 0\nODEs:\nx' = lim(c, -0.5, 0.5)\n"
                             "PostProc:\nm = lim(x, 0, 0.3)\n";
    ODE<T> ode;
    ASSERT_TRUE(ode.build(modelOf<T>("ODE", body))) << ode.keys();
    DAE<T> dae;
    ASSERT_TRUE(dae.build(modelOf<T>("DAE", body))) << dae.keys();
    for (sl::Solver<T>* s : {static_cast<sl::Solver<T>*>(ode.pSolver), static_cast<sl::Solver<T>*>(dae.pSolver)})
    {
        s->setStepSize(0.25);
        ASSERT_TRUE(s->reset(0.0));
        ASSERT_EQ(s->step(4), Solution::OK);
        T x{}, m{};
        ASSERT_TRUE(s->getVariableValue("x", x) && s->getParameterValue("m", m));
        EXPECT_NEAR(std::abs(x - T(0.5)), 0, 1e-12) << static_cast<int>(s->getSolverType());
        EXPECT_EQ(m, T(0.3)) << static_cast<int>(s->getSolverType());
    }

    // A weighted estimate through a limit: its value and its slope at the iterate.
    WLS<T> wls;
    ASSERT_TRUE(wls.build(modelOf<T>("WLS", "Vars:\nx = 0.5\nParams:\nhi = 4\nWLSEs:\nlim(x, 0, hi) = 3\n")))
        << wls.keys();
    ASSERT_EQ(wls.pSolver->solve(), Solution::OK) << wls.keys();
    EXPECT_NEAR(std::abs(wls.value("x") - T(3)), 0, 1e-12);
}

// One run of a solver: a solve, or a step of 0.5 of a dynamic model.
template <typename T> Solution runOnce(sl::Solver<T>& s)
{
    const bool dynamic = s.getSolverType() == sc::SolverType::ODE || s.getSolverType() == sc::SolverType::DAE;
    return dynamic ? s.step(1) : s.solve();
}

// A model of y and its bound ymax = 3, run once; then ymax set to NaN makes a run fail with
// SolutionError, the key at the bound (line, column) and an error entry at its line; with
// ymax back the next run gives y again.
template <typename T, typename S>
void expectANaNBoundToEndARun(const char* kind, const std::string& body, td::UINT4 line, td::UINT4 column, double y)
{
    SCOPED_TRACE(std::string(kind) + ": " + body);
    BuiltSolver<T, S> b;
    ASSERT_TRUE(b.build(modelOf<T>(kind, body))) << b.keys();
    sl::Solver<T>& s = *b.pSolver;
    s.setStepSize(0.5);
    ASSERT_TRUE(s.reset(0.0));
    ASSERT_EQ(runOnce(s), Solution::OK) << b.keys();
    EXPECT_NEAR(std::abs(b.value("y") - T(y)), 0, 1e-12);
    const T before = b.value("y");

    ASSERT_TRUE(s.setParameterValue("ymax", T(cNaN)));
    EXPECT_EQ(runOnce(s), Solution::SolutionError);
    EXPECT_EQ(s.getStatus(), Solution::SolutionError);
    // A time step that fails also says when: the second step of 0.5.
    const bool dynamic = s.getSolverType() == sc::SolverType::ODE || s.getSolverType() == sc::SolverType::DAE;
    EXPECT_EQ(placedKeys(b), std::string(msg::scLimitBoundNaN) + " @" + std::to_string(line) + ":" +
                                 std::to_string(column) + "\n" +
                                 (dynamic ? std::string(msg::scStepFailed) + ": 0.5, 1\n" : std::string()));
    EXPECT_EQ(test::readErrorLog(s.getErrorLog()),
              "(" + std::to_string(line) + ",RTSolution):Bound ymax of a limit function is not a number!");
    // A failed step leaves y where it was.
    if (dynamic)
    {
        EXPECT_EQ(b.value("y"), before);
    }

    ASSERT_TRUE(s.setParameterValue("ymax", T(3)));
    EXPECT_EQ(runOnce(s), Solution::OK) << b.keys();
    EXPECT_NEAR(std::abs(b.value("y") - T(std::string(kind) == "ODE" ? 2 * y : y)), 0, 1e-12);
}

TYPED_TEST(LimitFunctions, ANaNBoundIsRefusedWhereItIsRead)
{
    using T = TypeParam;
    // At a load, after the start values: ymax on line 10, column 15.
    BuiltSolver<T> load;
    EXPECT_FALSE(load.build(modelOf<T>("NL", "Vars:\ny = 0\nParams:\nymax = 0/0\nNLEs:\ny = lim(2, 0, ymax)\n")));
    EXPECT_EQ(placedKeys(load), std::string(msg::scLimitBoundNaN) + " @10:15\n" + msg::scNLReadFail + " @4:1\n");
    // The XML road tells of it in the error log, at the line of its Eq element.
    sl::Solver<T>* pXml = BuiltSolver<T>::makeSolver(&load.log);
    const std::string domain = sl::ValueTraits<T>::isComplex ? " domain=\"cmplx\"" : "";
    const std::string xml = "<?xml version=\"1.0\"?><Model type=\"NR\"" + domain +
                            "><Vars conj=\"false\"><Var name=\"y\" val=\"0\"/></Vars><Params><Param name=\"ymax\" "
                            "val=\"0/0\"/></Params><NLEqs><Eq fx=\"y = lim(2, 0, ymax)\"/></NLEqs></Model>";
    EXPECT_FALSE(pXml->initFromXML(td::String(xml.c_str()), 1));
    EXPECT_EQ(test::readErrorLog(pXml->getErrorLog()),
              "(1,NLEqs):Bound ymax of a limit function is not a number!\n(0,ReadModel):Cannot read the data..");
    pXml->release();

    // In a solve or a time step of every kind; in the Newton walk and before it (PreProc).
    const std::string nle = "Vars:\ny = 0\nParams:\nymax = 3\nNLEs:\ny = lim(2, 0, ymax)\n";
    expectANaNBoundToEndARun<T, sl::NRSolver<T>>("NL", nle, 10, 15, 2);
    expectANaNBoundToEndARun<T, sl::NRSolver<T>>(
        "NL", "Vars:\ny = 0\nParams:\nq = 0\nymax = 3\nNLEs:\ny = q\nPreProc:\nq = lim(2, ymax, 5)\n", 13, 12, 3);
    expectANaNBoundToEndARun<T, sl::DAESolver<T>>(
        "DAE", "Vars:\ny = 0\nx = 0\nParams:\nymax = 3\nNLEs:\ny = lim(2, 0, ymax)\nODEs:\nx' = y\n", 11, 15, 2);
    expectANaNBoundToEndARun<T, sl::ODESolver<T>>(
        "ODE", "Vars:\ny = 0\nParams:\nymax = 3\nODEs:\ny' = lim(2, 0, ymax)\n", 10, 16, 1);
    expectANaNBoundToEndARun<T, sl::WLSSolver<T>>(
        "WLS", "Vars:\ny = 1\nParams:\nymax = 3\nWLSEs:\nlim(y, 0, ymax) = 2\n", 10, 11, 2);
}

// An XML document of a kind with the value type's domain around body.
template <typename T> std::string documentOf(const char* kind, const std::string& body)
{
    const char* domain = sl::ValueTraits<T>::isComplex ? " domain=\"cmplx\"" : "";
    return std::string("<?xml version=\"1.0\"?>\n<Model type=\"") + kind + "\"" + domain + " eps=\"1e-12\">\n" + body +
           "</Model>\n";
}

// The limit records of a built solver that have no derivative.
template <typename T> td::UINT4 limitsWithoutDerivative(sl::Solver<T>& s)
{
    const sl::FnLimits<T>& limits = *s.getFnLimits();
    td::UINT4 n = 0;
    for (td::UINT4 id = 1; id <= limits.size(); ++id)
        n += limits[id]._derivEvaluators.size() == 0 ? 1 : 0;
    return n;
}

TYPED_TEST(LimitFunctions, NumberBoundsWithTheLowerAboveTheUpperAreRefusedAtTheLowerOnBothRoads)
{
    using T = TypeParam;
    // A limit whose bounds are both numbers, the lower above the upper, in an equation, a
    // statement and a right side: the load refuses it at the lower bound and goes on as after
    // another refusal of the expression. Equal bounds load, and so does a parameter bound
    // below the other, read at every walk: x is 3 then, as before.
    const struct
    {
        const char* kind;
        const char* body;
        std::string keys;
    } refused[] = {
        {"NL", "Vars:\nx = 0\ny = 0.25\nNLEs:\nx = lim(y, 3, -3)\ny = 0.25\n",
         std::string(msg::etLimitLowerAboveUpper) + " @9:12\n" + msg::scCannotMakeExpressionTree + " @9:1\n" +
             msg::csNLEsError + " @9:1\n" + msg::scNLReadFail + " @4:1\n"},
        {"NL", "Vars:\nx = 0\nParams:\nq = 0\nNLEs:\nx = 1\nPostProc:\nq = lim(x, 1e300, -1e300)\n",
         std::string(msg::etLimitLowerAboveUpper) + " @12:12\n" + msg::scCannotMakeExpression + " @12:1\n" +
             msg::scErrInPostProc + " @11:1\n" + msg::scNLReadFail + " @4:1\n"},
        {"DAE", "Vars:\nx = 1\ny = 0\nODEs:\nx' = lim(-x, 2.5, 0.5)\nNLEs:\ny = x\n",
         std::string(msg::etLimitLowerAboveUpper) + " @9:14\n" + msg::scCannotCrODEExpTree + " @9:1\n" +
             msg::scDAEEqError + " @9:1\n" + msg::scErrorDAEInit + " @4:1\n"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.body);
        BuiltSolver<T, sl::DAESolver<T>> dae;
        BuiltSolver<T> nr;
        const std::string text = modelOf<T>(c.kind, c.body);
        EXPECT_FALSE(std::string(c.kind) == "DAE" ? dae.build(text) : nr.build(text));
        EXPECT_EQ(placedKeys(nr) + placedKeys(dae), c.keys);
    }
    // The XML road: an entry at the line of its Eq element, with the bound's position in fx.
    const std::string domain = sl::ValueTraits<T>::isComplex ? " domain=\"cmplx\"" : "";
    test::XmlSolver<T> xml;
    EXPECT_FALSE(xml.fromText("<?xml version=\"1.0\"?>\n<Model type=\"NR\"" + domain +
                              ">\n<Vars conj=\"false\"><Var name=\"x\" val=\"0\"/><Var name=\"y\" val=\"0\"/></Vars>\n"
                              "<NLEqs>\n<Eq fx=\"x = lim(y, 3, -3)\"/>\n<Eq fx=\"y = 0.25\"/>\n</NLEqs>\n</Model>\n"));
    EXPECT_EQ(xml.errors(), "(5,NLEqs):Cannot make expression for: x = lim(y, 3, -3) (@ET.LimitLowerAboveUpper at "
                            "position 12)\n(5,NLEqs):Cannot parse equation: x = lim(y, 3, -3)\n(5,NLEqs):Eq#: "
                            "0\n(0,ReadModel):Cannot read the data..");
    for (const char* bounds : {"3, 3", "3, p"})
    {
        SCOPED_TRACE(bounds);
        BuiltSolver<T> b;
        ASSERT_TRUE(b.build(modelOf<T>("NL", "Vars:\nx = 0\ny = 0\nParams:\np = -3\nNLEs:\nx = lim(y, " +
                                                 std::string(bounds) + ")\ny = 0.25\n")))
            << b.keys();
        ASSERT_EQ(b.pSolver->solve(), Solution::OK) << b.keys();
        EXPECT_EQ(b.value("x"), T(3));
    }
}

TYPED_TEST(LimitFunctions, ALimitInAnEquationWithAJacobianHasItsDerivativeOnBothRoads)
{
    using T = TypeParam;
    // (1 - x)^2 + y^2 is smallest on x = y at x = y = 1/2, with the limit on either side of
    // the constraint; without its derivative the constraint's Jacobian misses a column.
    for (const char* constraint : {"x - lim(y, -10, 10) = 0", "lim(x, -10, 10) - y = 0"})
    {
        SCOPED_TRACE(constraint);
        WLS<T> text;
        ASSERT_TRUE(text.build(
            modelOf<T>("WLS", std::string("Vars:\nx = 0\ny = 0\nWLSEs:\nx = 1\ny = 0\nECs:\n") + constraint + "\n")))
            << text.keys();
        WLS<T> xml;
        ASSERT_TRUE(xml.pSolver->initFromXML(
            td::String(documentOf<T>("WLS", std::string("<Vars conj=\"false\"><Var name=\"x\" val=\"0\"/><Var "
                                                        "name=\"y\" val=\"0\"/></Vars><Params/>\n<MeasEqs><Eq "
                                                        "fx=\"x = 1\"/><Eq fx=\"y = 0\"/></MeasEqs>\n<ECs><Eq fx=\"") +
                                                constraint + "\"/></ECs>\n")
                           .c_str()),
            1))
            << xml.pSolver->getErrorLog().c_str();
        for (WLS<T>* s : {&text, &xml})
        {
            EXPECT_EQ(limitsWithoutDerivative(*s->pSolver), 0u);
            ASSERT_EQ(s->pSolver->solve(), Solution::OK) << s->keys();
            EXPECT_NEAR(std::abs(s->value("x") - T(0.5)), 0, 1e-10);
            EXPECT_NEAR(std::abs(s->value("y") - T(0.5)), 0, 1e-10);
        }
    }

    // Every other equation the Newton iterations differentiate: NLEs of a static model, and
    // the ODEs and NLEs of a DAE model, on both roads.
    BuiltSolver<T> nr;
    ASSERT_TRUE(nr.build(modelOf<T>("NL", "Vars:\nx = 0\nNLEs:\nlim(x, -10, 10) = 1\n"))) << nr.keys();
    EXPECT_EQ(limitsWithoutDerivative(*nr.pSolver), 0u);
    BuiltSolver<T> nrXml;
    ASSERT_TRUE(nrXml.pSolver->initFromXML(
        td::String(documentOf<T>("NR", "<Vars conj=\"false\"><Var name=\"x\" val=\"0\"/></Vars><Params/>\n<NLEqs><Eq "
                                       "fx=\"lim(x, -10, 10) = 1\"/></NLEqs>\n")
                       .c_str()),
        1))
        << nrXml.pSolver->getErrorLog().c_str();
    EXPECT_EQ(limitsWithoutDerivative(*nrXml.pSolver), 0u);
    DAE<T> dae;
    ASSERT_TRUE(
        dae.build(modelOf<T>("DAE", "Vars:\nx = 0\ny = 0\nODEs:\nx' = lim(y, -10, 10)\nNLEs:\nlim(y, -10, 10) = 1\n")))
        << dae.keys();
    EXPECT_EQ(limitsWithoutDerivative(*dae.pSolver), 0u);
    DAE<T> daeXml;
    ASSERT_TRUE(daeXml.pSolver->initFromXML(
        td::String(documentOf<T>("DAE",
                                 "<Vars conj=\"false\"><Var name=\"x\" val=\"0\"/><Var name=\"y\" val=\"0\"/></Vars>"
                                 "<Params dT=\"0.5\"/>\n<ODEqs><Eq fx=\"x' = lim(y, -10, 10)\"/></ODEqs>\n"
                                 "<NLEqs><Eq fx=\"lim(y, -10, 10) = 1\"/></NLEqs>\n")
                       .c_str()),
        1))
        << daeXml.pSolver->getErrorLog().c_str();
    EXPECT_EQ(limitsWithoutDerivative(*daeXml.pSolver), 0u);
    for (sl::Solver<T>* s : {static_cast<sl::Solver<T>*>(dae.pSolver), static_cast<sl::Solver<T>*>(daeXml.pSolver)})
    {
        s->setStepSize(0.5);
        ASSERT_TRUE(s->reset(0.0));
        ASSERT_EQ(s->step(2), Solution::OK);
        T x{};
        ASSERT_TRUE(s->getVariableValue("x", x));
        EXPECT_NEAR(std::abs(x - T(1)), 0, 1e-10);
    }
}

TYPED_TEST(LimitFunctions, ALimitOfAStateStepsByItsMethodOnBothRoads)
{
    // A limit that never clamps leaves the two-stage step as it is without it, on the text
    // road and in an XML document alike; read at the step's end in every stage, it would
    // step as implicit Euler.
    using T = TypeParam;
    const auto stepped = [](sl::Solver<T>& s) {
        s.setStepSize(0.1);
        EXPECT_TRUE(s.reset(0.0));
        EXPECT_EQ(s.step(10), Solution::OK);
        T x{};
        EXPECT_TRUE(s.getVariableValue("x", x));
        return x;
    };
    const auto text = [](const char* rhs) {
        const char* domain = sl::ValueTraits<T>::isComplex ? ", domain = cmplx" : "";
        return std::string("Header:\nmaxIter = 20\nend\nModel [type = DAE, method = RK4") + domain +
               ", eps = 1e-12]:\nVars:\nx = 1\nODEs:\nx' = " + rhs + "\nend\n";
    };
    DAE<T> plain, limited;
    ASSERT_TRUE(plain.build(text("-x"))) << plain.keys();
    ASSERT_TRUE(limited.build(text("lim(-x, -10, 10)"))) << limited.keys();
    const T expected = stepped(*plain.pSolver);
    EXPECT_NEAR(std::abs(expected - T(std::exp(-1.0))), 0, 1e-6);
    EXPECT_NEAR(std::abs(stepped(*limited.pSolver) - expected), 0, 1e-13);

    const char* domain = sl::ValueTraits<T>::isComplex ? " domain=\"cmplx\"" : "";
    DAE<T> xml;
    ASSERT_TRUE(xml.pSolver->initFromXML(
        td::String((std::string("<?xml version=\"1.0\"?>\n<Model type=\"DAE\" method=\"RK4\"") + domain +
                    " eps=\"1e-12\">\n<Vars conj=\"false\"><Var name=\"x\" val=\"1\"/></Vars>\n"
                    "<ODEqs><Eq fx=\"x' = lim(-x, -10, 10)\"/></ODEqs>\n</Model>\n")
                       .c_str()),
        1))
        << xml.pSolver->getErrorLog().c_str();
    EXPECT_NEAR(std::abs(stepped(*xml.pSolver) - expected), 0, 1e-13);
}

TYPED_TEST(LimitFunctions, ASolveWhoseLastStepMovesALimitAcrossABoundEndsConverged)
{
    using T = TypeParam;
    // The one step to x = -1 (or 6) solves the equation and moves the limit out of its
    // range. Where the equations read it (in the condition of an if, or through another
    // limit), or IterPostP after them, the iterations go on once with the Jacobian of the
    // new region; where only PostProc reads it, nothing in the iterations changed with it
    // and they end at once. Either way the converged solve says OK and runs PostProc (q is
    // x clamped to [0, 5]).
    struct Reader
    {
        const char* what;
        // Before and after the equation; the iterations of the first solve.
        const char* before;
        const char* after;
        td::UINT4 iterations;
    } readers[] = {
        {"PostProc", "", "", 1},
        {"a condition", "if lim(x, 0, 5) > -1\n", "else\nx = 7\nend\n", 2},
        {"the argument of a limit a condition reads", "if lim(lim(x, 0, 5), -10, 10) > -1\n", "else\nx = 7\nend\n", 2},
        {"IterPostP", "", "IterPostP:\nr = lim(x, 0, 5)\n", 2},
    };
    for (const auto& [target, clamped] : {std::pair{-1.0, 0.0}, {6.0, 5.0}})
    {
        for (const Reader& reader : readers)
        {
            SCOPED_TRACE(std::to_string(target) + ", read by " + reader.what);
            const std::string body = std::string(reader.before) + "x = " + std::to_string(target) + "\n" + reader.after;
            BuiltSolver<T> b;
            ASSERT_TRUE(b.build(modelOf<T>("NL", "Vars:\nx = 1\nParams:\nq = 7\nr = 0\nNLEs:\n" + body +
                                                     "PostProc:\nq = lim(x, 0, 5)\n")))
                << b.keys();
            ASSERT_EQ(b.pSolver->solve(), Solution::OK) << b.keys();
            EXPECT_EQ(b.pSolver->getStatus(), Solution::OK);
            EXPECT_EQ(b.pSolver->getNumberOfIterations(), reader.iterations);
            EXPECT_EQ(b.place(5), T(0));
            EXPECT_EQ(b.value("x"), T(target));
            EXPECT_EQ(b.value("q"), T(clamped));
            // Solved again from there: no step, OK at once.
            ASSERT_TRUE(b.pSolver->setParameterValue("q", T(7)));
            ASSERT_EQ(b.pSolver->solve(), Solution::OK);
            EXPECT_EQ(b.pSolver->getNumberOfIterations(), 0u);
            EXPECT_EQ(b.value("q"), T(clamped));
        }
    }
}

TYPED_TEST(LimitFunctions, ANaNArgumentTakesItsDerivativeAtTheValuesOfTheSolve)
{
    using T = TypeParam;
    // No solution: the walk of the first solve reads the limit inside its range, then at its
    // lower bound. With y set to NaN from outside, the argument's derivative (0.5) comes from
    // the values of this solve, as in a model loaded anew with the same values: the repeat
    // solve ends as that model's, bit for bit.
    const std::string model = modelOf<T>("NL", "Vars:\nx = 0\ny = 1\nNLEs:\nx = lim(0.5*y, -1.5, 10)\n-3 = x + 1\n");
    BuiltSolver<T> swept;
    ASSERT_TRUE(swept.build(model)) << swept.keys();
    EXPECT_EQ(swept.pSolver->solve(), Solution::FactorizationError);
    EXPECT_EQ(swept.keys(), std::string(msg::scFactorizationError) + ": y\n");
    BuiltSolver<T> anew;
    ASSERT_TRUE(anew.build(model)) << anew.keys();
    for (BuiltSolver<T>* s : {&swept, &anew})
    {
        ASSERT_TRUE(s->pSolver->setVariableValue("x", T(0)));
        ASSERT_TRUE(s->pSolver->setVariableValue("y", T(cNaN)));
    }
    const Solution repeated = swept.pSolver->solve();
    EXPECT_EQ(anew.pSolver->solve(), repeated);
    EXPECT_EQ(repeated, Solution::SolutionError);
    EXPECT_EQ(test::firstDifference(swept, anew), "");
    for (BuiltSolver<T>* s : {&swept, &anew})
    {
        const sl::FnLimit<T>& limit = (*s->pSolver->getFnLimits())[1];
        EXPECT_TRUE(std::isnan(limit._currentValue));
        ASSERT_EQ(limit._derivEvaluators.size(), 1u);
        EXPECT_EQ(limit._derivEvaluators[0].value, T(0.5));
    }
}
} // namespace

// The value type's number of the parts re and im; a real build keeps re alone.
template <typename T> T valueOf(double re, double im)
{
    if constexpr (sl::ValueTraits<T>::isComplex)
        return T(re, im);
    else
        return T(re);
}

// A model of v, u and y over the parameter w, as text and as an XML document: v limits the
// parameter, y the variable u = w (so that y's row reads the limit's derivative), PreProc
// limits w before the solve's walk and PostProc u after it.
template <typename T> std::string limitedCopiesText()
{
    return modelOf<T>("NL",
                      "Vars:\nv = 0\nu = 0\ny = 0\nParams:\nw = 0\np = 0\nq = 0\nNLEs:\nv = lim(w, -10, 10)\n"
                      "u = w\ny = lim(u, -10, 10)\nPreProc:\np = lim(w, -10, 10)\nPostProc:\nq = lim(u, -10, 10)\n");
}
template <typename T> std::string limitedCopiesDocument()
{
    return documentOf<T>(
        "NR", "<Vars conj=\"false\"><Var name=\"v\" val=\"0\"/><Var name=\"u\" val=\"0\"/><Var name=\"y\" val=\"0\"/>"
              "</Vars>\n<Params><Param name=\"w\" val=\"0\"/><Param name=\"p\" val=\"0\"/><Param name=\"q\" "
              "val=\"0\"/></Params>\n<NLEqs><Eq fx=\"v = lim(w, -10, 10)\"/><Eq fx=\"u = w\"/><Eq fx=\"y = lim(u, "
              "-10, 10)\"/></NLEqs>\n<PreProc><Eq fx=\"p = lim(w, -10, 10)\"/></PreProc>\n<PostProc><Eq fx=\"q = "
              "lim(u, -10, 10)\"/></PostProc>\n");
}

TYPED_TEST(LimitFunctions, ALimitIsItsArgumentBetweenItsBoundsAndTheBoundAtAndBeyondThemOnBothRoads)
{
    using T = TypeParam;
    BuiltSolver<T> text;
    ASSERT_TRUE(text.build(limitedCopiesText<T>())) << text.keys();
    BuiltSolver<T> xml;
    ASSERT_TRUE(xml.pSolver->initFromXML(td::String(limitedCopiesDocument<T>().c_str()), 1))
        << xml.pSolver->getErrorLog().c_str();
    // The argument's parts and the limited value's: the real part decides, a complex value
    // between the bounds keeps its imaginary part, a bound has none.
    struct Case
    {
        double re, im, limitedRe, limitedIm;
    };
    const Case cases[] = {{2, 3, 2, 3},         {2, 30, 2, 30},    {-9.75, -0.5, -9.75, -0.5}, {12, 3, 10, 0},
                          {10, 3, 10, 0},       {-12, -3, -10, 0}, {-10, 3, -10, 0},           {1e300, 1, 10, 0},
                          {0.125, 0, 0.125, 0}, {0.5, -7, 0.5, -7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.re) + " " + std::to_string(c.im));
        const T w = valueOf<T>(c.re, c.im), limited = valueOf<T>(c.limitedRe, c.limitedIm);
        for (BuiltSolver<T>* s : {&text, &xml})
        {
            ASSERT_TRUE(s->pSolver->setParameterValue("w", w));
            ASSERT_EQ(s->pSolver->solve(), Solution::OK) << s->keys();
            for (const char* name : {"v", "y", "p", "q"})
            {
                const T got = s->value(name);
                EXPECT_EQ(std::memcmp(&got, &limited, sizeof(T)), 0) << name << " " << got << " for " << limited;
            }
            EXPECT_EQ(s->value("u"), w);
        }
        EXPECT_EQ(test::firstDifference(text, xml), "");
    }
}

// A model of v and u over the parameters z, a, lo and hi (and q, which PostProc sets to the
// limited u) built on the text road or from an XML document; rhs is the right side of the
// first equation, second the second equation.
template <typename T> struct CoupledLimit
{
    CoupledLimit(bool xml, const std::string& rhs, const std::string& second, T z, T a, double lo, double hi)
    {
        if (!xml)
            built = s.build(modelOf<T>("NL", "Vars:\nv = 1\nu = 0\nParams:\nz = 0\na = 0\nlo = 0\nhi = 0\nq = 0\n"
                                             "NLEs:\nv*(1 + z) = " +
                                                 rhs + "\n" + second + "\nPostProc:\nq = lim(u, lo, hi)\n"));
        else
            built = s.pSolver->initFromXML(
                td::String(
                    documentOf<T>("NR", "<Vars conj=\"false\"><Var name=\"v\" val=\"1\"/><Var name=\"u\" "
                                        "val=\"0\"/></Vars>\n<Params><Param name=\"z\" val=\"0\"/><Param "
                                        "name=\"a\" val=\"0\"/><Param name=\"lo\" val=\"0\"/><Param name=\"hi\" "
                                        "val=\"0\"/><Param name=\"q\" val=\"0\"/></Params>\n<NLEqs><Eq "
                                        "fx=\"v*(1 + z) = " +
                                            rhs + "\"/><Eq fx=\"" + second +
                                            "\"/></NLEqs>\n<PostProc><Eq fx=\"q = lim(u, lo, hi)\"/></PostProc>\n")
                        .c_str()),
                1);
        built = built && s.pSolver->setParameterValue("z", z) && s.pSolver->setParameterValue("a", a) &&
                s.pSolver->setParameterValue("lo", T(lo)) && s.pSolver->setParameterValue("hi", T(hi));
    }
    BuiltSolver<T> s;
    bool built = false;
};

TYPED_TEST(LimitFunctions, AnEquationThroughALimitSolvesAsWithoutItBetweenTheBoundsOnBothRoads)
{
    using T = TypeParam;
    constexpr bool complex = sl::ValueTraits<T>::isComplex;
    // v*(1 + z) = 1 + u with u = a*v, and with u*v*v = a: the limit's value and derivative
    // are u's, so the iterations are those of the model without it, bit for bit. The narrow
    // bounds of a complex model hold the real part of u, not its modulus: the solution's
    // of the linear pair (1.41), an iterate's of the other (3.6 after the first step).
    const T z = valueOf<T>(0.5, 0.5), a = valueOf<T>(2, 3);
    struct Case
    {
        const char* second;
        double lo, hi;
        bool linear;
    };
    const T vLinear = T(1) / (T(1) + z - a);
    const Case cases[] = {{"u = a*v", -10, 10, true},
                          {"u = a*v", complex ? -1.4 : -4.5, complex ? 1.0 : 0.5, true},
                          {"u*v*v = a", -10, 10, false},
                          {"u*v*v = a", -1, 2.5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.second) + " in " + std::to_string(c.lo) + ", " + std::to_string(c.hi));
        for (bool xml : {false, true})
        {
            CoupledLimit<T> limited(xml, "1 + lim(u, lo, hi)", c.second, z, a, c.lo, c.hi);
            CoupledLimit<T> plain(xml, "1 + u", c.second, z, a, c.lo, c.hi);
            ASSERT_TRUE(limited.built && plain.built) << limited.s.keys() << limited.s.pSolver->getErrorLog().c_str();
            ASSERT_EQ(limited.s.pSolver->solve(), Solution::OK) << limited.s.keys();
            ASSERT_EQ(plain.s.pSolver->solve(), Solution::OK) << plain.s.keys();
            EXPECT_EQ(limited.s.pSolver->getNumberOfIterations(), plain.s.pSolver->getNumberOfIterations());
            EXPECT_EQ(test::firstDifference(limited.s, plain.s), "");
            const T v = limited.s.value("v"), u = limited.s.value("u");
            EXPECT_EQ(limited.s.value("q"), u);
            EXPECT_GT(test::re(u), c.lo);
            EXPECT_LT(test::re(u), c.hi);
            // The solution itself: v of the linear pair, or a root of v*(1 + z) = 1 + a/v^2.
            if (c.linear)
            {
                EXPECT_NEAR(std::abs(v - vLinear), 0, 1e-12);
            }
            else
            {
                EXPECT_NEAR(std::abs(v * (T(1) + z) - T(1) - a / (v * v)), 0, 1e-12);
            }
        }
    }
    // The narrow bounds hold u's real part, not its modulus.
    if (complex)
    {
        EXPECT_GT(std::abs(vLinear * a), 1.4);
    }
}

TYPED_TEST(LimitFunctions, ARightSideThroughALimitStepsAsWithoutItBetweenTheBounds)
{
    using T = TypeParam;
    // x' = lambda*x (complex: a decaying turn): through a limit whose bounds it never meets
    // the ODE solver steps bit for bit as without it, the DAE solver to rounding, and both
    // reach x(1) = e^lambda to their order.
    const T lambda = valueOf<T>(-1, 2);
    const auto text = [](const char* kind, const char* rhs) {
        const char* domain = sl::ValueTraits<T>::isComplex ? ", domain = cmplx" : "";
        return std::string("Header:\nmaxIter = 20\nend\nModel [type = ") + kind + ", method = RK4" + domain +
               ", eps = 1e-12]:\nVars:\nx = 1\nParams:\nlambda = 0\nODEs:\nx' = " + rhs + "\nend\n";
    };
    const auto stepped = [&lambda](auto& b) {
        sl::Solver<T>& s = *b.pSolver;
        EXPECT_TRUE(s.setParameterValue("lambda", lambda));
        s.setStepSize(0.01);
        EXPECT_TRUE(s.reset(0.0));
        EXPECT_EQ(s.step(100), Solution::OK) << b.keys();
        return b.value("x");
    };
    ODE<T> odePlain, odeLimited;
    DAE<T> daePlain, daeLimited;
    ASSERT_TRUE(odePlain.build(text("ODE", "lambda*x"))) << odePlain.keys();
    ASSERT_TRUE(odeLimited.build(text("ODE", "lim(lambda*x, -10, 10)"))) << odeLimited.keys();
    ASSERT_TRUE(daePlain.build(text("DAE", "lambda*x"))) << daePlain.keys();
    ASSERT_TRUE(daeLimited.build(text("DAE", "lim(lambda*x, -10, 10)"))) << daeLimited.keys();
    const T expected = std::exp(lambda);
    // Heun's method, second order.
    const T ode = stepped(odePlain);
    EXPECT_NEAR(std::abs(ode - expected), 0, 1e-3);
    const T odeThroughLimit = stepped(odeLimited);
    EXPECT_EQ(std::memcmp(&odeThroughLimit, &ode, sizeof(T)), 0) << odeThroughLimit << " for " << ode;
    const T dae = stepped(daePlain);
    EXPECT_NEAR(std::abs(dae - expected), 0, 1e-9);
    EXPECT_NEAR(std::abs(stepped(daeLimited) - dae), 0, 1e-13);
}

TYPED_TEST(LimitFunctions, AFailedStepPutsBackTheLimitedValueWhole)
{
    using T = TypeParam;
    // Two good steps, then a step too big for three iterations: the limit of y keeps the
    // value of the last good step, its imaginary part included, and is w*x of it.
    DAE<T> b;
    const char* domain = sl::ValueTraits<T>::isComplex ? ", domain = cmplx" : "";
    ASSERT_TRUE(b.build(std::string("Header:\nmaxIter = 20\nend\nModel [type = DAE, method = Trapez") + domain +
                        ", eps = 1e-12]:\nVars:\nx = 1\ny = 0\nParams:\nw = 0\nODEs:\nx' = -x*x*x\nNLEs:\n"
                        "y = lim(w*x, -100, 100)\nend\n"))
        << b.keys();
    sl::Solver<T>& s = *b.pSolver;
    ASSERT_TRUE(s.setParameterValue("w", valueOf<T>(2, 3)));
    s.setStepSize(0.01);
    ASSERT_TRUE(s.reset(0.0));
    ASSERT_EQ(s.step(2), Solution::OK) << b.keys();
    const sl::FnLimit<T>& limit = (*s.getFnLimits())[1];
    const T before = limit.value();
    EXPECT_NEAR(std::abs(before - valueOf<T>(2, 3) * b.value("x")), 0, 1e-12);
    s.setMaxIter(3);
    s.setStepSize(1.0);
    EXPECT_EQ(s.step(1), Solution::MaxIters);
    EXPECT_EQ(std::memcmp(&limit._currentValue, &before, sizeof(double)), 0);
    const T after = limit.value();
    EXPECT_EQ(std::memcmp(&after, &before, sizeof(T)), 0) << after << " for " << before;
}
