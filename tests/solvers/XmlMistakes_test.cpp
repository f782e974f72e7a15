// What an XML model document holds that its readers would pass over, refused at the line of
// its element through the solvers of every kind, both builds: an equation with both fx and
// cond, a section given twice, a character no text may hold in a name or an expression, a
// variable written as a group. And what the model text reads, read alike: names of every
// script, the members of a parameter group, measurements that constraints complete.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "DAERoads.h"
#include "SolverSupport.h"
#include "support/XmlData.h"

namespace
{
using sc::Solution;
using test::BuiltSolver;
using test::Cmplx;
using test::lineOf;
using test::replaced;
using test::XmlSolver;

template <typename T> class XmlMistakes : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(XmlMistakes, Builds);

// text with "{D}" the domain of the build and "{K}" the conj of Vars (no conjugate partners
// in the complex build).
template <typename T> std::string ofBuild(const std::string& text)
{
    const bool complex = sl::ValueTraits<T>::isComplex;
    return replaced(replaced(text, "{D}", complex ? "cmplx" : "real"), "{K}", complex ? " conj=\"false\"" : "");
}

// A document of a kind, one element a line, declaring x, y (and the elements of vars) and p
// (and those of params) before body.
template <typename T> std::string document(const std::string& kind, const std::string& vars, const std::string& params,
                                           const std::string& body)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<Model type=\"" + kind + "\" domain=\"{D}\"" +
                             (kind == "DAE" ? " method=\"Euler\"" : "") +
                             ">\n<Vars{K}>\n<Var name=\"x\" val=\"1\"/>\n<Var name=\"y\" val=\"2\"/>\n" + vars +
                             "</Vars>\n<Params>\n<Param name=\"p\" val=\"3\"/>\n" + params + "</Params>\n" + body +
                             "</Model>\n";
    return ofBuild<T>(text);
}

const std::string s_nlEqs = "<NLEqs>\n<Eq fx=\"x = p\"/>\n<Eq fx=\"y = 2\"/>\n</NLEqs>\n";

// The zero-width space, the no-break space, a left-to-right mark and the byte-order mark.
const std::string s_zwsp = "\xE2\x80\x8B", s_nbsp = "\xC2\xA0", s_lrm = "\xE2\x80\x8E", s_bom = "\xEF\xBB\xBF";

// A document refused: its kind, the elements it declares beside x, y and p, its body, the
// text of the line where it is refused and the first entry there (behind "(<line>,"); none
// for a section given twice, refused at its second line.
struct Refusal
{
    const char* kind;
    std::string vars, params, body;
    std::string line;
    std::string entry;
};

