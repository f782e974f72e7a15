// Where each kind of refusal and warning of a model text stands, as a host of the model library
// sees it: the first message's key, its line counted from the text's first line and the column
// of the token it names, both counted in the test's own text; the messages after it stand at
// lines of the text too.
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RecordingLog.h"
#include "support/TextPlaces.h"
#include <sc/MessageKeys.h>
#include <sc/ModelFactories.h>

namespace
{
using Cmplx = std::complex<double>;
using test::placeOf;
using test::RecordingLog;
using Place = test::TokenPlace;
namespace msg = sc::msg;

enum class Kind
{
    NLE,
    WLS,
    ODE,
    DAE
};

template <typename T> bool load(Kind kind, const std::string& text, RecordingLog& log)
{
    sc::IStatic::Problem problem = kind == Kind::WLS ? sc::IStatic::WLS : sc::IStatic::NLE;
    bool loaded = false;
    if (kind == Kind::ODE || kind == Kind::DAE)
    {
        auto* p = sc::createRealDynamicModel(kind == Kind::ODE ? sc::IDynamic::ODE : sc::IDynamic::DAE, &log, 50);
        loaded = p->initFromString(td::String(text));
        p->release();
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        auto* p = sc::createRealStaticModel(problem, &log, 50);
        loaded = p->initFromString(td::String(text));
        p->release();
    }
    else
    {
        auto* p = sc::createCmplxStaticModel(problem, &log, 50);
        loaded = p->initFromString(td::String(text));
        p->release();
    }
    return loaded;
}

// One text with its first message: the key (the start of the message's text), the line that
// holds it and the token on that line it stands at.
struct Case
{
    const char* what;
    Kind kind;
    std::string text;
    std::string key;
    std::string line;
    std::string token;
    sc::ILog::Type type = sc::ILog::Error;
    int nth = 1;
};

std::string lineOf(const std::string& text, unsigned n)
{
    std::size_t start = 0;
    for (unsigned i = 1; i < n && start != std::string::npos; ++i)
        start = text.find('\n', start) + 1;
    return start == std::string::npos ? std::string() : text.substr(start, text.find('\n', start) - start);
}

template <typename T> void expectFirstMessage(const Case& c)
{
    SCOPED_TRACE(std::string(c.what) + "\n" + c.text);
    RecordingLog log;
    const bool loaded = load<T>(c.kind, c.text, log);
    EXPECT_EQ(loaded, c.type != sc::ILog::Error);
    const RecordingLog::Message* pFirst = nullptr;
    unsigned nLines = 1;
    for (char ch : c.text)
        nLines += ch == '\n';
    for (const RecordingLog::Message& m : log.messages)
    {
        if (m.type == sc::ILog::Info)
            continue;
        pFirst = pFirst ? pFirst : &m;
        EXPECT_GE(m.line, 1u) << m.text;
        EXPECT_LE(m.line, nLines) << m.text;
        EXPECT_GE(m.col, 1u) << m.text;
        EXPECT_LE(m.col, lineOf(c.text, m.line).size() + 1) << m.text;
    }
    ASSERT_NE(pFirst, nullptr);
    const Place at = placeOf(c.text, c.line, c.token, c.nth);
    EXPECT_EQ(pFirst->text.substr(0, c.key.size()), c.key);
    EXPECT_EQ(pFirst->line, at.line) << pFirst->text;
    EXPECT_EQ(pFirst->col, at.col) << pFirst->text;
    EXPECT_EQ(pFirst->type, c.type) << pFirst->text;
}

const std::string cHeader = "Header:\nmaxIter = 50\ndTime = 0.1\nend\n";

std::string nl(const std::string& body) { return cHeader + "Model [type = NL]:\n" + body + "end\n"; }
std::string wls(const std::string& body) { return cHeader + "Model [type = WLS]:\n" + body + "end\n"; }
std::string ode(const std::string& body) { return cHeader + "Model [type = ODE]:\n" + body + "end\n"; }
std::string dae(const std::string& body) { return cHeader + "Model [type = DAE, method = Trapez]:\n" + body + "end\n"; }

// Counts at their group's line with the counts; a statement that makes a count wrong first,
// at its place.
const std::vector<Case>& countCases()
{
    static const std::vector<Case> cases = {
        {"NR equations too few", Kind::NLE, nl("Vars:\nx = 1; y = 1\nNLEs:\nx = 1\n"),
         "@CS.#Vars!=#Eqs: 2 variables, 1 equation", "NLEs:", "NLEs"},
        {"NR equations, one split", Kind::NLE, nl("Vars:\nx = 1; y = 1\nNLEs:\nx + y =\n3\nx - y = 1\n"),
         msg::scEqEndsWithEq, "x + y =", "="},
        {"NR without equations, at the model line", Kind::NLE, nl("Vars:\nx = 1\n"), "@CS.#Vars!=#Eqs",
         "Model [type = NL]:", "Model"},
        {"WLS too few", Kind::WLS, wls("Vars:\nx = 1; y = 1; z = 1\nWLSEs:\nx = 1\nECs:\ny = 2\n"),
         "@SC.WLSNotEnoughEQs: 3 variables, 2 equations", "WLSEs:", "WLSEs"},
        {"WLS without measurements", Kind::WLS, wls("Vars:\nx = 1\nECs:\nx = 2\n"), msg::scWLSNoWLSEs,
         "Model [type = WLS]:", "Model"},
        // Constraints that must hold exactly, more of them than variables: never solvable.
        {"WLS constraints beyond the variables", Kind::WLS,
         wls("Vars:\nx = 1; y = 1\nWLSEs:\nx = 1\ny = 2\nx + y = 3\nECs:\nx = 1\ny = 2\nx - y = 0\n"),
         "@SC.WLSTooManyECs: 2 variables, 3 equality constraints", "ECs:", "ECs"},
        {"WLS constraints beyond the variables, the group indented", Kind::WLS,
         wls("Vars:\nx = 1\nWLSEs:\nx = 1\n  ECs:\nx = 1\nx = 2\n"),
         "@SC.WLSTooManyECs: 1 variable, 2 equality constraints", "  ECs:", "ECs"},
        {"ODEs too few", Kind::ODE, ode("Vars:\nx = 1; v = 0\nODEs:\nx' = v\n"),
         "@SC.#Vars!=#ODEs: 2 variables, 1 equation", "ODEs:", "ODEs"},
        {"ODE of a parameter", Kind::ODE, ode("Vars:\nx = 1; v = 0\nParams:\nk = 2\nODEs:\nx' = v\n  k' = x\n"),
         msg::scODEExpectedVariable, "  k' = x", "k"},
        {"a state given twice", Kind::ODE, ode("Vars:\nx = 1; v = 0\nODEs:\nx' = v\n x' = -x\n"), msg::scDAEEqError,
         " x' = -x", "x"},
        {"ODE model without ODEs", Kind::ODE, ode("Vars:\nx = 1\n"), msg::scNoODEEqs, "Model [type = ODE]:", "Model"},
        {"DAE equations too few", Kind::DAE, dae("Vars:\nx = 0; u = 0; z = 0\nODEs:\nx' = -x + u\nNLEs:\nu = 1\n"),
         "@SC.Vars!=#Eqs: 3 variables, 2 equations", "NLEs:", "NLEs"},
        {"DAE state twice", Kind::DAE, dae("Vars:\nx = 0; u = 0\nODEs:\nx' = -x + u\n x' = u\nNLEs:\nu = 1\n"),
         msg::scODENotOK, " x' = u", "x"},
        {"DAE with two ODEs joined", Kind::DAE,
         dae("Vars:\nx = 0; v = 0; u = 0\nODEs:\nx' = v v' = -x\nNLEs:\nu = 1\n"), msg::scDoubleEq, "x\' = v v\' = -x",
         "=", sc::ILog::Error, 2},
        {"DAE without ODEs or transfer functions", Kind::DAE, dae("Vars:\nx = 0\nNLEs:\nx = 1\n"), msg::scNoDAEorTFEqs,
         "Model [type = DAE, method = Trapez]:", "Model"},
    };
    return cases;
}

// Blocks and branches, groups out of place, group lines and declarations broken.
const std::vector<Case>& structureCases()
{
    static const std::vector<Case> cases = {
        {"an if whose end is missing, before a group", Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 1\nPreProc:\n  if x > 0\n    p = 1\nNLEs:\nx = p\n"), msg::mlBlockWithoutEnd,
         "  if x > 0", "if"},
        {"a switch whose end is missing, at the text's end", Kind::NLE,
         cHeader + "Model [type = NL]:\nVars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\nswitch\ncase x > 0\n"
                   "p = 1\ndefault\np = 2\n",
         msg::mlBlockWithoutEnd, "switch", "switch"},
        {"else if is no chain", Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\nif x > 1\n p = 2\nelse if x > 0\n p = 3\nend\n"),
         msg::mlBlockWordNotFirst, "else if x > 0", "if"},
        {"a stray else", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = 1\n  else\n"), msg::mlBranchWithoutBlock, "  else",
         "else"},
        {"a stray case", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\ncase x > 0\nx = 1\n"), msg::mlBranchWithoutBlock,
         "case x > 0", "case"},
        {"a stray default", Kind::NLE, nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\np = 2; default\n"),
         msg::mlBranchWithoutBlock, "p = 2; default", "default"},
        {"an else with a statement", Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\nif x > 1\n p = 2\nelse p = 3\n p = 4\nend\n"),
         msg::mlExprAfterElse, "else p = 3", "p"},
        {"a sub-model after the equations", Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nx = 2\n SubModel [type = NL]:\nVars:\nu = 0\nNLEs:\nu = 1\nend\n"),
         msg::mlSubModelAfterEquations, " SubModel [type = NL]:", "SubModel"},
        {"a group before the model line", Kind::NLE, cHeader + "Vars:\nx = 1\nModel [type = NL]:\nNLEs:\nx = 2\nend\n",
         msg::mlGroupBeforeModel, "Vars:", "Vars"},
        {"a declaration without its name", Kind::NLE, nl("Vars:\nx = 1\n  = 2\nNLEs:\nx = 1\n"),
         msg::mlDeclarationWithoutName, "  = 2", "="},
        {"a group line without its name", Kind::NLE, nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = p\n :\np = 2\n"),
         msg::mlGroupNameMissing, " :", ":"},
        {"a group line joined to the line before", Kind::NLE, nl("Vars:\nx = 1\nParams:\np = 1 NLEs:\nx = p\n"),
         msg::mlGroupNotFirst, "p = 1 NLEs:", "NLEs"},
        {"a header without its end", Kind::NLE,
         "Header:\nmaxIter = 50\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n", msg::mlHeaderWithoutEnd,
         "Header:", "Header"},
    };
    return cases;
}

// Refusals of a statement's tokens: at the token, naming only what the text holds.
const std::vector<Case>& tokenCases()
{
    static const std::vector<Case> cases = {
        {"not before a function call", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = 1 + not sin(x)\n"),
         msg::etOperatorWoOprnd, "x = 1 + not sin(x)", "not"},
        {"an equation sign after an opening bracket", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nsin( = x\n"),
         msg::etOperatorWoOprnd, "sin( = x", "="},
        {"an equation sign with nothing before it", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\n  = x\n"),
         msg::etOperatorWoOprnd, "  = x", "="},
        {"an operator right after the equation sign", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = * 2\n"),
         "@ET.OperAfterOper: *, =", "x = * 2", "*"},
        {"a power of s to a parameter", Kind::DAE,
         dae("Vars:\ny = 0; u = 0\nParams:\np = 2\nTFs:\ny / u = 1/(s^p + 1)\nNLEs:\nu = 1\n"), msg::etTFBadFormat,
         "y / u = 1/(s^p + 1)", "^"},
        {"a power of a sum of s", Kind::DAE, dae("Vars:\ny = 0; u = 0\nTFs:\ny / u = 1/(s + 1)^2\nNLEs:\nu = 1\n"),
         msg::etTFDenomBadFormat, "y / u = 1/(s + 1)^2", "^"},
        {"a function of s", Kind::DAE, dae("Vars:\ny = 0; u = 0\nTFs:\ny / u = 2*sin(s)\nNLEs:\nu = 1\n"),
         msg::etTFNomBadFormat, "y / u = 2*sin(s)", "sin"},
        {"a transfer function too short", Kind::DAE, dae("Vars:\ny = 0; u = 0\nTFs:\ny / u = s\nNLEs:\nu = 1\n"),
         msg::scTFsWrongFormat, "y / u = s", "s"},
        // The Laplace variable belongs to transfer functions; anywhere else it is refused at it.
        {"s in a start value", Kind::NLE, nl("Vars:\nx = s\nNLEs:\nx = 1\n"), msg::etUnexpTokenID, "x = s", "s"},
        {"s in a parameter's value", Kind::NLE, nl("Vars:\nx = 1\nParams:\np = 1\nq = 2 * p + s\nNLEs:\nx = p\n"),
         msg::etUnexpTokenID, "q = 2 * p + s", "s"},
        {"s in an ODE's right side", Kind::ODE, ode("Vars:\nx = 1\nODEs:\nx' = -x + s\n"), msg::etUnexpTokenID,
         "x' = -x + s", "s"},
        {"s in a DAE model's ODE", Kind::DAE, dae("Vars:\nx = 1\nODEs:\n  x' = -x + s\n"), msg::etUnexpTokenID,
         "  x' = -x + s", "s"},
        {"s in PreProc", Kind::NLE, nl("Vars:\nx = 1\nParams:\nq = 1\nNLEs:\nx = q\nPreProc:\nq = s\n"),
         msg::etUnexpTokenID, "q = s", "s"},
        {"s in an equation", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = s\n"), msg::etUnexpTokenID, "x = s", "s"},
        {"s in a product, whose derivative reads it", Kind::WLS, wls("Vars:\nx = 1\nWLSEs:\nx = 1\n x*s = 2\n"),
         msg::etUnexpTokenID, " x*s = 2", "s"},
        // A string stands at its opening quote.
        {"a tolerance in quotes", Kind::NLE,
         cHeader + "Model [type = NL, eps = \"1e-3\"]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n", msg::mlWrongEpsType,
         "Model [type = NL, eps = \"1e-3\"]:", "\"1e-3\""},
        {"a type in quotes", Kind::NLE, cHeader + "Model [type = \"NL\"]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         msg::mlMissModelTypeEn, "Model [type = \"NL\"]:", "\"NL\""},
        {"a string in an equation", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = \"one\"\n"), msg::scUnexpectedToken,
         "x = \"one\"", "\""},
        {"a string left open", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = \"one\n"), msg::mlUnexpectedToken, "x = \"one",
         "\""},
        {"a header setting in quotes", Kind::NLE,
         "Header:\nmaxIter = \"50\"\nend\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         msg::mlHeaderWrongParamType, "maxIter = \"50\"", "\""},
    };
    return cases;
}

// What the model library and the solvers add after a refusal, and the header's warnings:
// each at its place.
const std::vector<Case>& libraryCases()
{
    static const std::vector<Case> cases = {
        // The model line's maxIter acts then where it is 1 or more (0 is the solver's default),
        // and the warning says which.
        {"maxIter below 2", Kind::NLE,
         "Header:\nmaxIter = 1\nend\nModel [type = NL, maxIter = 0]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         "Too small value for maxIter! Using default value for maxIter!", "maxIter = 1", "1", sc::ILog::Warning},
        {"maxIter below 2 beside the model line's", Kind::WLS,
         "Header:\n maxIter = 0\nend\nModel [type = WLS, maxIter = 5]:\nVars:\nx = 1\nWLSEs:\nx = 1\nend\n",
         "Too small value for maxIter! Using the model line's maxIter!", " maxIter = 0", "0", sc::ILog::Warning},
        {"dTime not above 0", Kind::NLE,
         "Header:\n  dTime = 0\nend\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         "Too small value for dTime!", "  dTime = 0", "0", sc::ILog::Warning},
        // A dynamic model's says what it steps with: the ODE solver's own step; the DAE
        // solver has none, and its reset refuses until the host sets one.
        {"dTime not above 0 in an ODE model", Kind::ODE,
         "Header:\ndTime = -1\nend\nModel [type = ODE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n",
         "Too small value for dTime! Using the time step 0.0001!", "dTime = -1", "-", sc::ILog::Warning},
        {"dTime not above 0 in a DAE model", Kind::DAE,
         "Header:\n dTime = 0\nend\nModel [type = DAE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n",
         "Too small value for dTime! The model has no time step: reset refuses until setStepSize gives one!",
         " dTime = 0", "0", sc::ILog::Warning},
        // An ODE model in the DAE factory is stepped by the DAE method: at the type, naming it.
        {"an ODE model stepped by the DAE method", Kind::DAE, ode("Vars:\nx = 1\nODEs:\nx' = -x\n"),
         std::string(msg::scODEModelByDAEMethod) + ": Trapez", "Model [type = ODE]:", "ODE", sc::ILog::Warning},
        {"an ODE model stepped by the DAE method it names", Kind::DAE,
         cHeader + "Model [method = RK4, type =  ODE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n",
         std::string(msg::scODEModelByDAEMethod) + ": RK4", "Model [method = RK4, type =  ODE]:", "ODE",
         sc::ILog::Warning},
        // A DAE model in the ODE factory is stepped by the ODE solver's method: at the type too.
        {"a DAE model stepped by the ODE method", Kind::ODE,
         cHeader + "Model [method = Euler,  type = DAE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n",
         "@SC.DAEModelByODEMethod: Heun", "Model [method = Euler,  type = DAE]:", "DAE", sc::ILog::Warning},
        {"an integer setting cut", Kind::NLE,
         "Header:\nmaxIter = 2.9\nend\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         std::string(msg::mlHeaderRealCut) + " (maxIter)", "maxIter = 2.9", "2.9", sc::ILog::Warning},
        {"a weight of no symbol", Kind::WLS, wls("Vars:\nx = 1\nWLSEs:\nx = 1 [w = q]\n"), msg::scWeightNotASymbol,
         "x = 1 [w = q]", "q", sc::ILog::Warning},
        {"a negative weight", Kind::WLS, wls("Vars:\nx = 1\nWLSEs:\nx = 1 [w = -2]\n"), msg::scNegativeWeight,
         "x = 1 [w = -2]", "-", sc::ILog::Warning},
        {"a model line without a type", Kind::NLE,
         cHeader + "Model [eps = 1e-6, name = \"m\"]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n", "MS.UndefindeModelType",
         "Model [eps = 1e-6, name = \"m\"]:", "Model"},
        {"a sub-model of a kind that cannot be made", Kind::NLE,
         nl("Vars:\nx = 1\nSubModel [type = ODE, eps = 1e-6]:\nVars:\nu = 0\nODEs:\nu' = 1\nend\nNLEs:\nx = 1\n"),
         msg::scCannotCreateSolver, "SubModel [type = ODE, eps = 1e-6]:", "ODE"},
        {"a section that fails", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = 1\nPostProc:\nx = 2 +\n"),
         msg::etOperatorWoOprnd, "x = 2 +", "+"},
        // A header setting given again: the later value is used, with a word at its name.
        {"a header setting given again", Kind::NLE,
         std::string("Header:\nmaxIter = 50\ndTime = 0.1\n  maxIter = 2\nend\n") +
             "Model [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         std::string(msg::mlHeaderParamTwice) + " (maxIter)", "  maxIter = 2", "maxIter", sc::ILog::Warning},
        {"a header setting given again on its line", Kind::NLE,
         "Header:\ndTime = 0.1 maxIter = 50 dTime = 0.2\nend\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         std::string(msg::mlHeaderParamTwice) + " (dTime)", "dTime = 0.1 maxIter = 50 dTime = 0.2", "dTime",
         sc::ILog::Warning, 2},
        // A model-line attribute given again: the later value is used, with a word at its name.
        {"a model line's method given again", Kind::DAE,
         cHeader + "Model [type = DAE, method = Euler, method = RK4]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n",
         std::string(msg::mlAttribTwice) + " (method)", "Model [type = DAE, method = Euler, method = RK4]:", "method",
         sc::ILog::Warning, 2},
        {"a model line's type given again", Kind::NLE,
         cHeader + "Model [type = WLS,  eps = 1e-6, type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         std::string(msg::mlAttribTwice) + " (type)", "Model [type = WLS,  eps = 1e-6, type = NL]:", "type",
         sc::ILog::Warning, 2},
        // So is a measurement's weight.
        {"a measurement's weight given again", Kind::WLS, wls("Vars:\nx = 1\nWLSEs:\nx = 3 [w = 2, w = 3]\n"),
         "@ML.AttribTwice (w)", "x = 3 [w = 2, w = 3]", "w", sc::ILog::Warning, 2},
        {"a sub-model line's setting given again", Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 2\n  SubModel [eps = 1e-6, type = NL, eps = 1e-8]:\nVars:\nu = 0\nNLEs:\n"
            "u = @main.p\nend\nNLEs:\nx = 1\n"),
         std::string(msg::mlAttribTwice) + " (eps)", "  SubModel [eps = 1e-6, type = NL, eps = 1e-8]:", "eps",
         sc::ILog::Warning, 2},
        // copyPars beyond the main model's parameters copies them all, with a word at the value.
        {"copyPars beyond the parameters", Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 2; k = 3\nSubModel [type = NL, copyPars = 3]:\nVars:\nu = 0\nNLEs:\nu = p\n"
            "end\nNLEs:\nx = 1\n"),
         std::string(msg::mlCopyParsBeyondParams) + " (2 parameters)", "SubModel [type = NL, copyPars = 3]:", "3",
         sc::ILog::Warning},
    };
    return cases;
}

// Texts once taken without a word, and messages that name the mistake: the first message at
// its place, and how many the load gives in all (the header's own one after a header's).
struct HelpCase
{
    Case c;
    std::size_t nMessages;
};

const std::vector<HelpCase>& helpCases()
{
    const std::string subWls = "Vars:\nx = 1\nParams:\nq = 0\nSubModel [type = WLS]:\nVars:\na = 0; b = 0\nWLSEs:\n"
                               "a = 1\nb = 2\nECs:\nb - a = 1 [w = 5]\nPostProc:\n@main.q = b\nend\nNLEs:\nx = q\n";
    const std::string header = "Header:\ndTime = 1/50\nend\n";
    static const std::vector<HelpCase> cases = {
        {{"copyPars -1", Kind::NLE,
          nl("Vars:\nx = 1\nParams:\np = 2\nSubModel [type = NL, copyPars = -1]:\nVars:\nu = 0\nNLEs:\nu = p\n"
             "end\nNLEs:\nx = 1\n"),
          "@ML.CopyParsNotCount (1 parameter)", "SubModel [type = NL, copyPars = -1]:", "-1", sc::ILog::Warning},
         1},
        {{"a weight on a constraint", Kind::WLS,
          wls("Vars:\na = 0; b = 0\nWLSEs:\na = 1\nb = 2\nECs:\nb - a = 1 [w = 5]\n"), "@SC.WeightOnConstraint",
          "b - a = 1 [w = 5]", "5", sc::ILog::Warning},
         1},
        {{"a weight on a sub-model's constraint", Kind::NLE, nl(subWls), msg::scWeightOnConstraint, "b - a = 1 [w = 5]",
          "5", sc::ILog::Warning},
         1},
        // A weight where nothing reads one: in an NL model's equations, a DAE model's ODEs,
        // transfer functions and equations, each in the order of the text.
        {{"a weight in an NL model's equation", Kind::NLE, nl("Vars:\nx = 1\nNLEs:\nx = 2 [w = 5]\n"),
          "@SC.WeightOutsideWLSEs", "x = 2 [w = 5]", "5", sc::ILog::Warning},
         1},
        {{"weights in a DAE model", Kind::DAE,
          dae("Vars:\nx = 1; y = 0; u = 0\nODEs:\nx' = -x [w = -1]\nTFs:\ny / u = 1/(s + 1) [w = 2]\nNLEs:\n"
              "u = x [ w = u]\n"),
          msg::scWeightOutsideWLSEs, "x' = -x [w = -1]", "-1", sc::ILog::Warning},
         3},
        {{"a case without its arrow", Kind::NLE,
          nl("Vars:\nx = 1\nParams:\nb = 2\nNLEs:\nswitch\ncase b > 1 x = 1\ndefault -> x = 2\nend\n"),
          "@ML.CaseWithoutArrow", "case b > 1 x = 1", "x"},
         1},
        {{"a DAE model's case without its arrow", Kind::DAE,
          dae("Vars:\nx = 1; u = 0\nODEs:\nx' = -x + u\nNLEs:\nswitch\ncase x > 1 u = 1\ndefault -> u = 0\nend\n"),
          msg::mlCaseWithoutArrow, "case x > 1 u = 1", "u"},
         1},
        {{"a header value as an expression", Kind::NLE,
          header + "Model [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n", "@ML.HeaderValueIsExpression (dTime)",
          "dTime = 1/50", "1"},
         2},
        {{"an ODE model's header value as an expression", Kind::ODE,
          header + "Model [type = ODE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n",
          std::string(msg::mlHeaderValueIsExpression) + " (dTime)", "dTime = 1/50", "1"},
         2},
        {{"a byte-order mark after a name", Kind::NLE, nl("Vars:\ny\xEF\xBB\xBF = 2\nNLEs:\ny = 3\n"),
          "@ML.CharacterNotAllowed (U+FEFF byte-order mark)", "y\xEF\xBB\xBF = 2", "\xEF\xBB\xBF"},
         1},
        {{"a zero-width space in a DAE model's equation", Kind::DAE,
          dae("Vars:\nx = 1; u = 0\nODEs:\nx' = -x + u\xE2\x80\x8B\nNLEs:\nu = 1\n"),
          std::string(msg::mlCharacterNotAllowed) + " (U+200B zero-width space)", "x' = -x + u\xE2\x80\x8B",
          "\xE2\x80\x8B"},
         1},
        {{"a number that begins with its point", Kind::WLS, wls("Vars:\nx = 1\nWLSEs:\nx = .5E0\nx = 0.75\n"),
          "@ML.NumberStartsWithPoint (0.5E0)", "x = .5E0", "."},
         1},
        {{"a transfer function's coefficient that begins with its point", Kind::DAE,
          dae("Vars:\ny = 0; u = 0\nTFs:\ny / u = 1/(.5*s + 1)\nNLEs:\nu = 1\n"),
          std::string(msg::mlNumberStartsWithPoint) + " (0.5)", "y / u = 1/(.5*s + 1)", "."},
         1},
        {{"an ODE model's step that begins with its point", Kind::ODE,
          "Header:\ndTime = .01\nend\nModel [type = ODE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n",
          std::string(msg::mlNumberStartsWithPoint) + " (0.01)", "dTime = .01", "."},
         2},
    };
    return cases;
}

template <typename T> class MessagePlaceItems : public testing::Test
{
};
using ValueTypes = testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(MessagePlaceItems, ValueTypes);

template <typename T> void expectAll(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        // The dynamic models are real only.
        if (std::is_same_v<T, double> || c.kind == Kind::NLE || c.kind == Kind::WLS)
            expectFirstMessage<T>(c);
    }
}

TYPED_TEST(MessagePlaceItems, CountsStandAtTheirGroupWithTheCounts) { expectAll<TypeParam>(countCases()); }

TYPED_TEST(MessagePlaceItems, BlocksGroupsAndDeclarationsStandWhereTheyBreak)
{
    expectAll<TypeParam>(structureCases());
}

TYPED_TEST(MessagePlaceItems, TokensOfAStatementStandAtTheToken) { expectAll<TypeParam>(tokenCases()); }

TYPED_TEST(MessagePlaceItems, TheLibrarysWarningsAndRefusalsStandAtTheirPlace) { expectAll<TypeParam>(libraryCases()); }

// Each alone: the model library and the builder add nothing after the loader's message.
TYPED_TEST(MessagePlaceItems, TextsOnceTakenWithoutAWordAreToldOnceWhereTheyStand)
{
    for (const HelpCase& h : helpCases())
    {
        if (!std::is_same_v<TypeParam, double> && (h.c.kind == Kind::ODE || h.c.kind == Kind::DAE))
            continue;
        expectFirstMessage<TypeParam>(h.c);
        RecordingLog log;
        load<TypeParam>(h.c.kind, h.c.text, log);
        EXPECT_EQ(log.messages.size(), h.nMessages) << h.c.what;
    }
}

// The messages that follow a refusal stand at the lines of what refused: the statement's
// kind at the statement, the section's group, the model, and the model library's at the model
// line; a complex model in the real model at its domain.
TYPED_TEST(MessagePlaceItems, FollowUpsStandAtTheGroupAndTheModel)
{
    // The model line is line 5 of each text; its groups start on line 6.
    const std::vector<std::string> nlEnd = {"@SC.NLReadFail @5:1", "Cannot init the solver! @5:1"};
    const std::vector<std::string> wlsEnd = {"@SC.WLSReadFail @5:1", "Cannot init the solver! @5:1"};
    const struct
    {
        Kind kind;
        std::string text;
        std::vector<std::string> first;
        const std::vector<std::string>& last;
    } cases[] = {
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nx = 1\nPostProc:\nx = 2 +\n"),
         {"@ET.OperatorWoOprnd @11:7", "@SC.CannotMakeExpression @11:1", "@SC.ErrInPostProc @10:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nx = 2 +\n"),
         {"@ET.)_AfterOper @9:7", "@SC.CannotMakeExpressionTree @9:1", "@CS.NLEsError @9:1"},
         nlEnd},
        {Kind::WLS,
         wls("Vars:\nx = 1\nWLSEs:\nx = 2 +\n"),
         {"@ET.)_AfterOper @9:7", "@SC.CannotMakeExpressionTree @9:1", "@CS.WLSEsError @9:1"},
         wlsEnd},
        {Kind::WLS,
         wls("Vars:\nx = 1\nWLSEs:\nx = 1\nECs:\nx = 2 +\n"),
         {"@ET.)_AfterOper @11:7", "@SC.CannotMakeExpressionTree @11:1", "@CS.WLSECError @11:1"},
         wlsEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nPreProc:\nx = 2 +\nNLEs:\nx = 1\n"),
         {"@ET.OperatorWoOprnd @9:7", "@SC.CannotMakeExpression @9:1", "@SC.ErrInPreProc @8:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nx = 1\nReInit:\nx = 2 +\n"),
         {"@ET.OperatorWoOprnd @11:7", "@SC.CannotMakeExpression @11:1", "@SC.ErrInReInit @10:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nx = 1\nIterPostP:\nx = 2 +\n"),
         {"@ET.OperatorWoOprnd @11:7", "@SC.CannotMakeExpression @11:1", "@SC.ErrInIterPostProc @10:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nx = 1\nBasePostP:\nx = 2 +\n"),
         {"@ET.OperatorWoOprnd @11:7", "@SC.CannotMakeExpression @11:1", "@SC.ErrInBasePostProc @10:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nx = 1\nRepeats:\nx = 2 +\n"),
         {"@ET.OperatorWoOprnd @11:7", "@SC.CannotMakeExpression @11:1", "@SC.ErrorInRepeat @10:1"},
         nlEnd},
        // Blocks: a case's equation, a condition, a switch without cases.
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nswitch\ncase x > 0 -> x = 2 +\ndefault -> x = 1\nend\n"),
         {"@ET.)_AfterOper @10:21", "@SC.CaseExprErr @10:15", "@CS.NLEsError @9:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\nif x > +\np = 1\nend\n"),
         {"@ET.OperAfterOper: +, > @13:8", "@SC.WrongIfCondition @13:1", "@SC.ErrInPostProc @12:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\nswitch\nend\n"),
         {"@SC.SwitchWoCases @13:1", "@SC.ErrInPostProc @12:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nif x >\nx = 1\nelse\nx = 2\nend\n"),
         {"@ET.OperatorWoOprnd @9:6", "@SC.CannotMakeIFExpression @9:1", "@CS.NLEsError @9:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\nif x > 0\np = 1\nelse\nend\n"),
         {"@SC.NoExprInElse @15:1", "@SC.ErrInPostProc @12:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nStats:\nst\nNLEs:\nx = 1\nPostProc:\nst << x +\n"),
         {"@ET.OperatorWoOprnd @13:9", "@CS.StatsCannotMakeExpressionTree @13:1", "@SC.ErrInPostProc @12:1"},
         nlEnd},
        // A case whose equation has no derivative: its switch's Jacobian fails.
        {Kind::NLE,
         nl("Vars:\nx = 1\nNLEs:\nswitch\ncase x > 0 -> x = round(x, 1)\ndefault -> x = 1\nend\n"),
         {"@ET.CantDiff @10:19", "@ET.CaseDiffError @9:1", "@ET.ErrDiffSwitch @9:1", "@SC.SymbolicJacobian @9:1",
          "@CS.NLEsError @9:1"},
         nlEnd},
        {Kind::NLE,
         nl("Vars:\nx = 1\nParams:\np = 1\nNLEs:\nx = 1\nPostProc:\nif x > 0\np = 1\ndefault\np = 2\nend\n"),
         {"@SC.ElseExpected @15:1", "@SC.ErrInPostProc @12:1"},
         nlEnd},
        // A model without variables, at the model line.
        {Kind::NLE, nl("Params:\np = 1\nNLEs:\np = 1\n"), {"@SC.NoVarsDeclared @5:1"}, nlEnd},
    };
    for (const auto& c : cases)
    {
        RecordingLog log;
        EXPECT_FALSE(load<TypeParam>(c.kind, c.text, log));
        std::vector<std::string> got;
        for (const RecordingLog::Message& m : log.messages)
            got.push_back(m.text + " @" + std::to_string(m.line) + ":" + std::to_string(m.col));
        std::vector<std::string> expected = c.first;
        expected.insert(expected.end(), c.last.begin(), c.last.end());
        EXPECT_EQ(got, expected) << c.text;
    }

    if constexpr (std::is_same_v<TypeParam, double>)
    {
        RecordingLog complexLog;
        const std::string cmplx = cHeader + "Model [type = NL, domain = cmplx]:\nVars:\nz = 1\nNLEs:\nz = 1i\nend\n";
        EXPECT_FALSE(load<double>(Kind::NLE, cmplx, complexLog));
        ASSERT_EQ(complexLog.messages.size(), 1u);
        EXPECT_EQ(complexLog.messages[0].text, "Cannot use complex domain model with real domain solver!");
        const Place at = placeOf(cmplx, "Model [type = NL, domain = cmplx]:", "cmplx");
        EXPECT_EQ(complexLog.messages[0].line, at.line);
        EXPECT_EQ(complexLog.messages[0].col, at.col);
    }
}

// A domain given twice on the model line is the later one, also where the model library
// refuses a complex model in a real solver: at the later value, after the warning at the
// later name.
TYPED_TEST(MessagePlaceItems, ADomainGivenTwiceIsReadAtItsLaterValue)
{
    const std::string body = "Vars:\nz = 1\nNLEs:\nz = 2\nend\n";
    const std::string toComplex = "Model [type = NL, domain = real, domain = cmplx]:";
    const std::string toReal = "Model [domain = cmplx, type = NL, domain = real]:";
    for (const std::string& line : {toComplex, toReal})
    {
        SCOPED_TRACE(line);
        const std::string text = cHeader + line + "\n" + body;
        RecordingLog log;
        const bool refused = std::is_same_v<TypeParam, double> && line == toComplex;
        EXPECT_EQ(load<TypeParam>(Kind::NLE, text, log), !refused);
        std::vector<std::string> got;
        for (const RecordingLog::Message& m : log.messages)
            got.push_back(m.text + " @" + std::to_string(m.line) + ":" + std::to_string(m.col));
        const Place name = placeOf(text, line, "domain", 2);
        std::vector<std::string> expected = {std::string(msg::mlAttribTwice) + " (domain) @" +
                                             std::to_string(name.line) + ":" + std::to_string(name.col)};
        if (refused)
        {
            const Place value = placeOf(text, line, "cmplx");
            expected.push_back("Cannot use complex domain model with real domain solver! @" +
                               std::to_string(value.line) + ":" + std::to_string(value.col));
        }
        EXPECT_EQ(got, expected);
    }
}

// What loads stays as it loaded: a weight the warnings tell of, and a fraction cut from an
// integer setting, load.
TYPED_TEST(MessagePlaceItems, WarnedTextsStillLoad)
{
    for (const std::string& text : std::vector<std::string>{
             wls("Vars:\nx = 1\nWLSEs:\nx = 1 [w = q]\n"), wls("Vars:\nx = 1\nWLSEs:\nx = 1 [w = -2]\n"),
             "Header:\nmaxIter = 2.9\nend\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n"})
    {
        RecordingLog log;
        const Kind kind = text.find("WLS") != std::string::npos ? Kind::WLS : Kind::NLE;
        EXPECT_TRUE(load<TypeParam>(kind, text, log)) << text;
        EXPECT_EQ(log.countOfType(sc::ILog::Error), 0u) << text;
    }
}

// A static model of the value type loaded and solved once: whether it loaded, its status
// and variables, and the warnings of the load.
template <typename T> struct Solved
{
    bool loaded = false;
    sc::Solution status = sc::Solution::SolutionError;
    std::vector<T> values;
    std::vector<T> params;
    std::size_t warnings = 0;
};

template <typename T> Solved<T> solveOnce(Kind kind, const std::string& text)
{
    const sc::IStatic::Problem problem = kind == Kind::WLS ? sc::IStatic::WLS : sc::IStatic::NLE;
    RecordingLog log;
    Solved<T> out;
    sc::IModel<T, sc::IStatic>* pModel = nullptr;
    if constexpr (std::is_same_v<T, double>)
        pModel = sc::createRealStaticModel(problem, &log, 50);
    else
        pModel = sc::createCmplxStaticModel(problem, &log, 50);
    out.loaded = pModel->initFromString(td::String(text));
    out.warnings = log.countOfType(sc::ILog::Warning);
    if (out.loaded)
    {
        out.status = pModel->getSolverInterface()->solve();
        cnt::SafeFullVector<T> values;
        pModel->getVariableValues(values);
        out.values.assign(values.begin(), values.end());
        pModel->getAllParameterValues(values);
        out.params.assign(values.begin(), values.end());
    }
    pModel->release();
    return out;
}

// A main model of the parameters params whose sub-model copies n of them (copyPars) and
// solves u = reads, handing u on to the main model's x through q.
std::string withCopies(const std::string& n, const std::string& params, const std::string& reads)
{
    return cHeader + "Model [type = NL]:\nVars:\nx = 0\nParams:\n" + params + "\nSubModel [type = NL, copyPars = " + n +
           "]:\nVars:\nu = 0\nNLEs:\nu = " + reads + "\nPostProc:\n@main.q = u\nend\nNLEs:\nx = q\nend\n";
}

// What is warned of keeps its meaning, and what sits at the edge of a refusal loads as before.
TYPED_TEST(MessagePlaceItems, WarnedSettingsKeepTheirMeaning)
{
    using T = TypeParam;
    // x^2 = 2 from 1 takes more than two Newton iterations: the later maxIter decides.
    const std::string body = "end\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx^2 = 2\nend\n";
    const Solved<T> fewLast = solveOnce<T>(Kind::NLE, "Header:\nmaxIter = 50\nmaxIter = 2\n" + body);
    const Solved<T> manyLast = solveOnce<T>(Kind::NLE, "Header:\nmaxIter = 2 maxIter = 50\n" + body);
    const Solved<T> once = solveOnce<T>(Kind::NLE, "Header:\nmaxIter = 50\n" + body);
    ASSERT_TRUE(fewLast.loaded && manyLast.loaded && once.loaded);
    EXPECT_EQ(fewLast.warnings, 1u);
    EXPECT_EQ(manyLast.warnings, 1u);
    EXPECT_EQ(once.warnings, 0u);
    EXPECT_EQ(fewLast.status, sc::Solution::MaxIters);
    EXPECT_EQ(manyLast.status, sc::Solution::OK);
    ASSERT_EQ(manyLast.values.size(), 1u);
    EXPECT_NEAR(std::abs(manyLast.values[0] - T(std::sqrt(2.0))), 0.0, 1e-9);
    EXPECT_EQ(manyLast.values, once.values);

    // copyPars of every count copies what the sub-model reads: u = 3*p, handed to the main
    // model through q; as many as the main model has, or fewer, without a word; -1 copies
    // them all, with a word as no count.
    for (const char* n : {"1", "2", "-1", "3", "40"})
    {
        const Solved<T> solved = solveOnce<T>(Kind::NLE, withCopies(n, "p = 1.5; q = 0", "3*p"));
        ASSERT_TRUE(solved.loaded) << n;
        EXPECT_EQ(solved.warnings, std::string(n) == "1" || std::string(n) == "2" ? 0u : 1u) << n;
        EXPECT_EQ(solved.status, sc::Solution::OK) << n;
        ASSERT_EQ(solved.values.size(), 1u);
        EXPECT_EQ(solved.values[0], T(4.5)) << n;
    }

    // As many constraints as variables fix them: the fit loads and meets them exactly.
    const Solved<T> fixed =
        solveOnce<T>(Kind::WLS, wls("Vars:\nx = 0; y = 0\nWLSEs:\nx = 1\ny = 2\nx + y = 4\nECs:\nx = 1.25\n"
                                    "x - y = 0.5\n"));
    ASSERT_TRUE(fixed.loaded);
    EXPECT_EQ(fixed.warnings, 0u);
    EXPECT_EQ(fixed.status, sc::Solution::OK);
    ASSERT_EQ(fixed.values.size(), 2u);
    EXPECT_NEAR(std::abs(fixed.values[0] - T(1.25)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(fixed.values[1] - T(0.75)), 0.0, 1e-12);
}

// Whether two solves ended alike: status, and every variable and parameter to the last bit.
template <typename T> bool sameSolve(const Solved<T>& a, const Solved<T>& b)
{
    const auto sameBits = [](const std::vector<T>& x, const std::vector<T>& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(T)) == 0);
    };
    return a.loaded && b.loaded && a.status == b.status && sameBits(a.values, b.values) && sameBits(a.params, b.params);
}

