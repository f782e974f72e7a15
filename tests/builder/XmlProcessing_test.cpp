// The XML road's sections after the equations: the records of pre- and post-processing
// assignments and of limit groups, and what each of them refuses.
#include <string>

#include <gtest/gtest.h>

#include "EvaluatorRun.h"
#include "StatisticsNames.h"
#include "XmlBuildSupport.h"

namespace
{
using test::Cmplx;
using test::doc;
using test::XmlBuild;

// x = 2, y = 3, parameters p and q, statistic avg; the sections after the equations.
std::string processingDoc(const std::string& sections)
{
    // Going by the expected targets below, kind 0 with index 0 is x, and kind 1 indexes the
    // parameters p (0) and q (1). The sections argument is appended after NLEqs unchanged.
    return doc("type=\"NR\"", "<Stats name=\"avg\"/><Vars><Var name=\"x\" val=\"2\"/><Var name=\"y\" val=\"3\"/>"
                              "</Vars><Params><Param name=\"p\"/><Param name=\"q\"/></Params>"
                              "<NLEqs><Eq fx=\"x = 1\"/><Eq fx=\"y = 2\"/></NLEqs>" +
                                  sections);
}

TEST(XmlDocuments, ProcessingRecords)
{
    XmlBuild<double> b;
    // Stats is read by WLS and DAE documents; an NR document's feeds find the statistic
    // of the store the test gives it.
    b.solver.stores.statistics.reserve(1);
    // The PreProc feed "avg << x << y" resolves its statistic against this name in slot 0.
    sl::setStatsName(b.solver.stores.statistics, 0, td::String("avg"));
    ASSERT_TRUE(
        b.nr(processingDoc("<PreProc><Eq fx=\"p = -x\"/><Eq fx=\"x += 1\"/><Eq fx=\"avg &lt;&lt; x &lt;&lt; y\"/>"
                           "<Eq cond=\"x &gt; 1\"><Then fx=\"q = y\"/></Eq>"
                           "<Eq fx=\"q *= 2\"/></PreProc><PostProc/>")))
        << b.errors();
    const auto& pre = b.solver.stores.sections[sl::SolverStores<double>::PreProc];
    // One record per top-level Eq: the conditional with its Then counts as one, so five elements
    // give five records. An empty PostProc gives none.
    ASSERT_EQ(pre.size(), 5u);
    EXPECT_EQ(b.solver.stores.sections[sl::SolverStores<double>::PostProc].size(), 0u);
    using Type = sl::Evaluator<double>::Type;
    const struct
    {
        Type type;
        td::INT4 target;
        td::BYTE kind;
        char op;
    } expected[] = {{Type::Code, 0, 1, '='},
                    {Type::Constant, 0, 0, '+'},
                    {Type::Statistics, -1, 0, 0},
                    {Type::IfThenElse, -1, 0, 0},
                    {Type::Constant, 1, 1, '*'}};
    for (td::UINT4 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(pre[i]->getType(), expected[i].type) << i;
        if (expected[i].target < 0)
            continue;
        EXPECT_EQ(pre[i]->getTargetIndex(), expected[i].target) << i;
        EXPECT_EQ(pre[i]->getTargetKind(), expected[i].kind) << i;
        EXPECT_EQ(pre[i]->getOperator(), expected[i].op) << i;
    }
    // The second pointer is two past the first, past the values of x and y.
    sl::CU<double> cu(b.solver.stores.values.data(), b.solver.stores.values.data() + 2, &b.solver);
    // x starts at 2 and only pre[0] is run, so "x += 1" has not applied and p = -x gives -2.0.
    EXPECT_EQ(sl::EvaluatorRun<double>::evaluate(*pre[0], cu), -2.0);
    // A condition without an Else element keeps a null else.
    EXPECT_EQ(pre[3]->getElse(), nullptr);
}

TEST(XmlDocuments, LimitGroups)
{
    XmlBuild<double> b;
    ASSERT_TRUE(b.nr(processingDoc(
        "<Limits><Group><Eq cond=\"y &gt; 1\"><Then signal=\"TooHigh\" fx=\"y = 1\"/>"
        "<Else signal=\"TooLow\"><Eq fx=\"p = 1\"/><Eq cond=\"x &lt; 0\"><Then fx=\"q = 0\"/></Eq><Eq fx=\"x = 0\"/>"
        "</Else>"
        "</Eq></Group><Group enabled=\"True\"><Eq fx=\"x = 1\"/><Eq fx=\"q = 2\"/></Group>"
        "<Group enabled=\"TRUE\"/><Group enabled=\"1\"><Eq fx=\"x = 0\"/></Group></Limits>")))
        << b.errors();
    const auto& groups = b.solver.stores.limitGroups;
    ASSERT_EQ(groups.size(), 4u);
    // Only top-level Eq elements count: group 0 holds one conditional whatever its branches hold.
    // Enabled follows the exact spelling: an absent attribute and "True" enable a group, "TRUE"
    // and "1" do not.
    const td::UINT4 counts[] = {1, 2, 0, 1};
    const bool enabled[] = {true, true, false, false};
    for (td::UINT4 g = 0; g < 4; ++g)
    {
        EXPECT_EQ(groups[g].n, counts[g]) << g;
        EXPECT_EQ(groups[g].enabled != 0, enabled[g]) << g;
    }
    const sl::Evaluator<double>& cond = *groups[0].pFirst;
    ASSERT_EQ(cond.getType(), sl::Evaluator<double>::Type::IfThenElse);
    EXPECT_EQ(cond.getThenCount(), 1u);
    // The test expects 4 for the Then branch marked TooHigh; the first Else record reads 0 even
    // though its Else element names a signal.
    EXPECT_EQ(cond.getThen()->getSignal(), 4);
    EXPECT_EQ(cond.getElseCount(), 3u);
    // Else records lie in one array; index 1 is the nested conditional.
    EXPECT_EQ(cond.getElse()[1].getType(), sl::Evaluator<double>::Type::IfThenElse);
    EXPECT_EQ(cond.getElse()->getSignal(), 0);
    // The first Else record, "p = 1", targets a parameter.
    EXPECT_EQ(cond.getElse()->getTargetKind(), 1);
    // Group records are contiguous, so index 1 is "q = 2", targeting parameter q at index 1.
    EXPECT_EQ(groups[1].pFirst[1].getTargetIndex(), 1);
}

TEST(XmlDocuments, ProcessingAndLimitRefusals)
{
    std::string nested = "<Eq fx=\"x = 1\"/>";
    // Seventy nested conditions wrap one assignment, which exceeds the 64 levels named in the
    // expected entry.
    for (int i = 0; i < 70; ++i)
        nested = "<Eq cond=\"x &gt; 0\"><Then>" + nested + "</Then></Eq>";
    const struct
    {
        std::string sections;
        std::string entry;
    } cases[] = {
        {"<PreProc><Eq fx=\"base.y = x\"/></PreProc>", "(3,PreProc):Variable was not declared:base.y"},
        {"<PreProc><Eq fx=\"zz = x\"/></PreProc>", "(3,PreProc):Variable was not declared:zz\n(3,PreProc):Eq#: 0"},
        {"<PostProc><Eq fx=\"p = x +\"/></PostProc>",
         "(3,PostProc):Cannot make expression for assignment part: x + (@ET.OperatorWoOprnd at position 3)"},
        // A leading minus stands where it is written.
        {"<PostProc><Eq fx=\"p = -x +\"/></PostProc>",
         "(3,PostProc):Cannot make expression for assignment part: -x + (@ET.OperatorWoOprnd at position 4)"},
        {"<PostProc><Eq fx=\"p = (x\"/></PostProc>",
         "(3,PostProc):Brackets mismatch\n(3,PostProc):Error in assignment part: (x\n(3,PostProc):Eq#: 0"},
        {"<PostProc><Eq w=\"1\"/></PostProc>",
         "Empty Equation (missing fx and cond)! Assignment equation requires either fx or cond attribute!"},
        {"<PostProc><Eq fx=\"zz &lt;&lt; x\"/></PostProc>",
         "(3,PostProc):Cannot find stats object with name=zz\n(3,PostProc):Canot parse stats assignment to stats "
         "object "
         "name="},
        {"<PostProc><Eq cond=\"x &gt; 0\"><Then fx=\"zz = 1\"/></Eq></PostProc>", "Unknown variable or parameter=zz"},
        {"<PostProc><Eq cond=\"x &gt; 0\"><Then fx=\"avg &lt;&lt; x\"/></Eq></PostProc>",
         "(3,PostProc):A statistics feed cannot be a branch of a condition: avg << x"},
        {"<PostProc><Eq cond=\"x &gt; 0\"><Then><Eq fx=\"p = 1\"/></Then></Eq></PostProc>",
         "(3,PostProc):A conditional assignment's branch needs its own fx: p = 1"},
        {"<PostProc><Eq cond=\"x &gt; 0\"><Then fx=\"p = x +\"/></Eq></PostProc>",
         "(3,PostProc):Cannot make expression for equation part: x + (@ET.OperatorWoOprnd at position 3)\n"
         "(3,PostProc):Syntax error in Then statement:p = x +"},
        {"<PostProc><Eq cond=\"x &gt; 0\"><Then fx=\"p = 1\"/><Else fx=\"p = (x\"/></Eq></PostProc>",
         "(3,PostProc):Syntax error in equation part: (x\n(3,PostProc):Syntax error in Else statement:p = (x"},
        {"<Limits><Eq fx=\"x = 1\"/></Limits>",
         "(3,Limits):Limits have to be grouped! Missing Group node in Limits section!"},
        {"<Limits><Group><Eq cond=\"y &gt; 1\"><Then signal=\"toohigh\" fx=\"y = 1\"/></Eq></Group></Limits>",
         "(3,Limits):Wrong signal for Then equations for condition: y > 1. Signal=toohigh\n(3,Limits):Group#: 0; Eq#: "
         "0"},
        {"<Limits><Group><Eq cond=\"y &gt; 1\"><Then fx=\"y = 1\"><Eq fx=\"y = 2\"/></Then></Eq></Group></Limits>",
         "If-then equation for condition: y > 1 has specified fx in Then and Eq as child of Then!!"},
        {"<Limits><Group><Eq cond=\"y &gt; 1\"><Then fx=\"y = 1\"/><Else signal=\"toohigh\" fx=\"y = 2\"/></Eq></Group>"
         "</Limits>",
         "(3,Limits):Wrong signal for Then equations for condition: y > 1. Signal=\n(3,Limits):Group#: 0; Eq#: 0"},
        {"<Limits><Group><Eq cond=\"y &gt; 1\"><Then fx=\"y = 1\"/><Else fx=\"y = 1\"><Eq fx=\"y = 2\"/></Else></Eq>"
         "</Group></Limits>",
         "If-then equation for condition: y > 1 has specified fx in Else and Eq as child of Else!!"},
        {"<Limits><Group><Eq fx=\"avg &lt;&lt; x\"/></Group></Limits>",
         "A statistics feed cannot be a limit: avg << x"},
        {"<Limits><Group><Eq fx=\"y = x +\"/></Group></Limits>",
         "(3,Limits):Cannot make expression for eq: x + (@ET.OperatorWoOprnd at position 3)\n"
         "(3,Limits):Cannot init assignment evaluator for fx=x +"},
        {"<Limits><Group><Eq fx=\"y = (x\"/></Group></Limits>",
         "(3,Limits):Error in expression: (x\n(3,Limits):Cannot init assignment evaluator for fx=(x"},
        {"<Limits><Group><Eq cond=\"y &gt;\"><Then fx=\"y = 1\"/></Eq></Group></Limits>",
         "(3,Limits):Cannot make expression for eq: y > (@ET.OperatorWoOprnd at position 3)\n"
         "(3,Limits):Cannot create evaluator for condition eq: y >\n(3,Limits):Group#: 0; Eq#: 0"},
        {"<Limits><Group><Eq cond=\"y &gt; 1\"/></Group></Limits>", "Missing Then in condition eq: y > 1"},
        {"<Limits><Group><Eq cond=\"y &gt; 1\"><Then/></Eq></Group></Limits>",
         "Missing Then equations for condition: y > 1"},
        {"<Limits><Group><Eq cond=\"y &gt; 1\"><Then fx=\"y = 1\"/><Else/></Eq></Group></Limits>",
         "Missing Else equations for condition: y > 1"},
        {"<Limits><Group><Eq fx=\"x = 1\"/><Eq fx=\"zz = 1\"/></Group></Limits>",
         "(3,Limits):Assignment parameter name wasn't declared:zz, fx=1\n(3,Limits):Group#: 0; Eq#: 1"},
        {"<Limits><Group><Eq w=\"1\"/></Group></Limits>", "Empty Equation (fx) in assignment part"},
        {"<Limits><Group>" + nested + "</Group></Limits>", "Conditions nested deeper than 64 levels: x > 0"},
    };
    // Each entry must appear as a substring of the error text, so one case may check several
    // joined lines.
    for (const auto& c : cases)
    {
        // A fresh builder per case keeps errors from one refusal out of the next.
        XmlBuild<double> b;
        EXPECT_FALSE(b.nr(processingDoc(c.sections))) << c.sections;
        EXPECT_NE(b.errors().find(c.entry), std::string::npos) << c.sections << "\n" << b.errors();
        // After a refusal, the current section must be back at 0.
        EXPECT_EQ(b.data.currentSection, 0) << c.sections;
    }
}

TEST(XmlDocuments, ComplexAssignmentParts)
{
    XmlBuild<Cmplx> b;
    // The complex domain allows assigning to the parts .real and .imag.
    ASSERT_TRUE(b.nr(doc("type=\"NR\" domain=\"cmplx\"",
                         "<Vars conj=\"false\"><Var name=\"x\"/></Vars><Params><Param name=\"p\"/></Params>"
                         "<NLEqs><Eq fx=\"x = 1\"/></NLEqs><PostProc><Eq fx=\"x.real = 2\"/><Eq fx=\"p.imag = 1\"/>"
                         "<Eq fx=\"p = x\"/></PostProc>")))
        << b.errors();
    const auto& post = b.solver.stores.sections[sl::SolverStores<Cmplx>::PostProc];
    ASSERT_EQ(post.size(), 3u);
    // The test expects 5 for a variable's real part, 8 for a parameter's imaginary part and 1 for
    // a whole parameter.
    EXPECT_EQ(post[0]->getTargetKind(), 5);
    EXPECT_EQ(post[1]->getTargetKind(), 8);
    EXPECT_EQ(post[2]->getTargetKind(), 1);
}
} // namespace
