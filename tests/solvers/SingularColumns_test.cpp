// A system found singular names what is singular: the variable of the failing column in a
// Newton-Raphson solve, a DAE step and a weighted-least-squares solve, on both roads and in
// both value types, an equality constraint written twice (the second) at its line, and a
// transfer function whose values are not finite at its place; the statuses stay those of a
// refused factorisation or solve.
#include <complex>
#include <string>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "DAERoads.h"
#include "support/XmlData.h"

namespace
{
using sc::Solution;
using test::BuiltSolver;
using test::Cmplx;
using test::lineOf;
using test::RecordingLog;
using test::XmlSolver;
namespace msg = sc::msg;

template <typename T> class SingularColumns : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(SingularColumns, Builds);

std::string domain(bool complex) { return complex ? ", domain = cmplx" : ""; }

// The one message of a failed solve: its text and where it stands.
void expectOneMessage(const RecordingLog& log, const std::string& text, td::UINT4 line = 0, td::UINT4 column = 0)
{
    ASSERT_EQ(log.messages.size(), 1u);
    const RecordingLog::Message& m = log.messages.front();
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.line, line) << m.text;
    EXPECT_EQ(m.col, column) << m.text;
    EXPECT_EQ(m.type, sc::ILog::Error) << m.text;
}

TYPED_TEST(SingularColumns, ANewtonSolveNamesTheVariableOfTheSingularColumn)
{
    const bool complex = sl::ValueTraits<TypeParam>::isComplex;
    const struct
    {
        const char* what;
        const char* equations;
    } cases[] = {
        // y stands in no equation: its column is empty.
        {"a variable no equation reads", "x = 1\n2*x = 2\n"},
        // A limit whose bounds are one value is always at them: y has no slope through it.
        {"a limit between equal bounds", "x = 2\nx + lim(y, 1, 1) = 3\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuiltSolver<TypeParam> s;
        ASSERT_TRUE(
            s.build("Model [type = NL" + domain(complex) + "]:\nVars:\nx = 0\ny = 0\nNLEs:\n" + c.equations + "end\n"))
            << s.keys();
        EXPECT_EQ(s.pSolver->solve(), Solution::FactorizationError);
        expectOneMessage(s.log, std::string(msg::scErrFactorize) + ": y");
    }
}

TYPED_TEST(SingularColumns, AWeightedLeastSquaresSolveNamesAVariableOrTheConstraintAtItsLine)
{
    const bool complex = sl::ValueTraits<TypeParam>::isComplex;
    const std::string model = "Model [type = WLS" + domain(complex) + "]:\nVars:\nx = 0\ny = 0\nz = 0\n";

    // y is measured only with weight 0: the normal equations hold nothing of it.
    BuiltSolver<TypeParam, sl::WLSSolver<TypeParam>> unweighted;
    ASSERT_TRUE(unweighted.build(model + "WLSEs:\nx = 1\nx = 1.2\ny = 3 [w = 0]\nz = 2\nend\n")) << unweighted.keys();
    EXPECT_EQ(unweighted.pSolver->solve(), Solution::SolutionError);
    expectOneMessage(unweighted.log, std::string(msg::ceWLSEErrorSolve) + ": y");

    // The same constraint twice: the second is what the first already gives, and the
    // message stands at it, two lines after ECs (the header counted).
    const std::string twice = "Header:\nmaxIter = 100\nend\n" + model +
                              "WLSEs:\nx = 1\ny = 2\nz = 3\nx + y + z = 6.5\nECs:\nx - y = -1\nx - y = -1\nend\n";
    BuiltSolver<TypeParam, sl::WLSSolver<TypeParam>> text;
    ASSERT_TRUE(text.build(twice)) << text.keys();
    EXPECT_EQ(text.pSolver->solve(), Solution::SolutionError);
    expectOneMessage(text.log, "@SC.WLSDependentConstraint", lineOf(twice, "ECs:") + 2, 1);

    // The XML twin, at the constraint's element.
    const std::string xml = std::string("<?xml version=\"1.0\"?>\n<Model type=\"WLS\" domain=\"") +
                            (complex ? "cmplx" : "real") +
                            "\">\n<Vars conj=\"false\"><Var name=\"x\" val=\"0\"/><Var name=\"y\" val=\"0\"/>"
                            "<Var name=\"z\" val=\"0\"/></Vars>\n<MeasEqs><Eq fx=\"x = 1\"/><Eq fx=\"y = 2\"/>"
                            "<Eq fx=\"z = 3\"/><Eq fx=\"x + y + z = 6.5\"/></MeasEqs>\n<ECs>\n"
                            "<Eq fx=\"x - y = -1\"/>\n<Eq fx=\"x - y = -1\"/>\n</ECs>\n</Model>\n";
    XmlSolver<TypeParam, sl::WLSSolver<TypeParam>> fromXml;
    ASSERT_TRUE(fromXml.fromText(xml)) << fromXml.errors();
    EXPECT_EQ(fromXml.pSolver->solve(), Solution::SolutionError);
    expectOneMessage(fromXml.log, msg::scWLSDependentConstraint, lineOf(xml, "<ECs>") + 2, 0);
}

// Steps a DAE model once by 0.1 from 0: FactorizationError, whose first message names; that
// message with its place, "text @line:column".
template <typename T> std::string expectStepNaming(sc::ISolver<T>& solver, const RecordingLog& log, const char* name)
{
    solver.setStepSize(0.1);
    EXPECT_TRUE(solver.reset(0.0));
    const std::size_t before = log.messages.size();
    EXPECT_EQ(solver.step(1), Solution::FactorizationError);
    if (log.messages.size() <= before)
        return "no message";
    const RecordingLog::Message& m = log.messages[before];
    EXPECT_EQ(m.text, std::string(msg::scDAEFactorizationError) + ": " + name);
    return m.text + " @" + std::to_string(m.line) + ":" + std::to_string(m.col);
}

TYPED_TEST(SingularColumns, ADAEStepNamesTheVariableOfTheSingularColumnOnBothRoads)
{
    const bool complex = sl::ValueTraits<TypeParam>::isComplex;
    const std::string dae = "Model [type = DAE, method = Euler" + domain(complex) + "]:\nVars:\n";
    // Implicit Euler of x' = 10*x at dT = 0.1: the slope of its row, 1 - dT*10, is 0. The
    // same for the state the build adds to y / u = 1/(s - 10).
    BuiltSolver<TypeParam, sl::DAESolver<TypeParam>> state;
    ASSERT_TRUE(state.build(dae + "x = 1\nODEs:\nx' = 10*x\nend\n")) << state.keys();
    expectStepNaming(*state.pSolver, state.log, "x");
    BuiltSolver<TypeParam, sl::DAESolver<TypeParam>> tf;
    ASSERT_TRUE(tf.build(dae + "y = 0\nu = 0\nTFs:\ny / u = 1/(s - 10)\nNLEs:\nu = 1\nend\n")) << tf.keys();
    // At the function: the header's 3 lines, the model line, Vars, y, u, TFs, then it.
    EXPECT_EQ(expectStepNaming(*tf.pSolver, tf.log, "y'x1"), "@SC.DAEFactorizationError: y'x1 @9:1");

    // z, read only through a limit between equal bounds, beside a state of two stages: the
    // model text puts the stage variables after z, the XML document right after x.
    test::DAEModel m;
    m.vars = {{"x", "1"}, {"z", "0"}};
    m.odes = {"x' = -x"};
    m.nles = {"lim(z, 1, 1) = 1"};
    test::BothRoads<TypeParam> roads(m, "RK4");
    ASSERT_TRUE(roads.built);
    ASSERT_NE(roads.text.pSolver->getSymbolIndex("z"), roads.xml.pSolver->getSymbolIndex("z"));
    expectStepNaming(*roads.text.pSolver, roads.text.log, "z");
    expectStepNaming(*roads.xml.pSolver, roads.xml.log, "z");
}

// y / u = 1/(c*s + 1) whose c the host sets to 0 (the reset warns that its output cannot be
// met): every step's matrix holds values that are not finite in the column of the
// function's state, and the refusal names that state at the function, its statement's first
// token (the document's Eq line, column 0), on both roads and under every method.
TYPED_TEST(SingularColumns, ADAEStepNamesATransferFunctionThatCannotBeRealisedAtItsPlace)
{
    const bool complex = sl::ValueTraits<TypeParam>::isComplex;
    test::DAEModel m;
    m.vars = {{"x", "1"}, {"y", "0"}, {"u", "0"}};
    m.params = {{"c", "2"}};
    m.odes = {"x' = -x"};
    m.tfs = {"y / u = 1/(c*s + 1)"};
    m.nles = {"u = x"};
    for (const char* method : test::s_daeMethods)
    {
        SCOPED_TRACE(method);
        test::BothRoads<TypeParam> roads(m, method);
        ASSERT_TRUE(roads.built);
        const test::TokenPlace tf =
            test::placeOf("Header:\nmaxIter = 100\nend\n" + m.text(method, complex), "y / u = 1/(c*s + 1)", "y");
        const std::string places[] = {std::to_string(tf.line) + ":" + std::to_string(tf.col),
                                      std::to_string(test::lineOf(m.xml(method, complex), "y/u")) + ":0"};
        for (int road = 0; road < 2; ++road)
        {
            ASSERT_TRUE(roads.solvers[road]->setParameterValue("c", TypeParam(0)));
            const RecordingLog& log = road == 0 ? roads.text.log : roads.xml.log;
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(expectStepNaming(*roads.solvers[road], log, "y'x1"),
                          "@SC.DAEFactorizationError: y'x1 @" + places[road]);
        }
    }
}
} // namespace