const Refusal s_refusals[] = {
    // A condition beside fx is no longer passed over, wherever an equation stands.
    {"NR", "", "",
     "<NLEqs>\n<Eq fx=\"x = p\"/>\n<Eq fx=\"y = 5\" cond=\"p &gt; 100\"><Then fx=\"y = 7\"/><Else fx=\"y = 9\"/></Eq>\n"
     "</NLEqs>\n",
     "<Eq fx=\"y = 5\" cond=", "NLEqs):Equation has both fx and cond, fx=y = 5 cond=p > 100"},
    {"NR", "", "",
     "<NLEqs>\n<Eq fx=\"x = p\"/>\n<Eq cond=\"p &gt; 0\">\n<Then>\n<Eq fx=\"y = 1\" cond=\"p &gt; 2\"/>\n</Then>\n"
     "<Else fx=\"y = 2\"/>\n</Eq>\n</NLEqs>\n",
     "<Eq fx=\"y = 1\" cond=\"p &gt; 2\"/>", "NLEqs):Equation has both fx and cond, fx=y = 1 cond=p > 2"},
    {"WLS", "", "", "<MeasEqs>\n<Eq fx=\"x = 1\"/>\n<Eq fx=\"y = 2\" cond=\"x &gt; 0\"/>\n</MeasEqs>\n",
     "<Eq fx=\"y = 2\" cond=\"x &gt; 0\"/>", "MeasEqs):Equation has both fx and cond, fx=y = 2 cond=x > 0"},
    {"NR", "", "", s_nlEqs + "<PreProc>\n<Eq fx=\"p = 1\" cond=\"x &gt; 0\"><Then fx=\"p = 2\"/></Eq>\n</PreProc>\n",
     "<Eq fx=\"p = 1\" cond=", "PreProc):Equation has both fx and cond, fx=p = 1 cond=x > 0"},
    {"NR", "", "",
     s_nlEqs + "<Limits>\n<Group>\n<Eq fx=\"x = 1\" cond=\"x &gt; 3\"><Then fx=\"x = 3\"/></Eq>\n</Group>\n</Limits>\n",
     "<Eq fx=\"x = 1\" cond=", "Limits):Equation has both fx and cond, fx=x = 1 cond=x > 3"},
    // A section given twice is refused at the second, whose content would be lost.
    {"NR", "", "", s_nlEqs + "<NLEqs>\n<Eq fx=\"x = undefinedName + 1\"/>\n</NLEqs>\n", "<NLEqs>", ""},
    {"NR", "", "", "<Vars{K}>\n<Var name=\"z\"/>\n</Vars>\n" + s_nlEqs, "<Vars{K}>", ""},
    {"NR", "", "", s_nlEqs + "<PostProc>\n<Eq fx=\"p = 1\"/>\n</PostProc>\n<PostProc>\n</PostProc>\n", "<PostProc>",
     ""},
    {"DAE", "", "",
     "<ODEqs>\n<Eq fx=\"x' = -x\"/>\n</ODEqs>\n<NLEqs>\n<Eq fx=\"y = x\"/>\n</NLEqs>\n<ODEqs>\n</ODEqs>\n", "<ODEqs>",
     ""},
    {"NR", "", "",
     s_nlEqs + "<Init>\n<Model name=\"c\" type=\"NR\" domain=\"{D}\">\n<Vars{K}>\n<Var name=\"u\"/>\n</Vars>\n"
               "<Params/>\n<Params/>\n<NLEqs>\n<Eq fx=\"u = 1\"/>\n</NLEqs>\n</Model>\n</Init>\n",
     "<Params/>", ""},
    // A character no text may hold, in a declared name and in an expression.
    {"NR", "<Var name=\"z" + s_zwsp + "\"/>\n", "", s_nlEqs, "<Var name=\"z" + s_zwsp + "\"/>",
     "Vars):Character not allowed in name z" + s_zwsp + ": U+200B zero-width space"},
    {"NR", "", "<Param name=\"k{a, b" + s_bom + "}\"/>\n", s_nlEqs, "<Param name=\"k{a, b" + s_bom + "}\"/>",
     "Params):Character not allowed in name k{a, b" + s_bom + "}: U+FEFF byte-order mark"},
    {"NR", "", "", "<NLEqs>\n<Eq fx=\"x = p\"/>\n<Eq fx=\"y =" + s_nbsp + "2\"/>\n</NLEqs>\n",
     "<Eq fx=\"y =", "NLEqs):Character not allowed: U+00A0 no-break space"},
    {"NR", "", "",
     "<NLEqs>\n<Eq fx=\"x = p\"/>\n<Eq cond=\"x &gt; 0" + s_lrm +
         "\"><Then fx=\"y = 1\"/><Else fx=\"y = 2\"/></Eq>\n</NLEqs>\n",
     "<Eq cond=", "NLEqs):Character not allowed: U+200E left-to-right mark"},
    {"NR", "<Var name=\"z\" val=\"2*p&#8203;\"/>\n", "", s_nlEqs, "<Var name=\"z\"",
     "Vars):Character not allowed: U+200B zero-width space"},
    {"NR", "", "", s_nlEqs + "<PostProc>\n<Eq fx=\"p&#1; = x\"/>\n</PostProc>\n", "<Eq fx=\"p&#1; = x\"/>",
     "PostProc):Character not allowed in name p\x01: U+0001 control character"},
    {"ODE", "", "", "<ODEqs>\n<Eq fx=\"x" + s_zwsp + "' = -x\"/>\n<Eq fx=\"y' = x\"/>\n</ODEqs>\n",
     "<Eq fx=\"x" + s_zwsp, "ODEqs):Character not allowed in name x" + s_zwsp + ": U+200B zero-width space"},
    {"DAE", "", "",
     "<TFs>\n<Eq fx=\"y/x" + s_nbsp + " = 1/(s + 1)\"/>\n</TFs>\n<ODEqs>\n<Eq fx=\"x' = -x\"/>\n</ODEqs>\n",
     "<Eq fx=\"y/x", "TFs):Character not allowed in name x" + s_nbsp + ": U+00A0 no-break space"},
    {"WLS", "", "",
     "<RndGens>\n<RndGen name=\"g" + s_lrm +
         "\" type=\"Poisson\" lambda=\"1\"/>\n</RndGens>\n"
         "<MeasEqs>\n<Eq fx=\"x = 1\"/>\n<Eq fx=\"y = 2\"/>\n</MeasEqs>\n",
     "<RndGen name=", "RndGens):Character not allowed in name g" + s_lrm + ": U+200E left-to-right mark"},
    // Variables have no groups (a parameter's members are read below).
    {"NR", "<Var name=\"z{a, b}\"/>\n", "", s_nlEqs, "<Var name=\"z{a, b}\"/>",
     "Vars):Only a parameter can be a group: Var name=z{a, b}"},
    // Constraints complete the measurements; fewer than the variables together still fail,
    // at the model.
    {"WLS", "<Var name=\"z\"/>\n", "",
     "<MeasEqs>\n<Eq fx=\"x + y + z = 3\"/>\n</MeasEqs>\n<ECs>\n"
     "<Eq fx=\"x = y\"/>\n</ECs>\n",
     "<Model type=", "Other):Number of equations < number of variables"},
};