// What is now warned of solves as the text without it did, bit for bit, its iterations
// included (totIter# read into a parameter): a weight on a constraint as no weight, copyPars
// that is no count as the count it copies; a sub-model's case arrow as its equation on the
// next line.
TYPED_TEST(MessagePlaceItems, WhatIsWarnedOfSolvesAsTheTextWithoutIt)
{
    using T = TypeParam;
    const std::string fit = "Vars:\na = 0; b = 0\nParams:\nk = 0; w2 = 3\nWLSEs:\na*a = 1.1\nb = 2.2\n"
                            "a + b = 3.05 [w = 2]\nECs:\nb - a = 1";
    const std::string fitEnd = "\nPostProc:\nk = totIter#\n";
    const Solved<T> plain = solveOnce<T>(Kind::WLS, wls(fit + fitEnd));
    ASSERT_EQ(plain.status, sc::Solution::OK);
    EXPECT_EQ(plain.warnings, 0u);
    for (const char* weight : {" [w = 5]", " [w = -2]", " [w = w2]", " [w = nobody]"})
    {
        const Solved<T> weighted = solveOnce<T>(Kind::WLS, wls(fit + weight + fitEnd));
        EXPECT_TRUE(sameSolve(weighted, plain)) << weight;
        EXPECT_EQ(weighted.warnings, 1u) << weight;
    }
    // The same fit as a sub-model, handing b on to the main model.
    auto subFit = [&](const std::string& weight) {
        return nl("Vars:\nx = 0\nParams:\nq = 0\nSubModel [type = WLS]:\n" + fit + weight +
                  "\nPostProc:\n@main.q = b\nend\nNLEs:\nx = q\n");
    };
    const Solved<T> subPlain = solveOnce<T>(Kind::NLE, subFit(""));
    ASSERT_EQ(subPlain.status, sc::Solution::OK);
    EXPECT_TRUE(sameSolve(solveOnce<T>(Kind::NLE, subFit(" [w = 5]")), subPlain));

    // A measurement's weight given twice as its later one, x = 50/3 (the earlier would
    // give 15); an NL model's equation with a weight as without.
    const std::string twoFits = "Vars:\nx = 0\nWLSEs:\nx = 10\nx = 20 [w = ";
    const Solved<T> laterWeight = solveOnce<T>(Kind::WLS, wls(twoFits + "1, w = 2]\n"));
    EXPECT_TRUE(sameSolve(laterWeight, solveOnce<T>(Kind::WLS, wls(twoFits + "2]\n"))));
    EXPECT_EQ(laterWeight.warnings, 1u);
    ASSERT_EQ(laterWeight.values.size(), 1u);
    EXPECT_NEAR(std::abs(laterWeight.values[0] - T(50.0 / 3)), 0, 1e-12);
    const std::string nlText = "Vars:\nx = 1\nNLEs:\nx^2 = 2";
    EXPECT_TRUE(
        sameSolve(solveOnce<T>(Kind::NLE, nl(nlText + " [w = 5]\n")), solveOnce<T>(Kind::NLE, nl(nlText + "\n"))));

    // copyPars: u = 3*p + r from the copies, or from the main model where none are copied.
    auto copies = [](const std::string& n, const std::string& p) {
        return withCopies(n, "p = 1.5; r = 0.25; q = 0", "3*" + p + " + @main.r");
    };
    const struct
    {
        const char* value;
        const char* count; // the count that copies as much
        const char* p;     // how the sub-model reads p
    } counts[] = {{"-1", "3", "p"},        {"-2.5", "3", "p"},        {"2.5", "2", "p"},      {"1.9", "1", "p"},
                  {"abc", "0", "@main.p"}, {"\"2\"", "0", "@main.p"}, {"0.5", "0", "@main.p"}};
    for (const auto& c : counts)
    {
        const Solved<T> warned = solveOnce<T>(Kind::NLE, copies(c.value, c.p));
        EXPECT_TRUE(sameSolve(warned, solveOnce<T>(Kind::NLE, copies(c.count, c.p)))) << c.value;
        EXPECT_EQ(warned.warnings, 1u) << c.value;
    }

    // A sub-model's switch: the arrow, the equation on the next line, and a semicolon.
    auto sub = [](const std::string& cases) {
        return nl("Vars:\nx = 0\nParams:\nq = 0\nSubModel [type = NL]:\nVars:\nu = 1\nParams:\nc = 2\nNLEs:\n"
                  "switch\n" +
                  cases + "end\nPostProc:\n@main.q = u\nend\nNLEs:\nx = q\n");
    };
    const Solved<T> nextLine = solveOnce<T>(Kind::NLE, sub("case c > 1\nu*u = 2\ndefault\nu = 3\n"));
    ASSERT_EQ(nextLine.status, sc::Solution::OK);
    EXPECT_EQ(nextLine.warnings, 0u);
    for (const char* cases : {"case c > 1 -> u*u = 2\ndefault -> u = 3\n", "case c > 1; u*u = 2\ndefault; u = 3\n"})
        EXPECT_TRUE(sameSolve(solveOnce<T>(Kind::NLE, sub(cases)), nextLine)) << cases;
}
} // namespace
