// Solvers built from XML model documents (slot 22): each kind solves or steps a model
// written as XML (file and text) as it does the same model written as text; failed builds,
// child models.
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "SolverSupport.h"
#include "support/RefusedFiles.h"
#include "support/ScratchPath.h"
#include "support/XmlData.h"

namespace
{
using sc::Solution;
using test::BuiltSolver;
using test::Cmplx;
using test::readXml;
using test::replaced;
using test::xmlPath;
using test::XmlSolver;

// Every symbol's value by name.
template <typename T> std::map<std::string, T> valuesByName(sc::ISolver<T>& s)
{
    std::map<std::string, T> out;
    const td::UINT4 n = s.getNumberOfVariables() + s.getNumberOfParameters();
    for (td::UINT4 i = 0; i < n; ++i)
        out[s.getSymbolName(static_cast<td::INT4>(i))] = s.getVariableValuesPtr()[i];
    return out;
}

// Same counts, names and values (within tolerance, relative); the XML road may place
// generated symbols elsewhere, so symbols are matched by name.
template <typename T> void expectSameSolver(sc::ISolver<T>& a, sc::ISolver<T>& b, double tolerance)
{
    ASSERT_EQ(a.getNumberOfVariables(), b.getNumberOfVariables());
    ASSERT_EQ(a.getNumberOfParameters(), b.getNumberOfParameters());
    const std::map<std::string, T> va = valuesByName(a), vb = valuesByName(b);
    for (const auto& [name, v] : va)
    {
        const auto it = vb.find(name);
        ASSERT_NE(it, vb.end()) << name;
        EXPECT_LE(std::abs(v - it->second), tolerance * std::max(1.0, std::abs(v))) << name;
    }
}

// Every symbol of two solvers, matched by name, bit for bit.
template <typename T> void expectSameBits(sc::ISolver<T>& a, sc::ISolver<T>& b)
{
    const std::map<std::string, T> va = valuesByName(a), vb = valuesByName(b);
    ASSERT_EQ(va.size(), vb.size());
    for (const auto& [name, value] : va)
    {
        const auto it = vb.find(name);
        ASSERT_NE(it, vb.end()) << name;
        EXPECT_EQ(std::memcmp(&value, &it->second, sizeof(T)), 0) << name << ": " << value << " " << it->second;
    }
}

// A model as text, as an XML file and as XML text: the two XML builds are identical and
// the text build agrees with them after run (a solve or time steps) within 1e-12.
template <typename T, typename S, typename Run>
void expectEquivalent(const std::string& text, const std::string& xmlName, const std::string& xml, Run run)
{
    BuiltSolver<T, S> t;
    ASSERT_TRUE(t.build(text)) << t.keys();
    XmlSolver<T, S> file, mem;
    const std::string path = test::scratchPath(xmlName);
    {
        std::ofstream out(path, std::ios::binary);
        out << xml;
    }
    ASSERT_TRUE(file.fromFile(path)) << file.errors();
    ASSERT_TRUE(mem.fromText(xml)) << mem.errors();
    std::remove(path.c_str());
    expectSameSolver<T>(*file.pSolver, *mem.pSolver, 0);
    const Solution st = run(*t.pSolver);
    EXPECT_EQ(st, Solution::OK) << t.keys();
    EXPECT_EQ(run(*file.pSolver), st) << file.errors();
    EXPECT_EQ(run(*mem.pSolver), st) << mem.errors();
    EXPECT_EQ(t.pSolver->getNumberOfIterations(), file.pSolver->getNumberOfIterations());
    expectSameSolver<T>(*t.pSolver, *file.pSolver, 1e-12);
    expectSameSolver<T>(*file.pSolver, *mem.pSolver, 0);
}

// A one-variable document of a kind.
std::string doc(const char* kind)
{
    return std::string("<?xml version=\"1.0\"?><Model type=\"") + (std::string(kind) == "NR" ? "WLS" : "NR") +
           "\"><Vars><Var name=\"x\"/></Vars></Model>";
}

template <typename T> Solution solveOnce(sc::ISolver<T>& s) { return s.solve(); }

TEST(XmlSolver, StaticModelsSolveAsTheirModelTexts)
{
    expectEquivalent<double, sl::NRSolver<double>>(readXml("nr_sample.txt"), "nr.xml", readXml("nr_sample.xml"),
                                                   solveOnce<double>);
    expectEquivalent<Cmplx, sl::NRSolver<Cmplx>>(readXml("cnr_sample.txt"), "cnr.xml", readXml("cnr_sample.xml"),
                                                 solveOnce<Cmplx>);
    expectEquivalent<double, sl::WLSSolver<double>>(readXml("wls_sample.txt"), "wls.xml", readXml("wls_sample.xml"),
                                                    solveOnce<double>);
    expectEquivalent<Cmplx, sl::WLSSolver<Cmplx>>(readXml("cwls_sample.txt"), "cwls.xml", readXml("cwls_sample.xml"),
                                                  solveOnce<Cmplx>);
    // The child model set c = 3*a before the parent solved: x^2 + y = 4 + 6, x - y = 1.
    XmlSolver<double> nr;
    ASSERT_TRUE(nr.fromText(readXml("nr_sample.xml"))) << nr.errors();
    ASSERT_EQ(nr.pSolver->solve(), Solution::OK);
    double x = 0;
    ASSERT_TRUE(nr.pSolver->getVariableValue("x", x));
    EXPECT_NEAR(x, (-1 + std::sqrt(45.0)) / 2, 1e-10);
}

// A minus before a number after +, -, >, <, == and * belongs to the number on both roads.
template <typename T> void expectMinusNumbersAsInTheModelText()
{
    const bool complex = sl::ValueTraits<T>::isComplex;
    const std::string text = std::string("Model [type = NL, eps = 1e-12") + (complex ? ", domain = cmplx" : "") +
                             "]:\nVars:\nx = 3; y = 1; z = 1; w = 1; v = 1\nParams:\np = 0\nNLEs:\n"
                             "x + -1 = 0\n"
                             "if x > -1\n    y - -1 = 0\nelse\n    y = 5\nend\n"
                             "if y == -1\n    z = x * -2\nelse\n    z = 7\nend\n"
                             "if z < -1\n    w - -3 = 0\nelse\n    w = 0\nend\n"
                             "v^2 + -4 = 0\n"
                             "PostProc:\nif y == -1\n    p = -1 - -0.5\nend\nend\n";
    const std::string xml = std::string("<?xml version=\"1.0\"?>\n<Model type=\"NR\" eps=\"1e-12\"") +
                            (complex ? " domain=\"cmplx\"" : "") +
                            ">\n<Vars conj=\"false\"><Var name=\"x\" val=\"3\"/><Var name=\"y\" val=\"1\"/>"
                            "<Var name=\"z\" val=\"1\"/><Var name=\"w\" val=\"1\"/><Var name=\"v\" val=\"1\"/></Vars>\n"
                            "<Params><Param name=\"p\" val=\"0\"/></Params>\n<NLEqs>\n"
                            "<Eq fx=\"x + -1 = 0\"/>\n"
                            "<Eq cond=\"x &gt; -1\"><Then fx=\"y - -1 = 0\"/><Else fx=\"y = 5\"/></Eq>\n"
                            "<Eq cond=\"y == -1\"><Then fx=\"z = x * -2\"/><Else fx=\"z = 7\"/></Eq>\n"
                            "<Eq cond=\"z &lt; -1\"><Then fx=\"w - -3 = 0\"/><Else fx=\"w = 0\"/></Eq>\n"
                            "<Eq fx=\"v^2 + -4 = 0\"/>\n</NLEqs>\n"
                            "<PostProc><Eq cond=\"y == -1\"><Then fx=\"p = -1 - -0.5\"/></Eq></PostProc>\n</Model>\n";
    expectEquivalent<T, sl::NRSolver<T>>(text, "minus.xml", xml, solveOnce<T>);
    XmlSolver<T> s;
    ASSERT_TRUE(s.fromText(xml)) << s.errors();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK);
    for (const auto& [name, expected] : {std::pair{"x", 1.0}, {"y", -1.0}, {"z", -2.0}, {"w", -3.0}, {"v", 2.0}})
    {
        T value{};
        ASSERT_TRUE(s.pSolver->getVariableValue(name, value)) << name;
        EXPECT_NEAR(std::abs(value - T(expected)), 0.0, 1e-10) << name;
    }
    T p{};
    ASSERT_TRUE(s.pSolver->getParameterValue("p", p));
    EXPECT_EQ(p, T(-0.5));
}

