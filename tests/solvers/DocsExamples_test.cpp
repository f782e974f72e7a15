// The examples of the docs run as the pages state them: the XML document and the copied
// parameters of the language reference solve to the values the page gives, a backslash
// divides in model texts and is refused in XML equations, the DAE methods reach the
// orders of the table of Solving.md on the page's two models, which is the method table, its
// stiff oscillator fails at the step and with the messages the page gives, and the list of
// statuses of Solving.md is the status table.
#include <cmath>
#include <complex>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "DAEMethods.h"
#include "SolverSupport.h"
#include "support/DocText.h"

namespace
{
using sc::Solution;
using test::BuiltSolver;
using test::Cmplx;
namespace msg = sc::msg;

template <typename T> class DocsExamples : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(DocsExamples, Builds);

std::string replacedOnce(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// "line:column" (both from 1) of the first `what` in text.
std::string placeOf(const std::string& text, const std::string& what)
{
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at && at != std::string::npos; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(at - lineStart + 1);
}

TEST(DocsExamples, TheXmlDocumentSolvesToItsStatedValues)
{
    const test::DocBlock block = test::docBlock("ModelLanguage.md", "xml", "<Eq cond=");
    test::XmlSolver<double> s;
    ASSERT_TRUE(s.fromText(block.text)) << s.errors();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.errors();
    for (const auto& [name, stated] : test::statedValues("ModelLanguage.md", block))
    {
        double value = 0;
        ASSERT_TRUE(s.pSolver->getVariableValue(name.c_str(), value)) << name;
        EXPECT_NEAR(value, stated, 1e-12) << name;
    }
    // With the source below the threshold the other branch holds: no current, v = U.
    ASSERT_TRUE(s.pSolver->setParameterValue("U", 0.2));
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.errors();
    double v = 0, i = 1;
    ASSERT_TRUE(s.pSolver->getVariableValue("v", v) && s.pSolver->getVariableValue("i", i));
    EXPECT_NEAR(v, 0.2, 1e-12);
    EXPECT_EQ(i, 0.0);
}

TYPED_TEST(DocsExamples, TheCopiedParametersSolveToTheirStatedValuesAndOnlyTheFirstNAreCopied)
{
    const test::DocBlock block = test::docBlock("ModelLanguage.md", "text", "copyPars = 2");
    BuiltSolver<TypeParam> s;
    ASSERT_TRUE(s.build(block.text)) << s.keys();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.keys();
    for (const auto& [name, stated] : test::statedValues("ModelLanguage.md", block))
        EXPECT_NEAR(std::abs(s.value(name.c_str()) - TypeParam(stated)), 0, 1e-12) << name;

    // With one parameter copied the sub-model no longer knows the second by its name: the
    // load is refused at the b of u = a*b.
    test::LoadedModel one;
    EXPECT_FALSE(one.fromString(replacedOnce(block.text, "copyPars = 2", "copyPars = 1")));
    EXPECT_EQ(one.errors(), std::string(msg::mlUnknownLblSM) + " @" + placeOf(block.text, "b\nPostProc") + "\n");
}

TYPED_TEST(DocsExamples, ABackslashDividesInModelTexts)
{
    // 3.5, not the 3 of an integer division.
    BuiltSolver<TypeParam> s;
    ASSERT_TRUE(s.build("Model [type = NL]:\nVars:\nx = 0\nNLEs:\nx = 7\\2\nend\n")) << s.keys();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.keys();
    EXPECT_EQ(s.value("x"), TypeParam(3.5));
}

TEST(DocsExamples, ABackslashIsRefusedInXmlEquations)
{
    const std::string document = "<?xml version=\"1.0\"?>\n<Model type=\"NR\"><Vars><Var name=\"x\" val=\"0\"/>"
                                 "</Vars><NLEqs><Eq fx=\"x = 7/2\"/></NLEqs></Model>";
    test::XmlSolver<double> slash;
    ASSERT_TRUE(slash.fromText(document)) << slash.errors();
    test::XmlSolver<double> backslash;
    EXPECT_FALSE(backslash.fromText(replacedOnce(document, "7/2", "7\\2")));
    EXPECT_NE(backslash.errors().find("(2,NLEqs):Unexpected token: \\\n"), std::string::npos) << backslash.errors();
}

// The order the model's x reaches at T = 2 under three steps, each half the last, from the
// ratio of the two differences of successive results (no exact solution needed).
template <typename T> double measuredOrder(const std::string& text, double dT)
{
    T x[3];
    for (int k = 0; k < 3; ++k)
    {
        BuiltSolver<T, sl::DAESolver<T>> s;
        if (!s.build(text))
        {
            ADD_FAILURE() << text << s.keys();
            return 0;
        }
        const double step = dT / (1 << k);
        s.pSolver->setStepSize(step);
        EXPECT_TRUE(s.pSolver->reset(0.0));
        EXPECT_EQ(s.pSolver->step(static_cast<td::INT4>(std::lround(2.0 / step))), Solution::OK) << text;
        x[k] = s.value("x");
    }
    return std::log2(std::abs(x[0] - x[1]) / std::abs(x[1] - x[2]));
}

TYPED_TEST(DocsExamples, TheStiffOscillatorFailsWhereThePageSaysAndASmallerStepPasses)
{
    // Configured as the model library configures it from the header: the step of dTime and
    // the iteration limit of a header that names none.
    const std::string text = test::docBlock("Solving.md", "text", "mu = 1000").text;
    test::BuiltSolver<TypeParam, sl::DAESolver<TypeParam>> s;
    ASSERT_TRUE(s.build(text)) << s.keys();
    s.pSolver->setStepSize(0.1);
    s.pSolver->setMaxIter(200);
    ASSERT_TRUE(s.pSolver->reset(0.0));
    int n = 1;
    Solution status = Solution::OK;
    for (; n < 10000 && (status = s.pSolver->step(1)) == Solution::OK; ++n)
    {
    }
    EXPECT_EQ(status, Solution::Oscillation);
    ASSERT_EQ(s.log.messages.size(), 2u) << s.keys();
    const std::string said = "Its " + std::to_string(n) + "th step ends with `" + s.pSolver->getStatusName() + "`, \"" +
                             s.log.messages[0].text + "\" and\n\"" + s.log.messages[1].text + "\"";
    EXPECT_NE(test::docPage("Solving.md").find(said), std::string::npos) << said;
    EXPECT_EQ(s.keys(), std::string(msg::scOscillation) + "\n@SC.StepFailedSmallerDTMayPass: 806.9, 807\n");
    s.pSolver->setStepSize(0.01);
    EXPECT_EQ(s.pSolver->step(10), Solution::OK) << s.keys();
}

TYPED_TEST(DocsExamples, TheMethodsReachTheOrdersOfTheirTableOnItsTwoModels)
{
    // Cells: the method's word, what it is, its order, its order with an algebraic input.
    const std::vector<test::DocCells> rows = test::documentedRows("Solving.md", "### Methods and orders", 4);
    ASSERT_EQ(rows.size(), sl::cDAEMethodCount);
    const std::string algebraic = test::docBlock("Solving.md", "text", "u = 0.5*sin(2*t)").text;
    const std::string inRightSide = test::docBlock("Solving.md", "text", "x' = -x + 0.5*sin(2*t)").text;
    for (const test::DocCells& row : rows)
    {
        const std::string method = "method = " + row[0].substr(1, row[0].size() - 2);
        const double order = std::stod(row[2]);
        const double dT = order <= 2 ? 0.05 : 0.2;
        EXPECT_NEAR(measuredOrder<TypeParam>(replacedOnce(inRightSide, "method = RK4", method), dT), order, 0.2)
            << method;
        EXPECT_NEAR(measuredOrder<TypeParam>(replacedOnce(algebraic, "method = RK4", method), dT), std::stod(row[3]),
                    0.2)
            << method;
    }
}

TEST(DocsExamples, TheTableOfMethodsIsTheMethodTable)
{
    // Cells: the method's word, what it is, its order, its order with an algebraic input.
    // What it is names its stage variables, its other words and the default.
    const std::vector<test::DocCells> rows = test::documentedRows("Solving.md", "### Methods and orders", 4);
    ASSERT_EQ(rows.size(), sl::cDAEMethodCount);
    const char* const stageWords[] = {"", "one", "two", "three"};
    for (const sl::DAEMethodRow& method : sl::cDAEMethodRows)
    {
        const test::DocCells& row = rows[static_cast<std::size_t>(method.method)];
        const std::string& what = row[1];
        EXPECT_EQ(row[0], "`" + std::string(method.word) + "`");
        EXPECT_EQ(row[2], std::to_string(method.order)) << method.word;
        ASSERT_LT(method.stages, std::size(stageWords)) << method.word;
        // "two-stage" for two stage variables; no "-stage" without them.
        const std::string staged = method.stages ? stageWords[method.stages] + std::string("-stage") : "-stage";
        EXPECT_EQ(what.find(staged) != std::string::npos, method.stages > 0) << what;
        const std::string from = "any word from `" + std::string(method.word) + "` on";
        EXPECT_EQ(what.find(from) != std::string::npos, method.match == sl::DAEWordMatch::From) << what;
        EXPECT_EQ(what.find("also `" + std::string(method.alias ? method.alias : "") + "`") != std::string::npos,
                  method.alias != nullptr)
            << what;
        EXPECT_EQ(what.find("(the default") != std::string::npos, method.method == sl::cDefaultDAEMethod) << what;
    }
}

// The statuses of the status table: the C++ name and the Python name, by value.
const std::vector<std::pair<std::string, std::string>> cStatuses = {
#define EQNKIT_DOC_STATUS(name, value, printed, python) {#name, python},
    EQNKIT_SOLUTIONS(EQNKIT_DOC_STATUS)
#undef EQNKIT_DOC_STATUS
};

TEST(DocsExamples, TheListOfStatusesIsTheStatusTable)
{
    // "The statuses are `Solution.OK`, `BaseOK`, ... and `SubmodelFailed`, valued 0 to 11 in
    // this order; the C++ `sc::Solution` names `Python` `C++` and ...": the Python names by
    // value, then the pairs of each status whose C++ name differs.
    const std::string item = test::docListItem("Solving.md", "The statuses are ");
    const std::size_t split = item.find(';');
    ASSERT_NE(split, std::string::npos) << item;
    std::vector<std::string> listed = test::backtickedWords(item.substr(0, split));
    ASSERT_FALSE(listed.empty()) << item;
    EXPECT_EQ(listed[0].rfind("Solution.", 0), 0u) << listed[0];
    listed[0].erase(0, listed[0].find('.') + 1);
    std::vector<std::string> byValue, renamed;
    for (const auto& [name, python] : cStatuses)
    {
        byValue.push_back(python);
        if (name != python)
            renamed.insert(renamed.end(), {python, name});
    }
    EXPECT_EQ(listed, byValue);
    EXPECT_NE(item.find(", valued 0 to " + std::to_string(sc::cSolutionCount - 1) + " in this order;"),
              std::string::npos)
        << item;
    std::vector<std::string> named = test::backtickedWords(item.substr(split));
    ASSERT_FALSE(named.empty()) << item;
    EXPECT_EQ(named[0], "sc::Solution");
    EXPECT_EQ(std::vector<std::string>(named.begin() + 1, named.end()), renamed);
}
} // namespace