// The entry of a section given twice, at its second element.
std::string sectionTwice(const std::string& line)
{
    const std::string name = line.substr(1, line.find_first_of(">/{") - 1);
    return "Other):Section " + name + " is given twice in the model!";
}

TYPED_TEST(XmlMistakes, RefusedAtTheLineOfTheirElement)
{
    for (const Refusal& r : s_refusals)
    {
        const std::string text = document<TypeParam>(r.kind, r.vars, r.params, r.body);
        XmlSolver<TypeParam, sl::Solver<TypeParam>> s(r.kind);
        EXPECT_FALSE(s.fromText(text)) << text;
        // Of a section given twice, its second line.
        const std::string refused = "\n" + ofBuild<TypeParam>(r.line);
        std::size_t at = text.find(refused);
        if (r.entry.empty())
            at = text.find(refused, at + 1);
        ASSERT_NE(at, std::string::npos) << r.line << "\n" << text;
        const td::UINT4 line = static_cast<td::UINT4>(std::count(text.begin(), text.begin() + at + 1, '\n') + 1);
        // A child model's entries come first, behind a line break.
        const std::string errors = s.errors().substr(s.errors().find_first_not_of('\n'));
        const std::string first = errors.substr(0, errors.find('\n'));
        EXPECT_EQ(first, "(" + std::to_string(line) + "," + (r.entry.empty() ? sectionTwice(r.line) : r.entry))
            << text << "\n"
            << s.errors();
    }
}
} // namespace