TEST(XmlSolver, AMinusBeforeANumberAfterAnOperatorReadsAsInTheModelText)
{
    expectMinusNumbersAsInTheModelText<double>();
    expectMinusNumbersAsInTheModelText<Cmplx>();
}

template <typename T> Solution steps200(sc::ISolver<T>& s)
{
    s.setStepSize(0.01);
    if (!s.reset(0.0))
        return Solution::SolutionError;
    return s.step(200);
}

TEST(XmlSolver, DynamicModelsStepAsTheirModelTexts)
{
    expectEquivalent<double, sl::ODESolver<double>>(readXml("ode_sample.txt"), "ode.xml", readXml("ode_sample.xml"),
                                                    steps200<double>);
    for (const char* method : test::s_daeMethods)
    {
        SCOPED_TRACE(method);
        expectEquivalent<double, sl::DAESolver<double>>(
            replaced(readXml("dae_sample.txt"), "METHOD", method), "dae.xml",
            replaced(readXml("dae_sample.xml"), "METHOD", method), steps200<double>);
    }
}

TEST(XmlSolver, RightSidesWithoutStatesStepOnBothRoads)
{
    // x' = p, w' = v (v algebraic) and the state of y/u = 3*s read no state: their stage
    // equations hold the bare stage variables, which the Jacobian must cover.
    const std::string text = "Model [type = DAE, method = METHOD]:\nVars:\nx = 0\nw = 0\nv = 0\ny = 0\nu = 0\n"
                             "Params:\np = 3\nODEs:\nx' = p\nw' = v\nTFs:\ny / u = 3*s\nNLEs:\nv = 2\nu = t\nend\n";
    const std::string xml = "<?xml version=\"1.0\"?><Model type=\"DAE\" domain=\"real\" method=\"METHOD\"><Vars>"
                            "<Var name=\"x\" val=\"0\"/><Var name=\"w\" val=\"0\"/><Var name=\"v\" val=\"0\"/>"
                            "<Var name=\"y\" val=\"0\"/><Var name=\"u\" val=\"0\"/></Vars><Params dT=\"0.01\">"
                            "<Param name=\"p\" val=\"3\"/></Params><TFs><Eq fx=\"y/u = 3*s\"/></TFs><ODEqs>"
                            "<Eq fx=\"x' = p\"/><Eq fx=\"w' = v\"/></ODEqs><NLEqs><Eq fx=\"v = 2\"/>"
                            "<Eq fx=\"u = t\"/></NLEqs></Model>";
    for (const char* method : {"RK4", "RK6"})
    {
        SCOPED_TRACE(method);
        expectEquivalent<double, sl::DAESolver<double>>(replaced(text, "METHOD", method), "free.xml",
                                                        replaced(xml, "METHOD", method), steps200<double>);
        XmlSolver<double, sl::DAESolver<double>> s;
        ASSERT_TRUE(s.fromText(replaced(xml, "METHOD", method))) << s.errors();
        ASSERT_EQ(steps200<double>(*s.pSolver), Solution::OK);
        for (const auto& [name, expected] : {std::pair{"x", 6.0}, {"w", 4.0}, {"y", 3.0}})
        {
            double value = 0;
            ASSERT_TRUE(s.pSolver->getVariableValue(name, value));
            EXPECT_NEAR(value, expected, 1e-10) << name;
        }
    }
}

