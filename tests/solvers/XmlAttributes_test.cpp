// The attributes of XML model documents through the solvers of every kind, both builds: one
// that its element does not take is warned of at the element's line, on the logger and in
// the error log, and the model solves or steps as without it; one given twice is refused by
// the parser at its line.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "SolverSupport.h"
#include "support/XmlData.h"

namespace
{
namespace msg = sc::msg;
using sc::Solution;
using test::Cmplx;
using test::lineOf;
using test::replaced;
using test::XmlSolver;

const char* const s_markers[] = {"{R}", "{P}", "{E}", "{T}", "{L}", "{G}", "{C}", "{U}", "{S}", "{M}", "{N}", "{K}"};

// A document of a kind over the variables x and y, one element a line, with the body after
// the declarations of the variables, and text at marker (none: at no marker); "{R}" stands
// for more attributes of the root, "{D}" for the domain and "{K}" for the conj of a Vars.
template <typename T>
std::string withText(const char* kind, const std::string& body, const char* marker = "", const std::string& text = "")
{
    const bool complex = sl::ValueTraits<T>::isComplex;
    std::string doc = "<?xml version=\"1.0\"?>\n<Model type=\"" + std::string(kind) + "\" domain=\"{D}\"{R}>\n" +
                      "<Vars{K}>\n<Var name=\"x\" val=\"1\"/>\n<Var name=\"y\" val=\"2\"/>\n</Vars>\n" + body +
                      "</Model>\n";
    doc = replaced(doc, "{D}", complex ? "cmplx" : "real");
    doc = replaced(doc, "{K}", complex ? " conj=\"false\"" : "");
    if (*marker)
        doc = replaced(doc, marker, text);
    for (const char* m : s_markers)
        doc = replaced(doc, m, "");
    return doc;
}

const std::string s_params = "<Params>\n<Param name=\"p\" val=\"1\"{P}/>\n</Params>\n";

// An NR model with a conditional equation, limits and a child model.
const std::string s_nr = s_params + "<NLEqs>\n<Eq fx=\"x = p\"{E}/>\n<Eq cond=\"x &gt; 0\">\n"
                                    "<Then fx=\"y = 2\"{T}/>\n<Else fx=\"y = 3\"/>\n</Eq>\n</NLEqs>\n"
                                    "<Limits{L}>\n<Group{G}>\n<Eq cond=\"y &gt; 5\">\n"
                                    "<Then signal=\"TooHigh\" fx=\"y = 5\"/>\n</Eq>\n</Group>\n</Limits>\n"
                                    "<Init>\n<Model name=\"c\" type=\"NR\" domain=\"{D}\"{C}>\n<Vars{K}>\n"
                                    "<Var name=\"u\"{U}/>\n</Vars>\n<Params/>\n<NLEqs>\n<Eq fx=\"u = 1\"/>\n"
                                    "</NLEqs>\n</Model>\n</Init>\n";
// A WLS model with a generator, a statistic and a conditional measurement.
const std::string s_wls = "<Stats name=\"spread\"{S}/>\n<RndGens>\n"
                          "<RndGen name=\"g\" type=\"Gauss\" mean=\"0\" dev=\"1\"{G}/>\n</RndGens>\n" +
                          s_params +
                          "<MeasEqs{M}>\n<Eq fx=\"x = 1\"{E}/>\n<Eq fx=\"y = 2\"/>\n"
                          "<Eq cond=\"x &gt; 0\">\n<Then>\n<Eq fx=\"x + y = 3\"{N}/>\n</Then>\n"
                          "<Else fx=\"x = y\"/>\n</Eq>\n</MeasEqs>\n";
const std::string s_ode = "<Params dT=\"0.1\"{P}>\n</Params>\n<ODEqs>\n<Eq fx=\"x' = -x\"{E}/>\n"
                          "<Eq fx=\"y' = x\"/>\n</ODEqs>\n";
// A DAE model with an ODE and a transfer function.
const std::string s_dae = s_params + "<TFs>\n<Eq fx=\"y/x = 1/(s + 1)\"{E}/>\n</TFs>\n<ODEqs>\n"
                                     "<Eq fx=\"x' = -p*x\"/>\n</ODEqs>\n";

// A document with the attribute text at the marker of a case and none at the others.
struct Case
{
    const char* kind;
    const std::string* pBody;
    const char* marker;
    const char* attribute; // as written
    const char* warned;    // "name of element" when it is warned of, else null
};

const Case s_cases[] = {
    // A weight on the MeasEqs section, which only its equations take.
    {"WLS", &s_wls, "{M}", " w=\"9\"", "w of MeasEqs"},
    {"WLS", &s_wls, "{E}", " w=\"2\"", nullptr},
    // A measurement's nested equation has no weight of its own.
    {"WLS", &s_wls, "{N}", " w=\"2\"", "w of Eq"},
    {"WLS", &s_wls, "{G}", " width=\"2\"", nullptr},
    {"WLS", &s_wls, "{G}", " seed=\"5\"", "seed of RndGen"},
    {"WLS", &s_wls, "{S}", " size=\"3\"", "size of Stats"},
    {"NR", &s_nr, "{R}", " desc=\"a model\" eps=\"1e-9\"", nullptr},
    {"NR", &s_nr, "{R}", " method=\"RK4\"", "method of Model"},
    {"NR", &s_nr, "{P}", " out=\"true\"", "out of Param"},
    {"NR", &s_nr, "{E}", " w=\"2\"", "w of Eq"},
    {"NR", &s_nr, "{T}", " signal=\"TooHigh\"", "signal of Then"},
    {"NR", &s_nr, "{L}", " enabled=\"true\"", "enabled of Limits"},
    {"NR", &s_nr, "{G}", " enabled=\"true\"", nullptr},
    // A child model takes its name, type and domain; its sections are read as an NR model's.
    {"NR", &s_nr, "{C}", " eps=\"1e-3\"", "eps of Model"},
    {"NR", &s_nr, "{U}", " value=\"4\"", "value of Var"},
    {"ODE", &s_ode, "{P}", " t=\"0\"", "t of Params"},
    {"ODE", &s_ode, "{E}", " cond=\"x &gt; 0\"", "cond of Eq"},
    {"DAE", &s_dae, "{R}", " method=\"RK4\"", nullptr},
    {"DAE", &s_dae, "{P}", " out=\"true\"", nullptr},
    {"DAE", &s_dae, "{E}", " w=\"1\"", "w of Eq"},
};

// A solver of a kind (by its type word) built from a document.
template <typename T> using Built = XmlSolver<T, sl::Solver<T>>;

// A solve, or 20 steps of 0.05 from t = 0.
template <typename T> Solution run(sc::ISolver<T>& s)
{
    if (s.getSolverType() != sc::SolverType::ODE && s.getSolverType() != sc::SolverType::DAE)
        return s.solve();
    s.setStepSize(0.05);
    return s.reset(0.0) ? s.step(20) : Solution::SolutionError;
}

template <typename T> void expectCase(const Case& c)
{
    const std::string marked = withText<T>(c.kind, *c.pBody, c.marker, std::string(c.attribute) + "{here}");
    const td::UINT4 line = lineOf(marked, "{here}");
    const std::string text = replaced(marked, "{here}", "");
    Built<T> with(c.kind), without(c.kind);
    ASSERT_TRUE(with.fromText(text)) << text << "\n" << with.errors();
    if (!c.warned)
    {
        EXPECT_EQ(with.errors(), "") << text;
        EXPECT_TRUE(with.log.messages.empty()) << text;
        return;
    }
    // Nothing reads it: the model solves or steps as without it, bit for bit.
    ASSERT_TRUE(without.fromText(withText<T>(c.kind, *c.pBody))) << without.errors();
    EXPECT_EQ(without.errors(), "") << text;
    EXPECT_TRUE(without.log.messages.empty()) << text;
    EXPECT_EQ(run<T>(*with.pSolver), Solution::OK) << text;
    EXPECT_EQ(run<T>(*without.pSolver), Solution::OK) << text;
    EXPECT_EQ(test::firstDifference<T>(*with.pSolver, *without.pSolver), "") << text;
    const std::string warned(c.warned);
    const std::string attribute = warned.substr(0, warned.find(' '));
    const std::string element = warned.substr(warned.rfind(' ') + 1);
    EXPECT_EQ(with.errors(), "(" + std::to_string(line) + ",Other):Attribute " + warned + " is not read (" +
                                 msg::scXmlAttribNotRead + ")")
        << text;
    ASSERT_EQ(with.log.messages.size(), 1u) << text;
    const test::RecordingLog::Message& m = with.log.messages[0];
    EXPECT_EQ(m.text, std::string(msg::scXmlAttribNotRead) + ": " + attribute + ", " + element);
    EXPECT_EQ(m.type, sc::ILog::Warning);
    EXPECT_EQ(m.line, line) << text;
    EXPECT_EQ(m.col, 0u);
}

TEST(XmlAttributes, AnAttributeThatItsElementDoesNotTakeIsWarnedOfAtItsLine)
{
    for (const Case& c : s_cases)
    {
        expectCase<double>(c);
        expectCase<Cmplx>(c);
    }
}

// A sample document of a kind builds with no warning.
template <typename T> void expectQuiet(const char* kind, const char* file, const std::string& text)
{
    Built<T> b(kind);
    EXPECT_TRUE(b.fromText(text)) << file << "\n" << b.errors();
    EXPECT_EQ(b.errors(), "") << file;
    EXPECT_TRUE(b.log.messages.empty()) << file;
}

// Every attribute of the documents of tests/data is taken, and a real document's conj.
TEST(XmlAttributes, TheSampleDocumentsCarryNoUnreadAttribute)
{
    const struct Sample
    {
        const char* file;
        const char* kind;
    } samples[] = {{"nr_sample.xml", "NR"},   {"wls_sample.xml", "WLS"}, {"ode_sample.xml", "ODE"},
                   {"dae_sample.xml", "DAE"}, {"cnr_sample.xml", "NR"},  {"cwls_sample.xml", "WLS"}};
    for (const Sample& s : samples)
    {
        const std::string text = replaced(test::readXml(s.file), "METHOD", "RK4");
        if (s.file[0] == 'c')
            expectQuiet<Cmplx>(s.kind, s.file, text);
        else
            expectQuiet<double>(s.kind, s.file, text);
    }
    expectQuiet<double>("NR", "conj", replaced(withText<double>("NR", s_nr), "<Vars>", "<Vars conj=\"false\">"));
}

// The warnings come in document order, each at its element, also below a nesting deeper
// than conditions may go, where the build then stops.
TEST(XmlAttributes, UnreadAttributesOfADeeplyNestedDocumentAreWarnedInOrder)
{
    std::string nested = "<Eq fx=\"y = 2\" w=\"1\"/>\n";
    for (int i = 0; i < 3000; ++i)
        nested = "<Eq cond=\"x &gt; 0\">\n<Then>\n" + nested + "</Then>\n<Else fx=\"y = 1\"/>\n</Eq>\n";
    const std::string text =
        withText<double>("NR", "<Params q=\"1\">\n</Params>\n<NLEqs>\n<Eq fx=\"x = 1\"/>\n" + nested + "</NLEqs>\n");
    XmlSolver<double> b;
    EXPECT_FALSE(b.fromText(text));
    const std::string errors = b.errors();
    const std::string first = "(" + std::to_string(lineOf(text, "<Params q")) + ",Other):Attribute q of Params";
    const std::string second = "(" + std::to_string(lineOf(text, "w=\"1\"")) + ",Other):Attribute w of Eq";
    EXPECT_EQ(errors.find(first), 0u) << errors.substr(0, 300);
    EXPECT_NE(errors.find(second), std::string::npos);
    EXPECT_LT(errors.find(second), errors.find("Conditions nested deeper than 64 levels"));
}

template <typename T> void expectAttributesGivenTwiceRefused()
{
    const std::string* bodies[] = {&s_nr, &s_wls, &s_ode, &s_dae};
    const char* kinds[] = {"NR", "WLS", "ODE", "DAE"};
    for (int k = 0; k < 4; ++k)
    {
        std::string text = withText<T>(kinds[k], *bodies[k]);
        Built<T> once(kinds[k]);
        EXPECT_TRUE(once.fromText(text)) << once.errors();
        text = replaced(text, "<Var name=\"y\" val=\"2\"/>", "<Var name=\"y\" val=\"2\" val=\"3\"/>");
        const std::string line = std::to_string(lineOf(text, "val=\"3\""));
        Built<T> twice(kinds[k]);
        EXPECT_FALSE(twice.fromText(text));
        const std::string entries = "(" + line + ",Other):Cannot parse xml input data\n(" + line +
                                    ",Other):Line no=" + line + ": Attribute 'val' given twice in element 'Var'";
        EXPECT_EQ(twice.errors().substr(0, entries.size()), entries) << kinds[k];
        EXPECT_EQ(twice.pSolver->getNumberOfVariables(), 0u);
    }
    // The file entry the same, with its own first entry.
    const std::string text = "<?xml version=\"1.0\"?>\n<Model type=\"NR\">\n<Vars>\n<Var name=\"x\"\n"
                             "  val=\"1\" out=\"true\"\n  val=\"2\"/>\n</Vars>\n</Model>\n";
    const std::string path = testing::TempDir() + "attributeTwice.xml";
    std::ofstream(path, std::ios::binary) << text;
    XmlSolver<T> file;
    EXPECT_FALSE(file.fromFile(path));
    const std::string entries =
        "(6,Other):Cannot parse the file\n(6,Other):Line no=6: Attribute 'val' given twice in element 'Var'";
    EXPECT_EQ(file.errors().substr(0, entries.size()), entries);
}

TEST(XmlAttributes, AnAttributeGivenTwiceIsRefusedAtItsLine)
{
    expectAttributesGivenTwiceRefused<double>();
    expectAttributesGivenTwiceRefused<Cmplx>();
}
} // namespace