namespace
{
// A model text and its XML document (of the build's domain) solve alike: each variable
// named, bit for bit.
template <typename T, typename S>
void expectSolvedAlike(const std::string& text, const std::string& xml, const std::vector<std::string>& names)
{
    const std::string domain = sl::ValueTraits<T>::isComplex ? ", domain = cmplx" : "";
    BuiltSolver<T, S> t;
    ASSERT_TRUE(t.build(replaced(text, "{D}", domain))) << t.keys();
    XmlSolver<T, S> x;
    ASSERT_TRUE(x.fromText(ofBuild<T>(xml))) << x.errors();
    ASSERT_EQ(t.pSolver->solve(), Solution::OK) << text;
    ASSERT_EQ(x.pSolver->solve(), Solution::OK) << xml;
    for (const std::string& name : names)
    {
        T v{};
        EXPECT_TRUE(x.pSolver->getVariableValue(name.c_str(), v)) << name;
        EXPECT_TRUE(test::sameBits(t.value(name.c_str()), v)) << name << ": " << v << "\n" << xml;
    }
}

const std::string s_head = "<?xml version=\"1.0\"?>\n<Model type=\"{T}\" domain=\"{D}\">\n";

// Names of other scripts (9 bytes: no word of the language either), the members of a
// parameter group (k.a and k.b of k{a, b}, read by equations and a transfer function,
// assigned), and a measurement that a
// constraint completes: read as the model text reads its own names, the same parameters
// under plain names and the same groups.
TYPED_TEST(XmlMistakes, ReadAsTheModelTextReadsThem)
{
    using T = TypeParam;
    expectSolvedAlike<T, sl::NRSolver<T>>(
        "Model [type = NL{D}]:\nVars:\n\xD0\xB6 = 1; \xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6x = 1\nNLEs:\n\xD0\xB6^2 = 4\n"
        "\xD0\xB6 - \xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6x = 1\nend\n",
        replaced(s_head, "{T}", "NR") +
            "<Vars{K}>\n<Var name=\"\xD0\xB6\" val=\"1\"/>\n<Var name=\"\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6x\" "
            "val=\"1\"/>\n"
            "</Vars>\n<Params/>\n<NLEqs>\n<Eq fx=\"\xD0\xB6^2 = 4\"/>\n"
            "<Eq fx=\"\xD0\xB6 - \xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6x = 1\"/>\n</NLEqs>\n</Model>\n",
        {"\xD0\xB6", "\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6x"});
    expectSolvedAlike<T, sl::NRSolver<T>>(
        "Model [type = NL{D}]:\nVars:\nx = 1; y = 1\nParams:\nk_a = 2; k_b = 2; p = 3\nNLEs:\nx = k_a*k_b + p\n"
        "y = x - k_b\nPreProc:\nk_b = 5\nend\n",
        replaced(s_head, "{T}", "NR") +
            "<Vars{K}>\n<Var name=\"x\" val=\"1\"/>\n<Var name=\"y\" val=\"1\"/>\n</Vars>\n<Params>\n"
            "<Param name=\"k{a, b}\" val=\"2\"/>\n<Param name=\"p\" val=\"3\"/>\n</Params>\n<NLEqs>\n"
            "<Eq fx=\"x = k.a*k.b + p\"/>\n<Eq fx=\"y = x - k.b\"/>\n</NLEqs>\n<PreProc>\n<Eq fx=\"k.b = 5\"/>\n"
            "</PreProc>\n</Model>\n",
        {"x", "y"});
    expectSolvedAlike<T, sl::WLSSolver<T>>(
        "Model [type = WLS{D}]:\nVars:\nx = 0; y = 0\nWLSEs:\nx + y = 3\nECs:\nx - y = 1\nend\n",
        replaced(s_head, "{T}", "WLS") +
            "<Vars{K}>\n<Var name=\"x\" val=\"0\"/>\n<Var name=\"y\" val=\"0\"/>\n</Vars>\n<Params/>\n"
            "<MeasEqs>\n<Eq fx=\"x + y = 3\"/>\n</MeasEqs>\n<ECs>\n<Eq fx=\"x - y = 1\"/>\n</ECs>\n</Model>\n",
        {"x", "y"});
    // A transfer function's f(s) reads a member, stepping as the model text whose parameter
    // is k_a.
    const test::DAEModel m{{{"x", "1"}, {"y", "0"}}, {{"k_a", "2"}}, {"y / x = k_a/(s + 1)"}, {"x' = -x"}, {}};
    const bool complex = sl::ValueTraits<T>::isComplex;
    BuiltSolver<T, sl::DAESolver<T>> text;
    ASSERT_TRUE(text.build(m.text("Euler", complex))) << text.keys();
    XmlSolver<T, sl::DAESolver<T>> xml;
    const std::string document =
        replaced(replaced(m.xml("Euler", complex), "k_a\" val", "k{a, b}\" val"), "k_a/", "k.a/");
    ASSERT_TRUE(xml.fromText(document)) << xml.errors();
    for (sc::ISolver<T>* s : {text.pSolver, xml.pSolver})
    {
        s->setStepSize(0.1);
        ASSERT_TRUE(s->reset(0.0));
        ASSERT_EQ(s->step(3), Solution::OK);
    }
    for (const char* name : {"x", "y"})
        EXPECT_TRUE(test::sameBits(test::valueOf(*text.pSolver, name), test::valueOf(*xml.pSolver, name))) << name;
}
} // namespace