// A refused document: the builder's entries, the solver's own entry, and solve answers 7.
template <typename S> void expectRefusedBuild(const char* kind, const char* solverEntry)
{
    XmlSolver<double, S> s;
    const std::string good = replaced(readXml("dae_sample.xml"), "METHOD", "Euler");
    if (std::string(kind) == "DAE")
    {
        ASSERT_TRUE(s.fromText(good)) << s.errors();
    }
    EXPECT_FALSE(s.fromText("<?xml version=\"1.0\"?><Model type=\"" + std::string(kind) + "\"><Vars>"));
    EXPECT_EQ(s.errors(),
              std::string("(1,Other):Cannot parse xml input data\n(1,Other):Line no=1: End of input detected\n") +
                  solverEntry)
        << kind;
    EXPECT_EQ(s.pSolver->solve(), Solution::SolutionError) << kind;
    EXPECT_FALSE(s.fromText(doc(kind)));
    EXPECT_NE(s.errors().find("Model type is not"), std::string::npos) << s.errors();
    EXPECT_EQ(s.pSolver->solve(), Solution::SolutionError) << kind;
}

TEST(XmlSolver, FailedBuildsOfEachKind)
{
    expectRefusedBuild<sl::NRSolver<double>>("NR", "(0,ReadModel):Cannot read the data..");
    expectRefusedBuild<sl::WLSSolver<double>>("WLS", "(0,Other):Cannot read the data..");
    expectRefusedBuild<sl::ODESolver<double>>("ODE", "(0,ReadModel):ODESolver cannot read the data..");
    expectRefusedBuild<sl::DAESolver<double>>("DAE", "(0,Other):Cannot read the data..");
}

// Each kind's file entry, real and complex: "cannot open" when the error log names the
// parser's cannot-open text, else the log's first line.
template <typename T, typename S> std::string fileEntryOutcome(const std::string& path)
{
    XmlSolver<T, S> s;
    if (s.fromFile(path))
        return "built";
    const std::string errors = s.errors();
    const std::size_t open = errors.find("Cannot open xml file: " + path);
    return open != std::string::npos ? "cannot open" : errors.substr(0, errors.find('\n'));
}

template <typename T> std::string fileEntryOutcomes(const std::string& path)
{
    return fileEntryOutcome<T, sl::NRSolver<T>>(path) + "; " + fileEntryOutcome<T, sl::WLSSolver<T>>(path) + "; " +
           fileEntryOutcome<T, sl::ODESolver<T>>(path) + "; " + fileEntryOutcome<T, sl::DAESolver<T>>(path);
}

TEST(XmlSolver, FoldersDevicesPipesAndOversizedFilesAreRefusedUnread)
{
    test::RefusedFiles refused;
    const std::string outcomes = refused.outcomes([](const std::string& path) {
        return fileEntryOutcomes<double>(path) + "; " + fileEntryOutcomes<Cmplx>(path);
    });
    const std::string kinds = "cannot open; cannot open; cannot open; cannot open";
    std::string expected;
    for (std::size_t i = 0; i < refused.paths().size(); ++i)
        expected += kinds + "; " + kinds + "\n";
    EXPECT_EQ(outcomes, expected);
}

std::string parentWith(const std::string& init)
{
    return "<?xml version=\"1.0\"?><Model type=\"NR\"><Vars><Var name=\"x\" val=\"1\"/></Vars><Params>"
           "<Param name=\"a\" val=\"2\"/><Param name=\"c\"/></Params><NLEqs><Eq fx=\"x = c + a\"/></NLEqs><Init>" +
           init + "</Init></Model>";
}

std::string child(const std::string& attribs, const std::string& body = "<Vars><Var name=\"u\"/></Vars>"
                                                                        "<NLEqs><Eq fx=\"u = 3*a\"/></NLEqs>")
{
    return "<Model " + attribs + ">" + body + "</Model>";
}

TEST(XmlSolver, ChildModels)
{
    // Three children, one line each after the parent's (a child's entries come first in
    // the parent's log, each child's after a line break); each sees the parent's parameters
    // by name first and sets the parent's symbols through base.
    XmlSolver<double> s;
    const std::string post = "<PostProc><Eq fx=\"base.c = u\"/><Eq fx=\"base.x = 0\"/></PostProc>";
    ASSERT_TRUE(s.fromText(parentWith(
        child("name=\"one\" type=\"NR\" domain=\"real\"") + child("name=\"two\" type=\"NL\" domain=\"real\"") +
        child("name=\"three\" type=\"NR\" domain=\"real\"",
              "<Vars><Var name=\"u\"/></Vars><NLEqs><Eq fx=\"u = 3*a\"/></NLEqs>" + post))))
        << s.errors();
    ASSERT_EQ(s.pSolver->getNumberOfChildren(), 3u);
    for (td::UINT4 m = 0; m < 3; ++m)
    {
        sl::Solver<double>* pChild = s.pSolver->getChild(m);
        EXPECT_EQ(pChild->getLine(), m + 1);
        EXPECT_EQ(pChild->getNumberOfParameters(), 2u);
        EXPECT_STREQ(pChild->getSymbolName(1), "a");
        EXPECT_STREQ(pChild->getSymbolName(2), "c");
    }
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.errors();
    double c = 0, x = 0;
    ASSERT_TRUE(s.pSolver->getParameterValue("c", c));
    ASSERT_TRUE(s.pSolver->getVariableValue("x", x));
    EXPECT_EQ(c, 6.0);
    EXPECT_NEAR(x, 8.0, 1e-12);
    // The children take the parent's parameters as they stand before every solve.
    ASSERT_TRUE(s.pSolver->setParameterValue("a", 5.0));
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.errors();
    ASSERT_TRUE(s.pSolver->getParameterValue("c", c));
    EXPECT_EQ(c, 15.0);

    XmlSolver<double> none;
    ASSERT_TRUE(none.fromText(parentWith(""))) << none.errors();
    EXPECT_EQ(none.pSolver->getNumberOfChildren(), 0u);

    const struct
    {
        std::string model;
        const char* entry;
    } refusals[] = {
        {child("type=\"NR\" domain=\"real\""), "(1,Init):Init (child) model without name"},
        {child("name=\"k\" domain=\"real\""), "(1,Init):Missing type for init (child) model with name= 'k'"},
        {child("name=\"k\" type=\"NR\""),
         "(1,Init):Missing domain for init (child) model with type='NR' and name= 'k'"},
        {child("name=\"k\" type=\"nr\" domain=\"real\""),
         "(1,Init):Cannot create solver of type='nr' for model name= 'k'"},
        {child("name=\"k\" type=\"ODE\" domain=\"real\""),
         "(1,Init):Cannot initialize child solver of type='ODE' for model name= 'k'"},
        {child("name=\"k\" type=\"DAE\" domain=\"real\""),
         "(1,Init):Cannot initialize child solver of type='DAE' for model name= 'k'"},
        {child("name=\"k\" type=\"WLS\" domain=\"real\""),
         "(1,Init):Cannot initialize child solver of type='WLS' for model name= 'k'"},
        {child("name=\"k\" type=\"NR\" domain=\"real\"", "<Vars><Var name=\"u\"/></Vars>"),
         "\n(1,Other):Missing NLEqs node!\n(1,Init):Cannot initialize child solver of type='NR' for model name= 'k'"},
    };
    for (const auto& r : refusals)
    {
        XmlSolver<double> p;
        EXPECT_FALSE(p.fromText(parentWith(r.model))) << r.model;
        EXPECT_EQ(p.errors(), std::string(r.entry) + "\n(0,ReadModel):Cannot read the data..") << r.model;
    }
}

