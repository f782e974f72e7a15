// Transfer functions read alike on both roads: a limit in f(s) whatever the index of the
// symbols it names, a variable as a coefficient under every method (stage variables stand
// elsewhere in an XML document), a minus before the whole of f(s), and the names of a
// mistake in f(s).
#include <cmath>
#include <complex>
#include <string>

#include <gtest/gtest.h>

#include "DAERoads.h"

namespace
{
using test::BothRoads;
using test::Cmplx;
using test::DAEModel;
using test::valueOf;

template <typename T> class TFRoads : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(TFRoads, Builds);

// Steps both roads of a model n times from t = 0 by dT: each step's status and iteration
// count, and every symbol bit for bit, agree.
template <typename T> void expectRoadsStepAlike(BothRoads<T>& roads, double dT, int n)
{
    ASSERT_TRUE(roads.start(dT));
    for (int k = 1; k <= n; ++k)
        ASSERT_TRUE(test::stepAlike(*roads.text.pSolver, *roads.xml.pSolver)) << "step " << k << roads.text.keys();
}

// y / u = 1/(lim(b, lo, hi)*s + 1) with b, lo and hi after twelve parameters (symbol index
// 14 and on): both roads build it and step alike, with the time constant limited to 5. Before,
// the model text refused a limit whose argument stood at index 10 or later.
TYPED_TEST(TFRoads, ALimitInFsReadsSymbolsAtAnyIndex)
{
    using T = TypeParam;
    DAEModel m;
    m.vars = {{"y", "0"}, {"u", "0"}};
    for (int i = 1; i <= 12; ++i)
        m.params.push_back({"p" + std::to_string(i), std::to_string(i)});
    m.params.insert(m.params.end(), {{"b", "7"}, {"lo", "0"}, {"hi", "5"}});
    m.tfs = {"y / u = 1/(lim(b, lo, hi)*s + 1)"};
    m.nles = {"u = 1"};
    for (const char* method : test::s_daeMethods)
    {
        SCOPED_TRACE(method);
        BothRoads<T> roads(m, method);
        ASSERT_TRUE(roads.built);
        expectRoadsStepAlike(roads, 0.05, 40);
        // y = 1 - e^(-t/5) at t = 2, to the method's order.
        EXPECT_NEAR(std::abs(valueOf(*roads.text.pSolver, "y") - T(1 - std::exp(-0.4))), 0, 2e-3);
    }
}

// y0 / u0 = x/(s + 1), the state x (declared first) as the gain: under the stage methods
// the document's stage variables follow their states, the model text's follow all declared
// variables, and both roads still step bit for bit (before, RK4 parted in the last bit of y0
// at the fourth step). Also with a second state fed by the output, a time-varying input and
// an algebraic variable that reads the output.
TYPED_TEST(TFRoads, AVariableCoefficientStepsAlikeUnderEveryMethod)
{
    using T = TypeParam;
    DAEModel plain;
    plain.vars = {{"x", "2"}, {"y0", "0"}, {"u0", "0"}};
    plain.tfs = {"y0 / u0 = x/(s + 1)"};
    plain.odes = {"x' = -x"};
    plain.nles = {"u0 = 1"};
    DAEModel coupled;
    coupled.vars = {{"x", "2"}, {"w", "0"}, {"y0", "0"}, {"u0", "0"}, {"z", "1"}};
    coupled.tfs = {"y0 / u0 = x/(s + 1)"};
    coupled.odes = {"x' = -x", "w' = y0 - w"};
    coupled.nles = {"u0 = 1 + 0.5*sin(t)", "z^2 + y0*z = 2"};
    for (const DAEModel* m : {&plain, &coupled})
    {
        for (const char* method : test::s_daeMethods)
        {
            SCOPED_TRACE(std::string(m == &plain ? "plain " : "coupled ") + method);
            BothRoads<T> roads(*m, method);
            ASSERT_TRUE(roads.built);
            expectRoadsStepAlike(roads, 0.05, 40);
        }
    }
}

// A minus before the whole of f(s) is its numerator's: y / u = -k/(tau*s + 1) steps as
// (-k)/(tau*s + 1), bit for bit, on both roads and under every method (both roads refused
// it before), and so does a higher order; y = -k*(1 - e^(-t/tau)) at t = 1, to the order of
// Euler's method.
TYPED_TEST(TFRoads, AMinusBeforeFsIsItsNumerators)
{
    using T = TypeParam;
    const char* const forms[][2] = {{"-k/(tau*s + 1)", "(-k)/(tau*s + 1)"},
                                    {"-(k*s + 1)/(s^2 + tau*s + 1)", "(-(k*s + 1))/(s^2 + tau*s + 1)"}};
    for (const auto& form : forms)
    {
        DAEModel m[2];
        for (int i = 0; i < 2; ++i)
        {
            m[i].vars = {{"y", "0"}, {"u", "0"}};
            m[i].params = {{"k", "3"}, {"tau", "0.5"}};
            m[i].tfs = {std::string("y / u = ") + form[i]};
            m[i].nles = {"u = 1"};
        }
        for (const char* method : test::s_daeMethods)
        {
            SCOPED_TRACE(std::string(form[0]) + " " + method);
            BothRoads<T> minus(m[0], method), bracketed(m[1], method);
            ASSERT_TRUE(minus.built && bracketed.built);
            ASSERT_TRUE(minus.start(0.05) && bracketed.start(0.05));
            for (int k = 1; k <= 20; ++k)
            {
                ASSERT_TRUE(test::stepAlike(*minus.text.pSolver, *bracketed.text.pSolver)) << "step " << k;
                ASSERT_TRUE(test::stepAlike(*minus.xml.pSolver, *bracketed.xml.pSolver)) << "step " << k;
                ASSERT_EQ(test::firstDifferenceByName(*minus.text.pSolver, *minus.xml.pSolver), "") << "step " << k;
            }
            if (&form == &forms[0])
            {
                EXPECT_NEAR(std::abs(valueOf(*minus.text.pSolver, "y") - T(-3 * (1 - std::exp(-2.0)))), 0, 5e-2);
            }
        }
    }
}

// Two names side by side in f(s) are named in the document's entry as in an XML equation's
// and in the model text's key: K, at its position in f(s) and at its line and column.
TYPED_TEST(TFRoads, NamesSideBySideInFsAreNamedOnBothRoads)
{
    using T = TypeParam;
    DAEModel m;
    m.vars = {{"y", "0"}, {"u", "0"}};
    m.params = {{"R", "1"}, {"K", "2"}};
    m.tfs = {"y / u = 1/(R K*s + 1)"};
    m.nles = {"u = 1"};
    const bool complex = sl::ValueTraits<T>::isComplex;
    test::XmlSolver<T, sl::DAESolver<T>> xml;
    EXPECT_FALSE(xml.fromText(m.xml("Euler", complex)));
    // Declaration, root, Vars, y, u, /Vars, Params, R, K, /Params, TFs: the Eq on line 12.
    EXPECT_EQ(xml.errors(),
              "(12,TFs):Cannot make expression for Transfer Function: 1/(R K*s + 1) "
              "(@ET.LabelAfterOperand: K at position 6)\n(12,TFs):Eq#: 0\n(0,Other):Cannot read the data..");
    test::BuiltSolver<T, sl::DAESolver<T>> text;
    EXPECT_FALSE(text.build(m.text("Euler", complex)));
    // The header's 3 lines, the model line, Vars, y, u, Params, R, K, TFs: line 12, where K
    // stands in column 14 of "y / u = 1/(R K*s + 1)".
    ASSERT_FALSE(text.log.messages.empty());
    EXPECT_EQ(text.log.messages[0].text, "@ET.LabelAfterOperand: K");
    EXPECT_EQ(text.log.messages[0].line, 12u);
    EXPECT_EQ(text.log.messages[0].col, 14u);
}
} // namespace
