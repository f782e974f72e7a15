// The XML road's documents through the builder: what each kind refuses (with its entries),
// and what accepted documents give (symbols, start values, residuals, records).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <xml/DOMParser.h>

#include "XmlBuildSupport.h"
#include "XmlEquationReader.h"
#include "XmlTexts.h"

namespace
{
using test::buildKind;
using test::Cmplx;
using test::doc;
using test::XmlBuild;

// Two declared variables and two equations for them, so that the count checks pass and a case is
// refused only for what it changes.
const std::string s_xy = "<Vars><Var name=\"x\"/><Var name=\"y\"/></Vars>";
const std::string s_xyEqs = "<NLEqs><Eq fx=\"x = 1\"/><Eq fx=\"y = 2\"/></NLEqs>";

// One refused document: its kind, root attributes and body, and a text its error log holds.
struct Refusal
{
    // The builder kind: NR, ODE or DAE. Any other word reaches the WLS loader through buildKind.
    const char* kind;
    // The root attributes; when empty, expectRefused uses type="kind" instead.
    std::string attribs;
    std::string body;
    // A piece of text the error log must contain, not the whole log, so a case names only its own
    // entry.
    std::string entry;
};

// Builds each case in [first, last) on a fresh XmlBuild. For each one it expects the build to be
// refused, the entry to appear in the error log, currentSection to be back at 0 and nothing to be
// written to the recording log.
void expectRefused(const Refusal* first, const Refusal* last)
{
    for (const Refusal* c = first; c != last; ++c)
    {
        XmlBuild<double> b;
        const std::string attribs = c->attribs.empty() ? std::string("type=\"") + c->kind + "\"" : c->attribs;
        EXPECT_FALSE(buildKind(b, c->kind, doc(attribs, c->body))) << c->body;
        EXPECT_NE(b.errors().find(c->entry), std::string::npos) << c->body << "\n" << b.errors();
        EXPECT_EQ(b.data.currentSection, 0) << c->body;
        // The XML road writes the error log only.
        EXPECT_TRUE(b.log.messages.empty()) << c->body;
    }
}

TEST(XmlDocuments, HeaderAndCountRefusals)
{
    // Three variables, against the two measurement equations in the WLS cases.
    const std::string wlsVars = "<Vars><Var name=\"x\"/><Var name=\"y\"/><Var name=\"z\"/></Vars>";
    const Refusal cases[] = {
        {"NR", "type=\"NL\"", s_xy + s_xyEqs, "(2,Other):Model type is not NR"},
        {"NR", "type=\"nr\"", s_xy + s_xyEqs, "Model type is not NR"},
        {"NR", "desc=\"d\"", s_xy + s_xyEqs, "Undefined model type!"},
        {"ODE", "type=\"DAE\"", s_xy, "Model type is not ODE"},
        {"NR", "type=\"NR\" domain=\"cmplx\"", s_xy + s_xyEqs, "Numeric type is not 'real'"},
        {"NR", "type=\"NR\" eps=\"small\"", s_xy + s_xyEqs,
         "(2,Other):Model attribute eps is not a positive number: small"},
        {"NR", "type=\"NR\" eps=\"-1e-6\"", s_xy + s_xyEqs, "Model attribute eps is not a positive number: -1e-6"},
        {"NR", "", "<Vars><Var name=\"x\"/><Var name=\"y\"/><Var name=\"z\"/></Vars>" + s_xyEqs,
         "(2,Other):Detected 3 variables and 2 equations!"},
        {"NR", "", s_xy, "Missing NLEqs node!"},
        {"NR", "", s_xy + "<NLEqs/>", "Missing Eq node in NLEqs!"},
        {"ODE", "", s_xy, "Number of unknows and number of equations do not match"},
        {"WLS", "", wlsVars + "<MeasEqs><Eq fx=\"x = 1\"/><Eq fx=\"y = 1\"/></MeasEqs>",
         "Number of equations < number of variables"},
        {"WLS", "", wlsVars, "MeasEqs node is not specified! Missing MeasEqs tag!"},
        {"WLS", "", wlsVars + "<MeasEqs/>", "No measurement equations"},
        {"DAE", "", s_xy + s_xyEqs, "Missing both ODE and TF equaitons in DAE model!"},
        {"DAE", "", s_xy + "<ODEqs><Eq fx=\"x' = -x\"/></ODEqs>",
         "Number of unknows and number of equations do not match"},
    };
    expectRefused(std::begin(cases), std::end(cases));
}

// More equality constraints than variables can never be met together: refused at the ECs
// element's line with both counts, in both builds; as many as the variables load.
template <typename T> void expectConstraintCounts()
{
    // Three measurements for two variables, enough to pass the WLS measurement count.
    const std::string meas = "<MeasEqs><Eq fx=\"x = 1\"/><Eq fx=\"y = 2\"/><Eq fx=\"x + y = 3\"/></MeasEqs>\n";
    // Three equality constraints for two variables, with the ECs element starting a line of its
    // own.
    const std::string three = "<ECs>\n<Eq fx=\"x = 1\"/><Eq fx=\"y = 2\"/><Eq fx=\"x - y = 0\"/></ECs>\n";
    // Complex variables without their conjugates, so that both builds have two.
    const bool real = std::is_same_v<T, double>;
    // The complex build needs domain="cmplx", as HeaderDomainDescAndEps shows.
    const std::string attribs = real ? "type=\"WLS\"" : "type=\"WLS\" domain=\"cmplx\"";
    const std::string xy = real ? s_xy : "<Vars conj=\"false\"><Var name=\"x\"/><Var name=\"y\"/></Vars>";
    const std::string text = doc(attribs, xy + "\n" + meas + three);
    // The document's lines up to the ECs element, counted from 1.
    const std::size_t at = text.find("<ECs>");
    const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    XmlBuild<T> refused;
    EXPECT_FALSE(refused.wls(text));
    EXPECT_EQ(refused.errors(),
              "(" + std::to_string(line) + ",Other):Detected 2 variables and 3 equality constraints!");

    // Without the count checks the document builds as before.
    XmlBuild<T> unchecked;
    // With skipCountChecks at 1 the same text loads, so the refusal above comes from the
    // constraint count alone.
    unchecked.solver.stores.settings.skipCountChecks = 1;
    EXPECT_TRUE(unchecked.wls(text)) << unchecked.errors();

    XmlBuild<T> two;
    // Two constraints for two variables load without the setting.
    EXPECT_TRUE(two.wls(doc(attribs, xy + meas + "<ECs><Eq fx=\"x = 1\"/><Eq fx=\"y = 2\"/></ECs>"))) << two.errors();
}

TEST(XmlDocuments, ConstraintsBeyondTheVariablesAreRefused)
{
    expectConstraintCounts<double>();
    expectConstraintCounts<Cmplx>();
}

// Parse failures for every kind: from text, from a file, and with an input kind other than 0 or 1.
// Each loader writes its own first entry, followed by the parser's.
TEST(XmlDocuments, ParseFailuresOfEachKind)
{
    struct Case
    {
        const char* kind;
        const char* fileEntry;
    } cases[] = {{"NR", "(3,Other):Cannot parse the file"},
                 {"ODE", "(3,Other):Cannot parse the file!"},
                 {"DAE", "(3,Other):Cannot parse the file!"},
                 {"WLS", "(3,Other):Cannot parse the xml file"}};
    // broken.xml closes Vars before Var on its third line: both entries stand there.
    const std::string brokenAt = "\n(3,Other):Line no=3: Unexpected closing element name: 'Vars'. Expected: 'Var'";
    for (const Case& c : cases)
    {
        XmlBuild<double> text;
        EXPECT_FALSE(buildKind(text, c.kind, "<Model type=\"NR\"><Vars>"));
        // The parser's error follows, at its line of the document counted from 1.
        EXPECT_EQ(text.errors(), "(1,Other):Cannot parse xml input data\n(1,Other):Line no=1: Wrong XML header")
            << c.kind;
        XmlBuild<double> file;
        // inputKind 0 makes the argument a path to read.
        file.solver.stores.settings.inputKind = 0;
        EXPECT_FALSE(buildKind(file, c.kind, test::xmlPath("broken.xml")));
        EXPECT_EQ(file.errors(), c.fileEntry + brokenAt) << c.kind;
        XmlBuild<double> other;
        // inputKind 2 is refused even for a sample that parses; its log is not checked.
        other.solver.stores.settings.inputKind = 2;
        EXPECT_FALSE(buildKind(other, c.kind, test::readXml("nr_sample.xml")));
    }
    // A file that cannot be opened has no line.
    XmlBuild<double> file;
    file.solver.stores.settings.inputKind = 0;
    EXPECT_FALSE(file.nr(test::xmlPath("no-such-document.xml")));
    EXPECT_EQ(file.errors(), "(0,Other):Cannot parse the file\n(0,Other):Cannot open xml file: " +
                                 test::xmlPath("no-such-document.xml"));
}

TEST(XmlDocuments, HeaderDomainDescAndEps)
{
    XmlBuild<double> real;
    // An empty eps leaves the eps already in the results untouched.
    real.data.results.eps = 0.5;
    ASSERT_TRUE(real.nr(doc("type=\"NR\" eps=\"\" desc=\"two\"", s_xy + s_xyEqs))) << real.errors();
    EXPECT_EQ(real.data.results.eps, 0.5);
    // desc is kept as the model description.
    EXPECT_STREQ(real.solver.stores.modelDescription.c_str(), "two");
    XmlBuild<double> withEps;
    // The real build accepts domain="real", and eps="1e-9" replaces the preset value.
    ASSERT_TRUE(withEps.nr(doc("type=\"NR\" domain=\"real\" eps=\"1e-9\"", s_xy + s_xyEqs))) << withEps.errors();
    EXPECT_EQ(withEps.data.results.eps, 1e-9);

    const struct
    {
        const char* attribs;
        const char* entry;
    } complexCases[] = {{"type=\"NR\"", "Numeric domain is not specified!"},
                        {"type=\"NR\" domain=\"real\"", "Numeric type is not 'cmplx'"},
                        {"type=\"NR\" domain=\"cmplx\"", nullptr}};
    for (const auto& c : complexCases)
    {
        XmlBuild<Cmplx> b;
        // conj="false" keeps the build to the two declared variables, matching the two equations.
        const std::string vars = "<Vars conj=\"false\"><Var name=\"x\"/><Var name=\"y\"/></Vars>";
        EXPECT_EQ(b.nr(doc(c.attribs, vars + s_xyEqs)), c.entry == nullptr) << c.attribs << b.errors();
        if (c.entry)
        {
            // At the Model element, whose attribute it is.
            EXPECT_EQ(b.errors(), std::string("(2,Other):") + c.entry);
        }
    }
}

TEST(XmlDocuments, DeclarationRefusals)
{
    // One character over the 32 that names may have; DeclaredSymbolsAndStartValues accepts 32.
    const std::string name33(33, 'v');
    const std::string oneEq = "<NLEqs><Eq fx=\"x = 1\"/></NLEqs>";
    const std::string odeX = "<ODEqs><Eq fx=\"x' = -x\"/></ODEqs>";
    // Declaration refusals for variables and parameters: missing or empty sections; empty,
    // overlong, duplicate or badly braced names; initial values that do not parse or cannot be
    // settled, such as x reading y while y reads x; and reserved time names in ODE documents.
    // Entries tied to one item add a second line such as Par#: 0.
    const Refusal cases[] = {
        {"NR", "", oneEq, "Missing declation of variables!"},
        {"NR", "", "<Vars/>" + oneEq, "There is no any variable declared!"},
        {"NR", "", "<Vars><Var val=\"1\"/></Vars>" + oneEq, "(3,Vars):Empty variable name!"},
        {"NR", "", "<Vars><Var name=\"" + name33 + "\"/></Vars>" + oneEq,
         "Variable name is too long! Maximum allowed variable name length is 32 chars! Var name=" + name33},
        {"NR", "", s_xy + "<Params><Param name=\"x\"/></Params>" + s_xyEqs, "(3,Params):Parameter declared twice: x"},
        {"NR", "", "<Vars><Var name=\"x\"/><Var name=\"x\"/></Vars>" + s_xyEqs, "Variable declared twice: x"},
        {"NR", "", s_xy + "<Params><Param name=\"" + name33 + "\"/></Params>" + s_xyEqs,
         "Parameter name is too long! Maximum allowed parameter name length is 32 chars! Par name=" + name33},
        {"NR", "", s_xy + "<Params><Param name=\"k{a\"/></Params>" + s_xyEqs,
         "Parameter name is not formatted properly! Par name=k{a"},
        {"NR", "", s_xy + "<Params><Param val=\"1\"/></Params>" + s_xyEqs,
         "(3,Params):Empty parameter name!\n(3,Params):Par#: 0"},
        {"NR", "", s_xy + "<Params><Param name=\"\"/></Params>" + s_xyEqs, "(3,Params):Empty parameter name!"},
        {"NR", "", "<Vars><Var name=\"x\" val=\"(1+\"/><Var name=\"y\"/></Vars>" + s_xyEqs,
         "Error in initial value expression: (1+"},
        // Deferred values: a cycle, a name nothing declares.
        {"NR", "", "<Vars><Var name=\"x\" val=\"y+1\"/><Var name=\"y\" val=\"2*x\"/></Vars>" + s_xyEqs,
         "Something wrong with initial value expression: "},
        {"NR", "", "<Vars><Var name=\"x\" val=\"q+1\"/><Var name=\"y\"/></Vars>" + s_xyEqs,
         "(3,Other):Something wrong with initial value expression: q+1\n(3,Vars):Var#: 0"},
        // The time parameters keep their names in dynamic documents.
        {"ODE", "", "<Vars><Var name=\"t\"/></Vars><ODEqs><Eq fx=\"t' = 1\"/></ODEqs>",
         "(3,Vars):Variable name t is reserved for the time parameters!"},
        {"ODE", "", "<Vars><Var name=\"dT\"/></Vars><ODEqs><Eq fx=\"dT' = 1\"/></ODEqs>",
         "Variable name dT is reserved for the time parameters!"},
        {"ODE", "", "<Vars><Var name=\"x\"/></Vars><Params><Param val=\"1\"/></Params>" + odeX,
         "(3,Params):Empty name\n(3,Params):Par#: 0"},
        {"ODE", "", "<Vars><Var name=\"x\"/></Vars><Params><Param name=\"k\"/><Param name=\"k\"/></Params>" + odeX,
         "Param declared twice: k"},
    };
    expectRefused(std::begin(cases), std::end(cases));
}

// Refusals of ODE, DAE and transfer-function equations. Every document declares the states x and
// v; DAE cases choose the integration method through the method attribute.
TEST(XmlDocuments, DynamicEquationRefusals)
{
    const std::string xv = "<Vars><Var name=\"x\"/><Var name=\"v\"/></Vars>";
    // Two ODEs whose second is always v' = -x, so only the first text can cause the refusal.
    auto odes = [](const std::string& first) {
        return "<ODEqs><Eq fx=\"" + first + "\"/><Eq fx=\"v' = -x\"/></ODEqs>";
    };
    // Left sides with a derivative mark. left33 names 32 characters, the most allowed, and is
    // refused only as undeclared; left34 names 33 and is refused as too long.
    const std::string left33 = std::string(32, 'w') + "'", left34 = std::string(33, 'w') + "'";
    // The cases cover these refusals. In the ODE forms: more than one int, or int mixed with a
    // derivative mark or with non-constant terms, and a missing name, sign or fx. Also an empty
    // right side and a parameter used as a state. One ODE per state holds under each method. A
    // comparison cannot be differentiated. In the y/u = f(s) transfer functions, the output must
    // be a declared variable used by no other TF or ODE, and the input must be declared.
    const Refusal cases[] = {
        {"ODE", "", xv + odes("x' = int(v)"),
         "(3,ODEqs):Cannot combine integrate with differentiate in a single ODE. Error in ODE eq:x' = int(v)\n"
         "(3,ODEqs):Eq#: 0"},
        {"ODE", "", xv + odes("x = int(v) + int(x)"),
         "More than one 'int' specified in ODE equation:x = int(v) + int(x)"},
        {"ODE", "", xv + odes("x = v"), "Missing ' or 'int' in ODE equation:x = v"},
        {"ODE", "", xv + odes("x = t*int(v)"),
         "Detected int (integrate) with time or state variables outside of 'int' function in ODE equation:x = "
         "t*int(v)"},
        {"ODE", "", xv + odes("x = int(v) + 1"),
         "The integration (int) function can only be multiplied or divided by time-invariant variables. Error in "
         "eq:x = int(v) + 1"},
        {"ODE", "", xv + odes("' = v"), "Missing state variable name in ODE equation: ' = v"},
        {"ODE", "", xv + odes(left34 + " = v"), "Variable name in ODE equation too long. Eq=" + left34 + " = v"},
        {"ODE", "", xv + odes(left33 + " = v"), "Undeclared state variable:" + std::string(32, 'w')},
        {"ODE", "", xv + odes("x' v"), "Missing equation sign in ODE equation: x' v"},
        {"ODE", "", xv + "<ODEqs><Eq/><Eq fx=\"v' = -x\"/></ODEqs>", "(3,ODEqs):Missing fx in ODE equation!"},
        {"ODE", "", xv + odes("x' = (v"), "(3,ODEqs):Someting wrong in equation: x' = (v"},
        {"ODE", "", xv + odes("x' = "), "Right hand side of ODE equation x' =  is empty"},
        {"ODE", "", xv + "<Params><Param name=\"k\"/></Params>" + odes("k' = v"),
         "State variable cannot be declared as a parameter! Variable name=k in ODEeq=k' = v"},
        // One ODE per state, in ODE documents and in DAE documents of every method.
        {"ODE", "", xv + "<ODEqs><Eq fx=\"x' = v\"/><Eq fx=\"x' = -x\"/></ODEqs>",
         "(3,ODEqs):State variable already used!\n(3,ODEqs):Eq#: 1"},
        {"DAE", "type=\"DAE\" method=\"Euler\"", xv + "<ODEqs><Eq fx=\"x' = v\"/><Eq fx=\"x' = -x\"/></ODEqs>",
         "(3,ODEqs):State variable already used!\n(3,ODEqs):Eq#: 1"},
        {"DAE", "type=\"DAE\" method=\"Trapez\"", xv + "<ODEqs><Eq fx=\"x' = v\"/><Eq fx=\"x = int(x)\"/></ODEqs>",
         "State variable already used!"},
        {"DAE", "type=\"DAE\" method=\"RK4\"", xv + "<ODEqs><Eq fx=\"x' = v\"/><Eq fx=\"x' = -x\"/></ODEqs>",
         "(3,ODEqs):State variable already used!\n(3,ODEqs):Eq#: 1"},
        {"DAE", "type=\"DAE\" method=\"RK6\"", xv + "<ODEqs><Eq fx=\"x' = v\"/><Eq fx=\"x' = -x\"/></ODEqs>",
         "State variable already used!"},
        {"DAE", "type=\"DAE\" method=\"RK4\"", xv + "<ODEqs><Eq fx=\"q' = v\"/><Eq fx=\"x' = -x\"/></ODEqs>",
         "(3,ODEqs):Undeclared state variable:q, found in ODE equation:q' = v\n(3,ODEqs):Eq#: 0"},
        // A DAE equation without a derivative.
        {"DAE", "type=\"DAE\" method=\"Euler\"",
         xv + "<ODEqs><Eq fx=\"x' = -x + (x &gt; 1)\"/></ODEqs><NLEqs><Eq fx=\"v = 1\"/></NLEqs>",
         "(3,ODEqs):Differentiation is not defined for operator '>'\n(3,ODEqs):Cannot create Jacobian entry for ODE "
         "equation: x' = -x + (x > 1)\n(3,ODEqs):Eq#: 0"},
        // Transfer functions.
        {"DAE", "", xv + "<TFs><Eq fx=\"x = v/(s+1)\"/></TFs><NLEqs><Eq fx=\"v = 1\"/></NLEqs>",
         "(3,TFs):Missing division sign '/' in left part of TF Equation! TF must be in form y/=f(s)\n(3,TFs):Eq#: 0"},
        {"DAE", "", xv + "<TFs><Eq/></TFs>", "(3,TFs):Missing fx in TF Equation!\n(3,TFs):Eq#: 0"},
        {"DAE", "", xv + "<TFs><Eq fx=\"x = v\"/></TFs>",
         "Missing division sign '/' in fx part of TF Equation! TF must be in form y/=f(s)"},
        {"DAE", "", xv + "<TFs><Eq fx=\"x/v = 2*sin(s)\"/></TFs>", "Badly formatted transfer function: 2*sin(s)"},
        {"DAE", "", xv + "<TFs><Eq fx=\"x/v\"/></TFs>",
         "Missing equaity sign '=' in fx part of TF Equation! TF must be in form y/=f(s)"},
        {"DAE", "", xv + "<TFs><Eq fx=\"x/v = 1/(s+\"/></TFs>", "Something wrong with TF expression: 1/(s+"},
        {"DAE", "", xv + "<TFs><Eq fx=\"q/v = 1/(s+1)\"/></TFs><NLEqs><Eq fx=\"v = 1\"/></NLEqs>",
         "TF output 'q' was not declared! It must be declared as a variable!"},
        {"DAE", "",
         xv + "<Params><Param name=\"k\"/></Params><TFs><Eq fx=\"k/v = 1/(s+1)\"/></TFs>" +
             "<NLEqs><Eq fx=\"v = 1\"/></NLEqs>",
         "TF output 'k' was declared as a parameter! It must be declared as a variable!"},
        {"DAE", "", xv + "<TFs><Eq fx=\"x/q = 1/(s+1)\"/></TFs><NLEqs><Eq fx=\"v = 1\"/></NLEqs>",
         "TF input 'q' was not declared! It must be declared as a variable!"},
        {"DAE", "", xv + "<TFs><Eq fx=\"x/v = 2*s\"/><Eq fx=\" x /q = 3*s\"/></TFs>",
         "(3,TFs):TF output 'x' is the output of another TF already!\n(3,TFs):Eq#: 1"},
        {"DAE", "", xv + "<TFs><Eq fx=\"x/v = 1/(s+1)\"/></TFs><ODEqs><Eq fx=\"x' = v\"/></ODEqs>",
         "TF output 'x' is the state variable of an ODE! It cannot be a TF output too!"},
    };
    expectRefused(std::begin(cases), std::end(cases));
}

// A declared name equal to one the DAE build generates is refused, never aliased.
TEST(XmlDocuments, GeneratedNamesAreNotAliased)
{
    // Each case declares a symbol whose name the DAE build also generates for its own symbols. The
    // first three cases report the generated name as already declared; the fourth reports a
    // duplicate parameter.
    const struct
    {
        const char* method;
        std::string body;
        const char* name;
        const char* entries;
    } cases[] = {
        {"RK4",
         "<Vars><Var name=\"x#k1\"/><Var name=\"x\"/><Var name=\"v\"/></Vars>"
         "<ODEqs><Eq fx=\"x' = -x\"/></ODEqs><NLEqs><Eq fx=\"v = 1\"/></NLEqs>",
         "x#k1", "(3,Vars):Generated symbol name x#k1 is already declared!"},
        {"Euler",
         "<Vars><Var name=\"x\"/></Vars><Params><Param name=\"x@_\"/></Params>"
         "<ODEqs><Eq fx=\"x' = -x\"/></ODEqs>",
         "x@_", "(2,Params):Generated symbol name x@_ is already declared!"},
        {"Euler",
         "<Vars><Var name=\"y\"/><Var name=\"u\"/><Var name=\"y'x1\"/></Vars>"
         "<TFs><Eq fx=\"y/u = 1/(s+1)\"/></TFs><NLEqs><Eq fx=\"u = 1\"/></NLEqs>",
         "y'x1", "(3,Vars):Generated symbol name y'x1 is already declared!"},
        {"Euler",
         "<Vars><Var name=\"y\"/><Var name=\"u\"/></Vars><Params><Param name=\"y#div\"/></Params>"
         "<TFs><Eq fx=\"y/u = (s^2+1)/(s+2)\"/></TFs><NLEqs><Eq fx=\"u = 1\"/></NLEqs>",
         "y#div", "(3,Params):Parameter declared twice: y#div\n(3,Params):Par#: 0"},
    };
    for (const auto& c : cases)
    {
        XmlBuild<double> b;
        EXPECT_FALSE(b.dae(doc(std::string("type=\"DAE\" method=\"") + c.method + "\"", c.body))) << c.name;
        EXPECT_EQ(b.errors(), c.entries) << c.name;
        // Counts the symbols carrying the case's name. More than one would mean that both the
        // declared and the generated symbol went in.
        int named = 0;
        for (td::UINT4 i = 0; i < b.solver.stores.symbols.getNumberOfNames(); ++i)
            named += std::string(b.solver.stores.symbols.nameAt(i)->c_str()) == c.name;
        EXPECT_LE(named, 1) << c.name;
    }
}

// A static NR document. Start values may read other symbols in any order: x = 2*3 = 6, y = x + 10
// = 16 and q = y - 6 = 10. k{a, b} expands to k.a and k.b, both 5, while {c} keeps its braces as a
// name. A trailing space after 2.5 is accepted, and a 32-character name is allowed.
TEST(XmlDocuments, DeclaredSymbolsAndStartValues)
{
    const std::string name32(32, 'n');
    XmlBuild<double> b;
    ASSERT_TRUE(b.nr(doc("type=\"NR\"",
                         "<Vars out=\"TRUE\"><Var name=\"" + name32 +
                             "\" val=\"2.5 \"/>"
                             "<Var name=\"x\" val=\"2*3\" out=\"true\"/><Var name=\"y\" val=\"x + 10\"/></Vars>"
                             "<Params><Param name=\"q\" val=\"y - 6\" out=\"true\"/><Param name=\"k{a, b}\" val=\"5\"/>"
                             "<Param name=\"dT\" val=\"0.25\"/><Param name=\"t\"/><Param name=\"{c}\"/></Params>"
                             "<NLEqs><Eq fx=\"x = 1\"/><Eq fx=\"y = 1\"/><Eq fx=\"" +
                             name32 + " = 1\"/></NLEqs>")))
        << b.errors();
    auto& st = b.solver.stores;
    // A group counts its members; deferred values follow what they read, whatever the order.
    EXPECT_EQ(st.nVars, 3u);
    // The parameters q, k.a, k.b, dT, t and {c}: six, counted after expansion.
    EXPECT_EQ(st.nParams, 6u);
    const std::pair<const char*, double> values[] = {{"x", 6}, {"y", 16}, {"q", 10}, {"k.a", 5}, {"k.b", 5}, {"t", 0}};
    for (const auto& [name, v] : values)
        EXPECT_EQ(b.value(name), v) << name;
    EXPECT_EQ(b.value(name32.c_str()), 2.5);
    EXPECT_GE(b.index("{c}"), 0);
    // In a static document dT is an ordinary parameter that gives the step.
    EXPECT_EQ(b.data.results.indexOfDeltaTParam, 3);
    EXPECT_EQ(b.data.results.stepValue, 0.25);
    // Only the exact words mark outputs, and parameters only in dynamic documents.
    EXPECT_EQ(st.symbolInfo[static_cast<td::UINT4>(b.index("x"))].kind, 2);
    EXPECT_EQ(st.symbolInfo[static_cast<td::UINT4>(b.index("y"))].kind, 0);
    EXPECT_EQ(st.symbolInfo[static_cast<td::UINT4>(b.index("q"))].kind, 0);
    // A repeat# symbol follows the last parameter.
    EXPECT_EQ(st.symbols.nameAt(st.nVars + st.nParams)->c_str(), std::string("repeat#"));
}

// Dynamic documents always get dT and t. Missing ones are appended after the declared parameters
// in that order, and a declared t keeps its place. Each case presets stepValue to 0.5. A dT="0.1"
// attribute on Params replaces it, while dT="-1" together with a declared dT of 2 leaves it at
// 0.5.
TEST(XmlDocuments, TimeParametersOfDynamicDocuments)
{
    const struct
    {
        std::string params;
        const char* names;
        td::INT4 dT, t;
        double step;
    } cases[] = {
        {"", "dT t", 0, 1, 0.5},
        {"<Params dT=\"0.1\"><Param name=\"k{a,b}\" out=\"true\"/></Params>", "k.a k.b dT t", 2, 3, 0.1},
        {"<Params><Param name=\"t\" val=\"1\"/><Param name=\"m\"/></Params>", "t m dT", 2, 0, 0.5},
        {"<Params dT=\"-1\"><Param name=\"dT\" val=\"2\"/></Params>", "dT t", 0, 1, 0.5},
    };
    for (const auto& c : cases)
    {
        XmlBuild<double> b;
        b.data.results.stepValue = 0.5;
        ASSERT_TRUE(b.ode(
            doc("type=\"ODE\"", "<Vars><Var name=\"x\"/></Vars>" + c.params + "<ODEqs><Eq fx=\"x' = -x\"/></ODEqs>")))
            << b.errors();
        auto& st = b.solver.stores;
        std::string names;
        // The parameters' names in store order, as a space-separated list.
        for (td::UINT4 i = st.nVars; i < st.nVars + st.nParams; ++i)
            names += std::string(names.empty() ? "" : " ") + st.symbols.nameAt(i)->c_str();
        EXPECT_EQ(names, c.names) << c.params;
        EXPECT_EQ(b.data.results.indexOfDeltaTParam, c.dT) << c.params;
        EXPECT_EQ(b.data.results.indexOfTParam, c.t) << c.params;
        EXPECT_EQ(b.data.results.stepValue, c.step) << c.params;
        // Only the k{a,b} case puts dT at 2 and t at 3. There the dynamic document marks the
        // parameter k.a as an output, with kind 2.
        if (c.dT == 2 && c.t == 3)
        {
            EXPECT_EQ(st.symbolInfo[st.nVars].kind, 2);
        }
    }
}

TEST(XmlDocuments, ComplexStartValues)
{
    const struct
    {
        const char* val;
        Cmplx value;
    } cases[] = {{"1+2i", {1, 2}},    {"2i", {0, 2}},  {"3", {3, 0}},    {"2i+1", {1, 2}},     {"4 -2i", {4, -2}},
                 {"1 - 2i", {1, -2}}, {"1+2", {3, 0}}, {"p*1i", {0, 7}}, {"q*1i - p", {-7, 5}}};
    // Start values take a+bi in either order and with spaces, or a plain expression. 1+2 gives 3,
    // p*1i with p = 7 gives 7i, and q*1i - p gives -7+5i.
    for (const auto& c : cases)
    {
        XmlBuild<Cmplx> b;
        ASSERT_TRUE(
            b.nr(doc("type=\"NR\" domain=\"cmplx\"",
                     std::string("<Vars><Var name=\"x\" val=\"") + c.val +
                         "\"/></Vars><Params><Param name=\"p\" val=\"7\"/><Param name=\"q\" val=\"5\"/></Params>"
                         "<NLEqs><Eq fx=\"x = 1\"/><Eq fx=\"x = 2\"/></NLEqs>")))
            << c.val << b.errors();
        EXPECT_EQ(b.value("x"), c.value) << c.val;
        // Partners are on unless conj says otherwise; each starts at the conjugate.
        EXPECT_EQ(b.value("#x"), std::conj(c.value)) << c.val;
        // Parameters have none.
        EXPECT_EQ(b.solver.stores.nParams, 2u);
        EXPECT_LT(b.index("#q"), 0);
        // Symbols in the order x, #x, p, q put repeat# at index 4.
        EXPECT_STREQ(b.solver.stores.symbols.nameAt(4)->c_str(), "repeat#");
    }
    Cmplx v;
    // With its last argument true, the parser takes one number only. A sum of reals, a sum of
    // imaginaries, trailing text and a bare i are all refused.
    for (const char* text : {"1+2", "1i+2i", "1+2i x", "i"})
        EXPECT_FALSE(sl::xmlnodes::parseComplexNumber(v, text, true)) << text;
    XmlBuild<Cmplx> off;
    // conj="no" turns partners off: one variable, no #x, and conjugatePartners recorded as 0.
    ASSERT_TRUE(off.nr(doc("type=\"NR\" domain=\"cmplx\"",
                           "<Vars conj=\"no\"><Var name=\"x\" val=\"1-1i\"/></Vars><NLEqs><Eq fx=\"x = 1\"/></NLEqs>")))
        << off.errors();
    EXPECT_EQ(off.solver.stores.nVars, 1u);
    EXPECT_LT(off.index("#x"), 0);
    EXPECT_EQ(off.solver.stores.settings.conjugatePartners, 0);
}

TEST(XmlDocuments, EquationsByTheirResiduals)
{
    // x = 2, y = 3 (a parameter), a = 1, b = 4.
    const struct
    {
        std::string eq;
        double residual;
    } cases[] = {
        {"<Eq fx=\"x*y = 6\"/>", 0},
        {"<Eq fx=\"x = 0\"/>", 2},
        {"<Eq fx=\"x = -2.5\"/>", 4.5},
        {"<Eq fx=\"x = 3\"/>", -1},
        {"<Eq fx=\"y = a+b\"/>", -2},
        {"<Eq fx=\"x =\"/>", 2},
        // A comment after the right side.
        {"<Eq fx=\"x = 3 // the set point\"/>", -1},
        {"<Eq fx=\"x = a + b // the sum\"/>", -3},
        {"<Eq fx=\"x*1e1\"/>", 20},
        {"<Eq cond=\"x &gt; 0\"><Then fx=\"x = 5\"><Eq fx=\"x = 7\"/></Then><Else fx=\"x = 6\"/></Eq>", -3},
        {"<Eq cond=\"x &gt; 9\"><Then fx=\"x = 5\"/><Else><Eq cond=\"y &lt; 0\"><Then fx=\"x\"/>"
         "<Else><Eq fx=\"x = y\"/></Else></Eq></Else></Eq>",
         -1},
    };
    // Each residual is the left side minus the right side at the start values; an empty right side
    // or a missing = counts as 0. For example, y = a+b gives 3 - 5 = -2. In the first condition, x
    // = 2 > 0, so the Then's fx x = 5 gives -3 and the Eq inside Then is not used. In the nested
    // one, 2 > 9 and 3 < 0 both fail, leaving x = y, which is 2 - 3 = -1.
    for (const auto& c : cases)
    {
        XmlBuild<double> b;
        ASSERT_TRUE(b.nr(doc("type=\"NR\"", "<Vars><Var name=\"x\" val=\"2\"/></Vars><Params><Param name=\"y\" "
                                            "val=\"3\"/><Param name=\"a\" val=\"1\"/><Param name=\"b\" val=\"4\"/>"
                                            "</Params><NLEqs>" +
                                                c.eq + "</NLEqs>")))
            << c.eq << b.errors();
        // residuals evaluates every equation with the factor 1 into one value per equation.
        const std::vector<double> r = b.residuals();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_DOUBLE_EQ(r[0], c.residual) << c.eq;
    }
}

TEST(XmlDocuments, ConditionalEquationFailures)
{
    // The first equation is valid, so the failing one is Eq#: 1.
    const std::string head = "<Vars><Var name=\"x\" val=\"2\"/></Vars><NLEqs><Eq fx=\"x = 1\"/>";
    // Three levels deep: the innermost entry, the top equation's and the location.
    const std::string deep = "<Eq cond=\"x &gt; 0\"><Then fx=\"x\"/><Else><Eq cond=\"x &gt; 1\"><Then fx=\"x\"/>"
                             "<Else><Eq cond=\"x &gt; 2\"><Then fx=\"x +* 2\"/><Else fx=\"x\"/></Eq></Else></Eq>"
                             "</Else></Eq>";
    // Missing branches or fx, bad syntax in the condition or a branch, an Eq with neither cond nor
    // fx, and a branch that cannot be differentiated (round) each leave their own entry.
    const struct
    {
        std::string eq;
        std::string entries;
    } cases[] = {
        {deep, "Syntax error in Then statement:x +* 2\n(3,NLEqs):Cannot parse if-then-else equation with condition: "
               "x > 0\n(3,NLEqs):Eq#: 1"},
        {"<Eq cond=\"x &gt; 0\"><Then fx=\"x\"/></Eq>", "Missing Else statement in conditional equation!"},
        {"<Eq cond=\"x &gt; 0\"><Else fx=\"x\"/></Eq>", "Missing Then statement in conditional equation!"},
        {"<Eq cond=\"x &gt;\"><Then fx=\"x\"/><Else fx=\"x\"/></Eq>", "Syntax error in conditition statement: x >"},
        {"<Eq cond=\"x &gt; 0\"><Then/><Else fx=\"x\"/></Eq>", "Missing Then Equation for condition!"},
        {"<Eq cond=\"x &gt; 0\"><Then fx=\"x\"/><Else/></Eq>", "Missing Else Equation for condition!"},
        {"<Eq cond=\"x &gt; 0\"><Then fx=\"x\"/><Else><Eq w=\"1\"/></Else></Eq>",
         "(3,NLEqs):Cannot parse if-then-else equation with condition: x > 0\n(3,NLEqs):Eq#: 1"},
        {"<Eq/>", "Equation is neither condition (missing cond) nor normal (missing fx)"},
        {"<Eq cond=\"x &gt; 0\"><Then fx=\"x = round(x, 1)\"/><Else fx=\"x = 1\"/></Eq>",
         "(3,NLEqs):Cannot create Jacobian entry for if-then-else equation with condition: x > 0 (@ET.CantDiff)\n"
         "(3,NLEqs):Eq#: 1"},
        {"<Eq fx=\"x + (1\"/>", "Syntax error in equation: x + (1"},
    };
    for (const auto& c : cases)
    {
        XmlBuild<double> b;
        // Skipping the count checks lets two equations stand for one variable, so only the
        // conditional equation can refuse.
        b.solver.stores.settings.skipCountChecks = 1;
        EXPECT_FALSE(b.nr(doc("type=\"NR\"", head + c.eq + "</NLEqs>"))) << c.eq;
        EXPECT_NE(b.errors().find(c.entries), std::string::npos) << c.eq << "\n" << b.errors();
        // The pool of branch trees is given back.
        EXPECT_LE(b.state.treePoolBlocks(), 1u) << c.eq;
    }
    // Deeper than 64 levels: an entry, not an exhausted stack.
    std::string nested = "<Eq fx=\"x\"/>";
    // Seventy nested conditions go past the 64-level limit, so the build must refuse with an entry
    // naming the condition.
    for (int i = 0; i < 70; ++i)
        nested = "<Eq cond=\"x &gt; 0\"><Then fx=\"x\"/><Else>" + nested + "</Else></Eq>";
    XmlBuild<double> b;
    EXPECT_FALSE(b.nr(doc("type=\"NR\"", "<Vars><Var name=\"x\"/></Vars><NLEqs>" + nested + "</NLEqs>")));
    EXPECT_NE(b.errors().find("Conditions nested deeper than 64 levels: x > 0"), std::string::npos) << b.errors();
}

TEST(XmlDocuments, CountsOfEachKind)
{
    const std::string xyz = "<Vars><Var name=\"x\"/><Var name=\"y\"/><Var name=\"z\"/></Vars>";
    XmlBuild<double> nr;
    // Three variables against two equations load only with the count checks skipped. There is one
    // residual per equation, not per variable.
    nr.solver.stores.settings.skipCountChecks = 1;
    ASSERT_TRUE(nr.nr(doc("type=\"NR\"", xyz + "<NLEqs><Eq fx=\"x = 1\"/><Eq fx=\"y = z\"/></NLEqs>"))) << nr.errors();
    EXPECT_EQ(nr.solver.stores.nVars, 3u);
    EXPECT_EQ(nr.residuals().size(), 2u);

    XmlBuild<double> wls;
    ASSERT_TRUE(wls.wls(doc("type=\"WLS\"", xyz + "<Params><Param name=\"p\" val=\"-4\"/></Params><MeasEqs>"
                                                  "<Eq fx=\"x = 1\" w=\"-2\"/><Eq fx=\"y = 1\" w=\"1e-3\"/>"
                                                  "<Eq fx=\"z = 1\" w=\"p\"/><Eq fx=\"x+y = 2\"/></MeasEqs>")))
        << wls.errors();
    // Four measurements and one weight each, in document order. w="-2" and w="1e-3" stay as
    // written, w="p" with p = -4 gives 4, and a missing w gives 1.
    EXPECT_EQ(wls.residuals().size(), 4u);
    ASSERT_EQ(wls.weights.size(), 4u);
    const double weights[] = {-2, 0.001, 4, 1};
    for (td::UINT4 i = 0; i < 4; ++i)
        EXPECT_EQ(wls.weights[i], weights[i]) << i;

    // DAE: 2 declared ODE states and an improper transfer function under RK6.
    XmlBuild<double> dae;
    ASSERT_TRUE(dae.dae(doc("type=\"DAE\" method=\"RK6\"",
                            "<Vars><Var name=\"x\"/><Var name=\"v\"/><Var name=\"y\"/><Var name=\"u\"/></Vars>"
                            "<ODEqs><Eq fx=\"x' = v\"/><Eq fx=\"v = int(-x)\"/></ODEqs>"
                            "<TFs><Eq fx=\"y/u = (s^2+1)/(s+2)\"/></TFs><NLEqs><Eq fx=\"u = x\"/></NLEqs>")))
        << dae.errors();
    auto& st = dae.solver.stores;
    // 4 declared + 2 x 3 stages + 2 transfer-function states x 4 + y#div.
    EXPECT_EQ(st.nVars, 4u + 6u + 8u + 1u);
    EXPECT_EQ(st.nParams, 2u + 4u);
    // After generation there is one equation per variable.
    EXPECT_EQ(st.equations.size(), st.nVars);
    EXPECT_EQ(dae.data.nDAEStates, 2u);
    // A state's stage symbols follow it directly: x is at 0 and x#k1 at 1, which
    // daeVarRecords[0].firstStage records.
    EXPECT_EQ(st.symbols.nameAt(1)->c_str(), std::string("x#k1"));
    EXPECT_EQ(st.symbols.nameAt(st.nVars - 1)->c_str(), std::string("y#div"));
    EXPECT_EQ(st.symbols.nameAt(st.nVars + st.nParams - 1)->c_str(), std::string("u'x1@_"));
    EXPECT_EQ(st.daeVarRecords[0].firstStage, 1);
}

// Four ways of writing the same ODE. With x = 2 and k = 3 each gives the residual -k*x = -6, and
// odeList maps the equation to variable 0.
TEST(XmlDocuments, ODEFormsAndMethodWords)
{
    // Both forms of one ODE give the same right side.
    for (const char* fx : {"x' = -k*x", "x = int(-k*x)", "x = k*int(-x)", "x = int(-x)/(1/k)"})
    {
        XmlBuild<double> b;
        ASSERT_TRUE(b.ode(doc("type=\"ODE\"", std::string("<Vars><Var name=\"x\" val=\"2\"/></Vars><Params>"
                                                          "<Param name=\"k\" val=\"3\"/></Params><ODEqs><Eq fx=\"") +
                                                  fx + "\"/></ODEqs>")))
            << fx << b.errors();
        const std::vector<double> r = b.residuals();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_DOUBLE_EQ(r[0], -6.0) << fx;
        EXPECT_EQ(b.odeList[0], 0) << fx;
    }
    // Method words map exactly and case-sensitively. Euler gives Euler, RK2 and Trapezoidal give
    // Trapezoidal, and RK4 and RK6 give GaussLegendre2 and GaussLegendre3. Other words, such as
    // rk4 or Gauss, give Trapezoidal.
    const struct
    {
        const char* word;
        sl::DAEMethod method;
    } words[] = {{"Euler", sl::DAEMethod::Euler},
                 {"RK2", sl::DAEMethod::Trapezoidal},
                 {"Trapezoidal", sl::DAEMethod::Trapezoidal},
                 {"RK4", sl::DAEMethod::GaussLegendre2},
                 {"RK6", sl::DAEMethod::GaussLegendre3},
                 {"rk4", sl::DAEMethod::Trapezoidal},
                 {"Gauss", sl::DAEMethod::Trapezoidal}};
    for (const auto& w : words)
    {
        XmlBuild<double> b;
        ASSERT_TRUE(b.dae(doc(std::string("type=\"DAE\" method=\"") + w.word + "\"",
                              "<Vars><Var name=\"x\"/></Vars><ODEqs><Eq fx=\"x' = -x\"/></ODEqs>")))
            << w.word << b.errors();
        EXPECT_EQ(b.data.results.IntegrationMethod, w.method) << w.word;
    }
    // Transfer-function texts: output, input (may be empty) and f(s).
    const struct
    {
        const char* fx;
        td::UINT4 nVars;
    } tfs[] = {{"y/u = 1/(s+1)", 3}, {"y/ u = 2*s", 3}};
    for (const auto& c : tfs)
    {
        XmlBuild<double> b;
        const bool ok = b.dae(doc("type=\"DAE\" method=\"Euler\"",
                                  std::string("<Vars><Var name=\"y\"/><Var name=\"u\"/></Vars><TFs><Eq fx=\"") + c.fx +
                                      "\"/></TFs><NLEqs><Eq fx=\"u = 1\"/></NLEqs>"));
        EXPECT_TRUE(ok) << c.fx << b.errors();
        EXPECT_EQ(b.solver.stores.nVars, c.nVars) << c.fx;
    }
    XmlBuild<double> noInput;
    // An empty input name is refused as an undeclared input, shown as '' in the entry.
    EXPECT_FALSE(
        noInput.dae(doc("type=\"DAE\"", "<Vars><Var name=\"y\"/></Vars><TFs><Eq fx=\"y/ = 1/(s+1)\"/></TFs>")));
    EXPECT_NE(noInput.errors().find("TF input '' was not declared!"), std::string::npos) << noInput.errors();
}

TEST(XmlDocuments, GeneratorsAndStatistics)
{
    // A WLS body with one variable and one measurement; each case puts its sections before it.
    const std::string wls = "<Vars><Var name=\"x\"/></Vars><MeasEqs><Eq fx=\"x = 1\"/></MeasEqs>";
    // A generator section holding one generator g with the given type and extra attributes.
    auto gen = [](const char* type, const std::string& attribs) {
        return std::string("<RndGens><RndGen name=\"g\" type=\"") + type + "\" " + attribs + "/></RndGens>";
    };
    const struct
    {
        std::string sections;
        const char* entry;
        // The numbers of generators and statistics; they are compared only when entry is null.
        td::UINT4 nGens, nStats;
    } cases[] = {
        {"<RndGens><RndGen name=\"g\" type=\"Gauss\" mean=\"1\" dev=\"0.5\"/>"
         "<RndGen name=\"u\" type=\"Uniform\" real=\"false\" min=\"1\" max=\"6\"/></RndGens>"
         "<Stats names=\"a, b,c\"/>",
         nullptr, 2, 3},
        {"<Stats name=\"\"/>", nullptr, 0, 1},
        {"<RndGens><RndGen name=\"g\" type=\"Gauss\" mean=\"1\" dev=\"0\"/></RndGens>",
         "(3,RndGens):Invalid dev value in Gauss RndGen entry with name=g!\n(3,RndGens):RndGen#: 0", 0, 0},
        {"<RndGens><RndGen name=\"g\" type=\"Gauss\" mean=\"1e\" dev=\"1\"/></RndGens>",
         "Invalid mean value in Gauss RndGen entry with name=g!", 0, 0},
        {"<RndGens><RndGen name=\"g\" type=\"Poisson\" lambda=\"2\"/><RndGen name=\"g\" type=\"Poisson\" "
         "lambda=\"2\"/></RndGens>",
         "RndGen entry with name=g defined twice. First position=0!", 0, 0},
        {"<RndGens><RndGen name=\"g\" type=\"Poisson\" lambda=\"1e19\"/></RndGens>",
         "Invalid lambda value in Poisson RndGen entry with name=g!", 0, 0},
        {"<RndGens><RndGen name=\"g\" type=\"Gauss\" dev=\"1\"/></RndGens>",
         "Missing mean value in Gauss RndGen entry with name=g!", 0, 0},
        {"<RndGens><RndGen name=\"g\" type=\"Cauchy\"/></RndGens>", "Unnown type=Cauchy in RndGen with name=g!", 0, 0},
        {"<RndGens><RndGen type=\"Gauss\" mean=\"1\" dev=\"1\"/></RndGens>",
         "(3,RndGens):Missing name in RndGen entry!\n(3,RndGens):RndGen#: 0", 0, 0},
        {"<RndGens><RndGen name=\"g\" mean=\"1\"/></RndGens>", "(3,RndGens):Missing type in RndGen entry!", 0, 0},
        // Each kind without a parameter it needs.
        {gen("Uniform", "max=\"1\""), "Missing min value in Uniform real RndGen entry with name=g!", 0, 0},
        {gen("Uniform", "min=\"1\""), "Missing max value in Uniform real RndGen entry with name=g!", 0, 0},
        {gen("Uniform", "real=\"false\" max=\"1\""), "Missing min value in Uniform int RndGen entry with name=g!", 0,
         0},
        {gen("Uniform", "real=\"false\" min=\"1\""), "Missing max value in Uniform int RndGen entry with name=g!", 0,
         0},
        {gen("LogGauss", "dev=\"1\""), "Missing mean value in LogGauss RndGen entry with name=g!", 0, 0},
        {gen("Gauss", "mean=\"1\""), "Missing dev value in Gauss RndGen entry with name=g!", 0, 0},
        {gen("LogGauss", "mean=\"1\""), "Missing dev value in Gauss LogGauss entry with name=g!", 0, 0},
        {gen("Bernoulli", ""), "Missing probTrue value in Bernoulli RndGen entry with name=g!", 0, 0},
        {gen("Poisson", ""), "Missing lambda value in Poisson RndGen entry with name=g!", 0, 0},
        {gen("Expo", ""), "Missing lambda value in Exponential RndGen entry with name=g!", 0, 0},
        {gen("Gamma", "beta=\"1\""), "Missing alpha value in Gamma RndGen entry with name=g!", 0, 0},
        {gen("Gamma", "alpha=\"1\""), "Missing beta value in Gamma RndGen entry with name=g!", 0, 0},
        {gen("ChiSqr", ""), "Missing k value in ChiSquared RndGen entry with name=g!", 0, 0},
        {gen("Student", ""), "Missing n value in Student RndGen entry with name=g!", 0, 0},
        {"<Stats names=\"a,a\"/>", "(3,Stats):Stats name a entered two times! Second time on pos 1!", 0, 0},
        {"<Stats/>", "(3,Stats):Stats needs attribute name or names!", 0, 0},
        // A statistics feed: a well-formed one, then a single '<'.
        {"<Stats name=\"avg\"/><PostProc><Eq fx=\"avg &lt;&lt; x &lt;&lt; 2*x\"/></PostProc>", nullptr, 0, 1},
        {"<Stats name=\"avg\"/><PostProc><Eq fx=\"avg &lt;&lt; x &lt; 2\"/></PostProc>",
         "(3,PostProc):Badly formatted stats assignement part 'x < 2'\n(3,PostProc):Canot parse stats assignment to "
         "stats object name=",
         0, 1},
        // A part that does not parse, and one whose expression cannot be made.
        {"<Stats name=\"avg\"/><PostProc><Eq fx=\"avg &lt;&lt; (x\"/></PostProc>",
         "(3,PostProc):Error in Stats assignment part: (x\n", 0, 1},
        {"<Stats name=\"avg\"/><PostProc><Eq fx=\"avg &lt;&lt; x +\"/></PostProc>",
         "(3,PostProc):Cannot make expression for stats assignment part: x + (@ET.OperatorWoOprnd at position 3)\n", 0,
         1},
    };
    // Stats names="a, b,c" gives three statistics whether or not spaces follow the commas, and
    // name="" still gives one. A feed with a single <, an unclosed bracket or a trailing operator
    // leaves its own entry.
    for (const auto& c : cases)
    {
        XmlBuild<double> b;
        const bool ok = b.wls(doc("type=\"WLS\"", c.sections + wls));
        EXPECT_EQ(ok, c.entry == nullptr) << c.sections << b.errors();
        if (c.entry)
        {
            EXPECT_NE(b.errors().find(c.entry), std::string::npos) << c.sections << "\n" << b.errors();
            // Refused documents skip the count checks.
            continue;
        }
        EXPECT_EQ(b.solver.stores.generators.size(), c.nGens) << c.sections;
        EXPECT_EQ(b.solver.stores.statistics.size(), c.nStats) << c.sections;
    }
    // The dT of Params and eps read whole as numbers.
    XmlBuild<double> dT;
    // dT="0.1s" is refused because the attribute must read whole as a number; only an entry naming
    // dT is checked.
    EXPECT_FALSE(dT.ode(doc("type=\"ODE\"", "<Vars><Var name=\"x\"/></Vars><Params dT=\"0.1s\"/>"
                                            "<ODEqs><Eq fx=\"x' = 1\"/></ODEqs>")));
    EXPECT_NE(dT.errors().find("dT"), std::string::npos) << dT.errors();
}

// A child document sees its parent's parameters first: its own time-step parameter and
// groups are counted after them.
TEST(XmlDocuments, ChildParametersAfterTheParents)
{
    XmlBuild<double> parent;
    // A parent with x and the parameters a = 3 and c.
    ASSERT_TRUE(parent.nr(doc("type=\"NR\"", "<Vars><Var name=\"x\"/></Vars><Params><Param name=\"a\" val=\"3\"/>"
                                             "<Param name=\"c\"/></Params><NLEqs><Eq fx=\"x = a\"/></NLEqs>")))
        << parent.errors();
    XmlBuild<double> b;
    // With the parent set, the child's parameter list begins with the parent's a and c, followed
    // by k.p, k.q and dT: five in all.
    b.solver.pParent = &parent.solver;
    ASSERT_TRUE(b.nr(doc("type=\"NR\"", "<Vars><Var name=\"u\" val=\"a*2\"/></Vars><Params><Param name=\"k{p,q}\"/>"
                                        "<Param name=\"dT\" val=\"0.5\"/></Params><NLEqs><Eq fx=\"u = a\"/></NLEqs>"
                                        "<PostProc><Eq fx=\"base.c = u\"/></PostProc>")))
        << b.errors();
    EXPECT_EQ(b.solver.stores.nParams, 5u);
    // dT is parameter 4, counting a 0, c 1, k.p 2 and k.q 3. The symbol index of k.q is also 4,
    // because u comes first among the symbols.
    EXPECT_EQ(b.data.results.indexOfDeltaTParam, 4);
    EXPECT_EQ(b.data.results.stepValue, 0.5);
    EXPECT_EQ(b.value("a"), 3.0);
    // u's start value reads the parent's a: 3*2 = 6.
    EXPECT_EQ(b.value("u"), 6.0);
    EXPECT_EQ(b.index("k.q"), 4);
    const auto& post = b.solver.stores.sections[sl::SolverStores<double>::PostProc];
    ASSERT_EQ(post.size(), 1u);
    // base.c targets the parent's c, which is symbol 2 there, after x and a.
    EXPECT_EQ(post[0]->getTargetKind(), 2);
    EXPECT_EQ(post[0]->getTargetIndex(), 2);
}

// Failed conditional equations give their trees back: repeating one never grows the pool.
TEST(XmlDocuments, FailedConditionsRewindTheTreePool)
{
    XmlBuild<double> b;
    // The loaded build supplies the symbols that loadEquation reads.
    ASSERT_TRUE(b.nr(doc("type=\"NR\"", "<Vars><Var name=\"x\"/></Vars><NLEqs><Eq fx=\"x = 1\"/></NLEqs>")));
    SAXParser parser;
    // An Eq element parsed on its own, three conditions deep, whose innermost Else does not parse.
    ASSERT_TRUE(parser.parseMemory("<?xml version=\"1.0\"?><Eq cond=\"x &gt; 0\"><Then fx=\"x\"/><Else><Eq "
                                   "cond=\"x &gt; 1\"><Then fx=\"x\"/><Else><Eq cond=\"x &gt; 2\"><Then fx=\"x\"/>"
                                   "<Else fx=\"x +* 2\"/></Eq></Else></Eq></Else></Eq>",
                                   nullptr, true));
    const xml::Node eq = parser.getDocument().getFirstChild();
    td::UINT4 nonZeros = 0;
    // Forty failing loads of the same equation. If each kept its trees, the pool would grow past
    // one block.
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(b.pass<sl::XmlEquationReader>().loadEquation(eq, 1, nonZeros, 'F'));
    EXPECT_EQ(b.state.treePoolBlocks(), 1u);
    EXPECT_NE(
        b.errors().find("Syntax error in Else statement:x +* 2\n(1,Other):Cannot parse if-then-else equation with "
                        "condition: x > 0"),
        std::string::npos)
        << b.errors();
}
} // namespace