// A text as the value of an XML attribute.
std::string attributeText(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// One expression e in every kind of statement that reads one, in a model text and in an
// XML document of the same model: a start value (sv), the right side of an equation (x1)
// and its left side (x2), the conditions of a conditional equation (y) and of a conditional
// assignment (b), that assignment's branch (b) and a plain assignment (a); th is the
// threshold of both conditions.
struct BothRoads
{
    std::string text;
    std::string xml;
};

template <typename T> BothRoads modelsReading(const std::string& e)
{
    const bool complex = sl::ValueTraits<T>::isComplex;
    const std::string x = attributeText(e);
    BothRoads m;
    m.text = std::string("Model [type = NL, eps = 1e-12") + (complex ? ", domain = cmplx" : "") +
             "]:\nVars:\nx1 = 0; x2 = 0; y = 0\nParams:\np = 3\nth = 0\nsv = " + e +
             "\na = 0\nb = 0\nNLEs:\nx1 = " + e + "\n" + e + " + x2 = 0\nif " + e +
             " >= th\n    y = 1\nelse\n    y = 2\nend\nPostProc:\na = " + e + "\nif " + e + " >= th\n    b = " + e +
             "\nelse\n    b = 7\nend\nend\n";
    m.xml = std::string("<?xml version=\"1.0\"?>\n<Model type=\"NR\" eps=\"1e-12\"") +
            (complex ? " domain=\"cmplx\"" : "") +
            ">\n<Vars conj=\"false\"><Var name=\"x1\" val=\"0\"/><Var name=\"x2\" val=\"0\"/><Var name=\"y\" "
            "val=\"0\"/></Vars>\n<Params><Param name=\"p\" val=\"3\"/><Param name=\"th\" val=\"0\"/><Param "
            "name=\"sv\" val=\"" +
            x + "\"/><Param name=\"a\" val=\"0\"/><Param name=\"b\" val=\"0\"/></Params>\n<NLEqs>\n<Eq fx=\"x1 = " + x +
            "\"/>\n<Eq fx=\"" + x + " + x2 = 0\"/>\n<Eq cond=\"" + x + " &gt;= th\"><Then fx=\"y = 1\"/><Else " +
            "fx=\"y = 2\"/></Eq>\n</NLEqs>\n<PostProc><Eq fx=\"a = " + x + "\"/><Eq cond=\"" + x +
            " &gt;= th\"><Then fx=\"b = " + x + "\"/><Else fx=\"b = 7\"/></Eq></PostProc>\n</Model>\n";
    return m;
}

template <typename T> class XmlReadings : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(XmlReadings, Builds);

// Both roads read an expression alike in every kind of statement, bit for bit, and as its
// value says: a solve at a threshold of the value and at the next double above it.
TYPED_TEST(XmlReadings, EveryStatementReadsAnExpressionAsTheModelTextDoes)
{
    using T = TypeParam;
    struct Reading
    {
        const char* expression;
        T value;
    };
    std::vector<Reading> readings = {
        {"-2^2", T(4)},     {"- 2^2", T(-4)},     {"-(2^2)", T(-4)},        {"2^-2", T(0.25)},
        {"-2^-2", T(0.25)}, {"3*-2^2", T(12)},    {"-p^2", T(-9)},          {"1 - -2^2", T(-3)},
        {"p*-2", T(-6)},    {"-p*-2", T(6)},      {"-2.5e-1^2", T(0.0625)}, {"2 - 3 - 4", T(-5)},
        {"-1 - -1", T(0)},  {"(p == 3)*2", T(2)}, {"(p >= 3) - 1", T(0)},   {"-3 + p", T(0)},
        {"-(p)", T(-3)},    {"10*(-p)", T(-30)},  {"abs(-2^2)", T(4)},      {"2*-3", T(-6)}};
    if constexpr (sl::ValueTraits<T>::isComplex)
    {
        readings.push_back({"3 + 4i", T(3, 4)});
        readings.push_back({"-2i*2i", T(4)});
        readings.push_back({"(1 + 2i)*-3", T(-3, -6)});
        readings.push_back({"-1 + 2i", T(-1, 2)});
    }
    for (const Reading& r : readings)
    {
        SCOPED_TRACE(r.expression);
        const BothRoads m = modelsReading<T>(r.expression);
        BuiltSolver<T> text;
        ASSERT_TRUE(text.build(m.text)) << text.keys();
        XmlSolver<T> xml;
        ASSERT_TRUE(xml.fromText(m.xml)) << xml.errors();
        EXPECT_NEAR(std::abs(text.value("sv") - r.value), 0, 1e-12);
        // The thresholds: the value as the text road reads it and the next double above.
        ASSERT_EQ(text.pSolver->solve(), Solution::OK);
        const double v = test::re(text.value("a"));
        for (const double th : {v, std::nextafter(v, 1e300)})
        {
            SCOPED_TRACE(th);
            for (sc::ISolver<T>* s :
                 {static_cast<sc::ISolver<T>*>(text.pSolver), static_cast<sc::ISolver<T>*>(xml.pSolver)})
            {
                ASSERT_TRUE(s->setParameterValue("th", T(th)));
                ASSERT_EQ(s->solve(), Solution::OK);
            }
            expectSameBits<T>(*text.pSolver, *xml.pSolver);
            const bool holds = th == v;
            EXPECT_NEAR(std::abs(text.value("x1") - r.value), 0, 1e-12);
            EXPECT_NEAR(std::abs(text.value("x2") + r.value), 0, 1e-12);
            EXPECT_NEAR(std::abs(text.value("a") - r.value), 0, 1e-12);
            EXPECT_EQ(text.value("y"), T(holds ? 1 : 2));
            EXPECT_EQ(text.value("b"), holds ? text.value("a") : T(7));
        }
    }
}

// The equation sign stands where a model text has it: not in a comparison of the left side,
// and before a comment of the left side, which stays out of the residual; a minus before a
// number after the `=` of an assignment belongs to the number as in equations, so -2^2 is
// (-2)^2 wherever it stands.
TYPED_TEST(XmlReadings, EquationSignsAndMinusSignsStandWhereTheModelTextHasThem)
{
    using T = TypeParam;
    const bool complex = sl::ValueTraits<T>::isComplex;
    const std::string xml =
        std::string("<?xml version=\"1.0\"?>\n<Model type=\"NR\" eps=\"1e-12\"") +
        (complex ? " domain=\"cmplx\"" : "") +
        ">\n<Vars conj=\"false\"><Var name=\"x\" val=\"1\"/><Var name=\"y\" val=\"1\"/><Var name=\"z\" val=\"1\"/>"
        "<Var name=\"w\" val=\"1\"/></Vars>\n<Params><Param name=\"p\" val=\"1\"/><Param name=\"q\" val=\"0\"/>"
        "<Param name=\"r\" val=\"0\"/><Param name=\"c\" val=\"0\"/></Params>\n<NLEqs>\n"
        "<Eq fx=\"(p == 1)*x = 3\"/>\n<Eq fx=\"(p != 2)*y + (p &gt;= 1) = 5\"/>\n"
        "<Eq fx=\"z // the left side&#10; = 4\"/>\n<Eq fx=\"w = -2^2\"/>\n</NLEqs>\n"
        "<PreProc><Eq fx=\"q = -2^2\"/></PreProc>\n<PostProc><Eq fx=\"r = -2^2 + q\"/><Eq cond=\"p &gt; 0\">"
        "<Then fx=\"c = -2^2\"/></Eq></PostProc>\n</Model>\n";
    XmlSolver<T> s;
    ASSERT_TRUE(s.fromText(xml)) << s.errors();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.errors();
    const T square = T(std::pow(-2.0, 2));
    const std::pair<const char*, T> expected[] = {
        {"x", T(3)}, {"y", T(4)}, {"z", T(4)}, {"w", square}, {"q", square}, {"r", square + square}, {"c", square}};
    for (const auto& [name, value] : expected)
    {
        T v{};
        ASSERT_TRUE(s.pSolver->getVariableValue(name, v) || s.pSolver->getParameterValue(name, v)) << name;
        EXPECT_NEAR(std::abs(v - value), 0, 1e-12) << name;
    }
}

// A minus after an operator starts an operand only as the sign of a number: before a name
// both roads refuse it at the minus, a bracket takes it.
TYPED_TEST(XmlReadings, AMinusAfterAnOperatorIsTheSignOfANumberOnly)
{
    using T = TypeParam;
    const bool complex = sl::ValueTraits<T>::isComplex;
    const auto text = [complex](const std::string& e) {
        return std::string("Header:\nmaxIter = 100\nend\nModel [type = NL") + (complex ? ", domain = cmplx" : "") +
               "]:\nVars:\nz = 0\nParams:\nx = 2\ny = 3\nNLEs:\nz = " + e + "\nend\n";
    };
    const auto xml = [complex](const std::string& e) {
        return std::string("<?xml version=\"1.0\"?>\n<Model type=\"NR\"") + (complex ? " domain=\"cmplx\"" : "") +
               ">\n<Vars conj=\"false\"><Var name=\"z\" val=\"0\"/></Vars>\n<Params><Param name=\"x\" val=\"2\"/>"
               "<Param name=\"y\" val=\"3\"/></Params>\n<NLEqs><Eq fx=\"z = " +
               attributeText(e) + "\"/></NLEqs>\n</Model>\n";
    };
    for (const auto& [e, op] : {std::pair{"x*-y", "*"}, {"x + -y", "+"}, {"x^-y", "^"}, {"x - -y", "-"}})
    {
        SCOPED_TRACE(e);
        const std::string equation = std::string("z = ") + e;
        const std::size_t minus = equation.rfind('-') + 1;
        BuiltSolver<T> t;
        EXPECT_FALSE(t.loaded.fromString(text(e)) && t.pSolver->init(&t.loaded.naming, *t.loaded.model, true));
        ASSERT_FALSE(t.log.messages.empty());
        const test::RecordingLog::Message& first = t.log.messages.front();
        EXPECT_NE(first.text.find("OperAfterOper"), std::string::npos) << first.text;
        EXPECT_EQ(first.line, 11u);
        EXPECT_EQ(first.col, minus);
        XmlSolver<T> x;
        EXPECT_FALSE(x.fromText(xml(e)));
        EXPECT_NE(x.errors().find("(5,NLEqs):Cannot make expression for: " + equation + " (@ET.OperAfterOper: -, " +
                                  op + " at position " + std::to_string(minus) + ")"),
                  std::string::npos)
            << x.errors();
    }
    for (const auto& [e, value] : {std::pair{"x*-2", -4.0}, {"x*(-y)", -6.0}, {"(-y)*2", -6.0}, {"x - (-y)", 5.0}})
    {
        SCOPED_TRACE(e);
        BuiltSolver<T> t;
        ASSERT_TRUE(t.build(text(e))) << t.keys();
        XmlSolver<T> x;
        ASSERT_TRUE(x.fromText(xml(e))) << x.errors();
        for (sc::ISolver<T>* s : {static_cast<sc::ISolver<T>*>(t.pSolver), static_cast<sc::ISolver<T>*>(x.pSolver)})
        {
            ASSERT_EQ(s->solve(), Solution::OK);
            T z{};
            ASSERT_TRUE(s->getVariableValue("z", z));
            EXPECT_NEAR(std::abs(z - T(value)), 0, 1e-12);
        }
    }
}

// Two measurements of x, 1 and 2, the second with the weight w; as an XML document (its
// lines below) and as a model text.
struct WeightedMean
{
    std::vector<std::string> lines;
    std::string text;
};

WeightedMean weightedMean(const std::string& w, bool complex)
{
    WeightedMean m;
    m.lines = {"<?xml version=\"1.0\"?>",
               std::string("<Model type=\"WLS\"") + (complex ? " domain=\"cmplx\"" : "") + ">",
               "<Vars conj=\"false\"><Var name=\"x\" val=\"0\"/></Vars>",
               "<Params><Param name=\"p\" val=\"3\"/><Param name=\"n\" val=\"-4\"/></Params>",
               "<MeasEqs>",
               "<Eq fx=\"x = 1\"/>",
               "<Eq fx=\"x = 2\" w=\"" + w + "\"/>",
               "</MeasEqs>",
               "</Model>"};
    m.text = std::string("Model [type = WLS") + (complex ? ", domain = cmplx" : "") +
             "]:\nVars:\nx = 0\nParams:\np = 3\nn = -4\nWLSEs:\nx = 1\nx = 2 [w = " + w + "]\nend\n";
    return m;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// The line (from 1) of the measurement that carries w.
td::UINT4 weightLine(const WeightedMean& m)
{
    for (std::size_t i = 0; i < m.lines.size(); ++i)
    {
        if (m.lines[i].find(" w=") != std::string::npos)
            return static_cast<td::UINT4>(i + 1);
    }
    ADD_FAILURE() << "no weight";
    return 0;
}

template <typename T> T solvedX(sc::ISolver<T>& s)
{
    EXPECT_EQ(s.solve(), Solution::OK) << s.getErrorLog().c_str();
    T x{};
    EXPECT_TRUE(s.getVariableValue("x", x));
    return x;
}

template <typename T> class XmlWeights : public ::testing::Test
{
};
TYPED_TEST_SUITE(XmlWeights, Builds);

// A weight the model text warns of (a negative number, a text that names no symbol, an
// expression among them) is warned of with the same key at its Eq element's line, on the
// logger and in the error log; the value used stays as before: 1 for a text of no symbol,
// a negative number as written, a symbol's magnitude. The solve ends OK, bit for bit as
// the document with that value written, at the weighted mean of 1 and 2.
TYPED_TEST(XmlWeights, WeightsOfNoSymbolAndNegativeOnesAreWarnedOfAtTheirEq)
{
    using T = TypeParam;
    const bool complex = sl::ValueTraits<T>::isComplex;
    // The model text refuses an expression as a weight: it is compared as the value used.
    struct Weight
    {
        const char* written;
        const char* used;
        const char* key;
        bool expression;
    };
    const Weight weights[] = {{"2*2", "1", sc::msg::scWeightNotASymbol, true},
                              {"1/0.05^2", "1", sc::msg::scWeightNotASymbol, true},
                              {"p + 1", "1", sc::msg::scWeightNotASymbol, true},
                              {"q", "1", sc::msg::scWeightNotASymbol, false},
                              {"-2", "-2", sc::msg::scNegativeWeight, false},
                              {"-0.5", "-0.5", sc::msg::scNegativeWeight, false},
                              {"n", "4", nullptr, false},
                              {"p", "3", nullptr, false}};
    for (const Weight& w : weights)
    {
        SCOPED_TRACE(w.written);
        const WeightedMean m = weightedMean(w.written, complex);
        XmlSolver<T, sl::WLSSolver<T>> xml;
        ASSERT_TRUE(xml.fromText(joined(m.lines))) << xml.errors();
        const td::UINT4 line = weightLine(m);
        if (w.key)
        {
            ASSERT_EQ(xml.log.messages.size(), 1u);
            const test::RecordingLog::Message& message = xml.log.messages.front();
            EXPECT_EQ(message.text, w.key);
            EXPECT_EQ(message.type, sc::ILog::Warning);
            EXPECT_EQ(message.line, line);
            const std::string says = std::strcmp(w.key, sc::msg::scNegativeWeight) == 0
                                         ? "Negative weight: "
                                         : "Weight is neither a number nor a symbol, 1 is used: ";
            EXPECT_EQ(xml.errors(), "(" + std::to_string(line) + ",MeasEqs):" + says + w.written + " (" + w.key + ")");
        }
        else
        {
            EXPECT_TRUE(xml.log.messages.empty()) << xml.log.messages.front().text;
            EXPECT_EQ(xml.errors(), "");
        }
        const T x = solvedX<T>(*xml.pSolver);
        EXPECT_EQ(xml.pSolver->getStatusName(), std::string("OK"));

        // The same document with the value used written.
        XmlSolver<T, sl::WLSSolver<T>> asUsed;
        ASSERT_TRUE(asUsed.fromText(joined(weightedMean(w.used, complex).lines))) << asUsed.errors();
        EXPECT_EQ(asUsed.log.messages.size(), w.used[0] == '-' ? 1u : 0u);
        const T expected = solvedX<T>(*asUsed.pSolver);
        EXPECT_EQ(std::memcmp(&x, &expected, sizeof(T)), 0) << x << " " << expected;
        const double used = std::atof(w.used);
        EXPECT_NEAR(std::abs(x - T((1 + 2 * used) / (1 + used))), 0, 1e-12) << x;

        // The model text: the same value and the same warning where it takes the weight.
        test::BuiltSolver<T, sl::WLSSolver<T>> text;
        ASSERT_TRUE(text.build(weightedMean(w.expression ? w.used : w.written, complex).text)) << text.keys();
        const bool warned = w.key && !w.expression;
        ASSERT_EQ(text.log.messages.size(), warned ? 1u : 0u) << text.keys();
        if (warned)
        {
            EXPECT_EQ(text.log.messages.front().text, w.key);
        }
        const T fromText = solvedX<T>(*text.pSolver);
        EXPECT_EQ(std::memcmp(&x, &fromText, sizeof(T)), 0) << x << " " << fromText;
    }
}

// A DAE model whose transfer functions read declared symbols in f(s): parameters as
// coefficients (K, T), inside a function (R and the time t in round) and inside limits,
// also a limit in the second argument of max beside the step dT; a variable (x) as a
// coefficient; a parameter as the input of an improper function (z / K). As a model text
// and as an XML document.
BothRoads transferFunctionsReadingSymbols(const char* method, bool complex)
{
    const std::pair<const char*, const char*> tfs[] = {{"y / u", "K/(T*s + 1)"},
                                                       {"w / u", "round(R + t, 2)*x*s/(lim(T, 0, K)*s + 1)"},
                                                       {"z / K", "(T*s^2 + 1)/(s + max(200*dT, lim(R, 0, K)))"}};
    BothRoads m;
    m.text = std::string("Model [type = DAE, method = ") + method + ", eps = 1e-12" +
             (complex ? ", domain = cmplx" : "") +
             "]:\nVars:\ny = 0\nw = 0\nz = 0\nu = 0\nx = 2.345\nParams:\nK = 2\nT = 0.5\nR = 1.234\nTFs:\n";
    m.xml = std::string("<?xml version=\"1.0\"?>\n<Model type=\"DAE\" eps=\"1e-12\" method=\"") + method + "\"" +
            (complex ? " domain=\"cmplx\"" : "") +
            ">\n<Vars conj=\"false\"><Var name=\"y\" val=\"0\"/><Var name=\"w\" val=\"0\"/><Var name=\"z\" "
            "val=\"0\"/><Var name=\"u\" val=\"0\"/><Var name=\"x\" val=\"2.345\"/></Vars>\n<Params dT=\"0.01\">"
            "<Param name=\"K\" val=\"2\"/><Param name=\"T\" val=\"0.5\"/><Param name=\"R\" val=\"1.234\"/>"
            "</Params>\n<TFs>";
    for (const auto& [ratio, fn] : tfs)
    {
        m.text += std::string(ratio) + " = " + fn + "\n";
        m.xml += std::string("<Eq fx=\"") + ratio + " = " + fn + "\"/>";
    }
    m.text += "ODEs:\nx' = -x\nNLEs:\nu = 1\nend\n";
    m.xml += "</TFs>\n<ODEqs><Eq fx=\"x' = -x\"/></ODEqs>\n<NLEqs><Eq fx=\"u = 1\"/></NLEqs>\n</Model>\n";
    return m;
}

template <typename T> class XmlTransferFunctions : public ::testing::Test
{
};
TYPED_TEST_SUITE(XmlTransferFunctions, Builds);

// f(s) reads the model's parameters and variables on both roads: the two builds step bit
// for bit under every method, and a coefficient's parameter set between steps is read by
// the next step on both (y follows K/(T*s + 1) with the new T).
TYPED_TEST(XmlTransferFunctions, CoefficientsReadDeclaredSymbolsAsInTheModelText)
{
    using T = TypeParam;
    const bool complex = sl::ValueTraits<T>::isComplex;
    for (const char* method : test::s_daeMethods)
    {
        SCOPED_TRACE(method);
        const BothRoads m = transferFunctionsReadingSymbols(method, complex);
        BuiltSolver<T, sl::DAESolver<T>> text;
        ASSERT_TRUE(text.build(m.text)) << text.keys();
        XmlSolver<T, sl::DAESolver<T>> xml;
        ASSERT_TRUE(xml.fromText(m.xml)) << xml.errors();
        const double tolerance = std::string(method) == "Euler" ? 3e-2 : 1e-3;
        sc::ISolver<T>* const solvers[] = {text.pSolver, xml.pSolver};
        for (sc::ISolver<T>* s : solvers)
        {
            s->setStepSize(0.01);
            ASSERT_TRUE(s->reset(0.0));
            ASSERT_EQ(s->step(50), Solution::OK);
        }
        expectSameBits<T>(*text.pSolver, *xml.pSolver);
        // One record for each limit of the rows, none left of reading the orders.
        EXPECT_EQ(xml.pSolver->getFnLimits()->size(), 2u);
        EXPECT_EQ(text.pSolver->getFnLimits()->size(), 2u);
        // y = K (1 - e^(-t/T)) at t = 0.5 with K = 2, T = 0.5.
        const double y1 = 2 * (1 - std::exp(-1.0));
        EXPECT_NEAR(test::re(text.value("y")), y1, tolerance);
        for (sc::ISolver<T>* s : solvers)
        {
            ASSERT_TRUE(s->setParameterValue("T", T(0.1)));
            ASSERT_EQ(s->step(50), Solution::OK);
        }
        expectSameBits<T>(*text.pSolver, *xml.pSolver);
        // The state x1 of x1' = u - x1/T, y = K/T*x1 goes on from y1*T/K: y starts again at
        // y1*0.5/0.1 and goes towards K with T = 0.1 for another 0.5 (with T kept, 1.73).
        EXPECT_NEAR(test::re(text.value("y")), 2 + (y1 * 5 - 2) * std::exp(-5.0), tolerance);
    }
}

// A name of f(s) that the document does not declare is refused as before its declarations
// were read, at the Eq element's line; a symbol f(s) may not take where it stands (a
// variable as the second argument of round, as a bound of a limit, inside round where the
// row needs its derivative) is refused once the rows are made, at the same line and with
// its reason. The model text refuses each of them too.
TYPED_TEST(XmlTransferFunctions, NamesOfNoSymbolAndMisplacedSymbolsAreRefusedAtTheirEq)
{
    using T = TypeParam;
    const bool complex = sl::ValueTraits<T>::isComplex;
    const struct
    {
        const char* fn;
        std::string entries;
        const char* key;
    } cases[] = {
        {"q/(s + 1)",
         "(6,TFs):Unknown variable or parameter: q\n(6,TFs):Something wrong with TF expression: q/(s + 1)\n",
         "@ML.UnknownLbl"},
        {"exq(s)/(s + 1)",
         "(6,TFs):Unknown variable or parameter: exq\n(6,TFs):Something wrong with TF expression: exq(s)/(s + 1)\n",
         "@ML.UnknownLbl"},
        {"K/(s + q*s^2)",
         "(6,TFs):Unknown variable or parameter: q\n(6,TFs):Something wrong with TF expression: K/(s + q*s^2)\n",
         "@ML.UnknownLbl"},
        {"round(K, x)/(s + 1)",
         "(6,TFs):Cannot make expression for Transfer Function: round(K, x)/(s + 1) (@ET.MFnNoVar2: round at "
         "position 10)\n",
         "@ET.MFnNoVar2: round"},
        {"lim(K, 0, x)/(s + 1)",
         "(6,TFs):Cannot make expression for Transfer Function: lim(K, 0, x)/(s + 1) (@ET.MFnNoVar3: lim at "
         "position 11)\n",
         "@ET.MFnNoVar3: lim"},
        {"round(x, 2)/(s + 1)",
         "(6,TFs):Function round cannot be differentiated and thus cannot be used as part of NLEqs!\n(6,TFs):Cannot "
         "create equations for TF with output=y, input=u, and tf=round(x, 2)/(s + 1)!\n",
         "@ET.CantDiff"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fn);
        const std::string xml = std::string("<?xml version=\"1.0\"?>\n<Model type=\"DAE\"") +
                                (complex ? " domain=\"cmplx\"" : "") +
                                ">\n<Vars conj=\"false\"><Var name=\"y\"/><Var name=\"u\"/><Var name=\"x\"/></Vars>\n"
                                "<Params><Param name=\"K\" val=\"2\"/></Params>\n<TFs>\n<Eq fx=\"y/u = " +
                                c.fn +
                                "\"/>\n</TFs>\n<ODEqs><Eq fx=\"x' = -x\"/></ODEqs>\n<NLEqs><Eq fx=\"u = 1\"/>"
                                "</NLEqs>\n</Model>\n";
        XmlSolver<T, sl::DAESolver<T>> s;
        EXPECT_FALSE(s.fromText(xml));
        EXPECT_EQ(s.errors(), c.entries + "(6,TFs):Eq#: 0\n(0,Other):Cannot read the data..");
        const std::string text = std::string("Header:\nmaxIter = 100\nend\nModel [type = DAE") +
                                 (complex ? ", domain = cmplx" : "") +
                                 "]:\nVars:\ny = 0\nu = 0\nx = 0\nParams:\nK = 2\nTFs:\ny / u = " + c.fn +
                                 "\nODEs:\nx' = -x\nNLEs:\nu = 1\nend\n";
        BuiltSolver<T, sl::DAESolver<T>> t;
        EXPECT_FALSE(t.loaded.fromString(text) && t.pSolver->init(&t.loaded.naming, *t.loaded.model, true));
        const std::string keys = t.loaded.errors() + t.keys();
        EXPECT_EQ(keys.rfind(c.key, 0), 0u) << keys;
    }
    // A name beyond the positions a token keeps is checked once the rows are made, in the
    // same words.
    std::string far = "1/(s + 1";
    while (far.size() < 70000)
        far += " + 0";
    far += " + q)";
    XmlSolver<T, sl::DAESolver<T>> s;
    EXPECT_FALSE(s.fromText(std::string("<?xml version=\"1.0\"?>\n<Model type=\"DAE\"") +
                            (complex ? " domain=\"cmplx\"" : "") +
                            ">\n<Vars conj=\"false\"><Var name=\"y\"/><Var name=\"u\"/></Vars>\n<Params/>\n<TFs>\n"
                            "<Eq fx=\"y/u = " +
                            far + "\"/>\n</TFs>\n<NLEqs><Eq fx=\"u = 1\"/></NLEqs>\n</Model>\n"));
    EXPECT_EQ(s.errors(), "(6,TFs):Unknown variable or parameter: q\n(6,TFs):Something wrong with TF expression: " +
                              far + "\n(6,TFs):Eq#: 0\n(0,Other):Cannot read the data..");
}

// The entries of a transfer function's output and input stand at its own Eq element: the
// second function of the TFs section, at line 14 of the document.
TYPED_TEST(XmlTransferFunctions, OutputAndInputEntriesStandAtTheirEq)
{
    using T = TypeParam;
    const bool complex = sl::ValueTraits<T>::isComplex;
    const std::pair<const char*, std::string> cases[] = {
        {"q/u = 1/(s+1)", "TF output 'q' was not declared! It must be declared as a variable!"},
        {"w/q = 1/(s+1)", "TF input 'q' was not declared! It must be declared as a variable!"},
        {"x/u = 1/(s+1)", "TF output 'x' is the state variable of an ODE! It cannot be a TF output too!"},
        {"K/u = 1/(s+1)", "TF output 'K' was declared as a parameter! It must be declared as a variable!"},
    };
    for (const auto& [tf, entry] : cases)
    {
        SCOPED_TRACE(tf);
        XmlSolver<T, sl::DAESolver<T>> s;
        EXPECT_FALSE(s.fromText(std::string("<?xml version=\"1.0\"?>\n<Model type=\"DAE\"") +
                                (complex ? " domain=\"cmplx\"" : "") +
                                ">\n<Vars conj=\"false\">\n<Var name=\"y\"/>\n<Var name=\"u\"/>\n<Var "
                                "name=\"x\"/>\n<Var name=\"w\"/>\n</Vars>\n<Params>\n<Param name=\"K\" "
                                "val=\"2\"/>\n</Params>\n<TFs>\n<Eq fx=\"y/u = 1/(s+1)\"/>\n<Eq fx=\"" +
                                tf +
                                "\"/>\n</TFs>\n<ODEqs><Eq fx=\"x' = -x\"/></ODEqs>\n<NLEqs><Eq fx=\"u = "
                                "1\"/></NLEqs>\n</Model>\n"));
        EXPECT_EQ(s.errors(), "(14,TFs):" + entry + "\n(14,TFs):Eq#: 1\n(0,Other):Cannot read the data..");
    }
}
} // namespace
