// Texts as people mistype them, read by the front end: integer literals beyond 32 bits,
// headers that fail, group lines whose word is no group, derivative marks outside ODEs,
// characters no text holds, numbers that begin with their point, header values written as
// expressions, copyPars that is no count and a case without its arrow. Lines and columns are
// counted in each test's own text, from its first line; a column counts characters from 1,
// a character of several UTF-8 bytes as one.
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <sc/MessageKeys.h>

#include "ModelFixture.h"
#include "support/ScratchPath.h"
#include "support/TextPlaces.h"

namespace
{
using sc::Group;
using sc::ModelLevel;
using sc::Token;
using test::LoadedModel;
namespace msg = sc::msg;

std::string named(const char* key, const char* name) { return std::string(key) + " (" + name + ")"; }

std::string at(const std::string& text, td::UINT4 line, td::UINT4 col)
{
    return text + " @" + std::to_string(line) + ":" + std::to_string(col) + "\n";
}

// Token k of statement s (0 = the first after the group's line) of a group.
const sc::_TokV& tokenOf(const LoadedModel& m, Group g, td::UINT4 s, td::UINT4 k, ModelLevel level = ModelLevel::Main)
{
    sc::TokenizedModel::iterator it = m.model->getGroup(g, level);
    for (td::UINT4 i = 0; i <= s; ++i)
        ++it;
    EXPECT_FALSE(it.atEnd());
    EXPECT_LT(k, it.line().nExpr);
    return it.exprToken(k);
}

const sc::_TokV& attribOf(const LoadedModel& m, Group g, ModelLevel level, td::UINT4 k)
{
    sc::TokenizedModel::iterator it = m.model->getGroup(g, level);
    EXPECT_LT(k, it.line().nAttrib);
    return m.model->getAttribTokens()[it.line().firstAttrib + k];
}

TEST(UserMistakes, IntegerLiteralsBeyond32BitsAreRealNumbers)
{
    for (const char* domain : {"real", "cmplx"})
    {
        SCOPED_TRACE(domain);
        LoadedModel m;
        ASSERT_TRUE(m.fromString(std::string("Header:\nend\nModel [type = NL, domain = ") + domain +
                                 "]:\n"
                                 "Vars:\n"
                                 "x = 3000000000\n"
                                 "Params:\n"
                                 "p = -2147483649; q = -2147483648; r = 2147483647; u = 2147483648\n"
                                 "NLEs:\n"
                                 "x = 3000000000*p + 99999999999999999999\n"
                                 "PostProc:\n"
                                 "if x > -4294967296\n"
                                 "    r = 4294967297\n"
                                 "end\n"
                                 "end\n"))
            << m.errors();
        struct Expected
        {
            Group g;
            td::UINT4 statement, token;
            Token kind;
            double value;
        } cases[] = {
            {Group::Vars, 0, 2, Token::Real, 3000000000.0},
            {Group::Params, 0, 2, Token::Real, -2147483649.0},
            {Group::Params, 1, 2, Token::Integer, -2147483648.0}, // still fits: an integer
            {Group::Params, 2, 2, Token::Integer, 2147483647.0},
            {Group::Params, 3, 2, Token::Real, 2147483648.0},
            {Group::NLEs, 0, 2, Token::Real, 3000000000.0},
            {Group::NLEs, 0, 6, Token::Real, 1e20}, // the nearest double
            {Group::PostProc, 0, 3, Token::Real, -4294967296.0},
            {Group::PostProc, 1, 2, Token::Real, 4294967297.0},
        };
        for (const Expected& e : cases)
        {
            const sc::_TokV& t = tokenOf(m, e.g, e.statement, e.token);
            EXPECT_EQ(t.kind, e.kind) << static_cast<int>(e.g) << " " << e.statement;
            EXPECT_EQ(t.kind == Token::Integer ? double(t.getInt()) : t.getReal(), e.value)
                << static_cast<int>(e.g) << " " << e.statement;
        }
    }
}

TEST(UserMistakes, IntegerSettingsBeyondTheirRangeAreRefusedAtTheValue)
{
    const std::string model = "Model [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 2\nend\n";
    const struct Case
    {
        std::string text;
        std::string errors;
    } cases[] = {
        // Header settings: the load ends with the header (line 2 or 3 of the text).
        {"Header:\nmaxIter = 3000000000\nend\n" + model,
         at(named(msg::mlIntegerOutOfRange, "maxIter"), 2, 11) + at(msg::mlHeaderIncorrectOrMissing, 1, 1)},
        {"Header:\nmaxIter = 50\nmaxReps = -2147483649\nend\n" + model,
         at(named(msg::mlIntegerOutOfRange, "maxReps"), 3, 11) + at(msg::mlHeaderIncorrectOrMissing, 1, 1)},
        {"Header:\n  maxIter = 1e10\nend\n" + model,
         at(named(msg::mlIntegerOutOfRange, "maxIter"), 2, 13) + at(msg::mlHeaderIncorrectOrMissing, 1, 1)},
        {"Header:\nmaxReps = -1e999 maxIter = 5\nend\n" + model,
         at(named(msg::mlIntegerOutOfRange, "maxReps"), 2, 11) + at(msg::mlHeaderIncorrectOrMissing, 1, 1)},
        // Attributes of integer kind on model lines.
        {"Header:\nend\nModel [type = NL, maxIter = 3000000000]:\nVars:\nx = 1\nNLEs:\nx = 2\nend\n",
         at(named(msg::mlIntegerOutOfRange, "maxIter"), 3, 29)},
        {"Header:\nend\nModel [type = NL]:\nVars:\nx = 1\nParams:\na = 1\n"
         "SubModel [type = NL, copyPars = -3000000000]:\nVars:\nu = 0\nNLEs:\nu = a\nend\nNLEs:\nx = 2\nend\n",
         at(named(msg::mlIntegerOutOfRange, "copyPars"), 8, 33)},
        {"Header:\nend\nModel [type = NL]:\nVars:\nx = 1\nParams:\na = 1\n"
         "SubModel [copyPars = 1e10]:\nVars:\nu = 0\nNLEs:\nu = a\nend\nNLEs:\nx = 2\nend\n",
         at(named(msg::mlIntegerOutOfRange, "copyPars"), 8, 22)},
    };
    for (const Case& c : cases)
    {
        LoadedModel m;
        EXPECT_FALSE(m.fromString(c.text)) << c.text;
        EXPECT_EQ(m.errors(), c.errors) << c.text;
    }

    // The ends of the range still fit; a fraction is cut as before.
    LoadedModel edges;
    ASSERT_TRUE(edges.fromString("Header:\nmaxIter = 2147483647 maxReps = -2147483648\nend\n"
                                 "Model [type = NL, maxIter = -2147483648]:\nVars:\nx = 1\nParams:\na = 1; b = 2\n"
                                 "SubModel [copyPars = 1.9]:\nVars:\nu = 0\nNLEs:\nu = a\nend\nNLEs:\nx = 2\nend\n"))
        << edges.errors();
    int value = 0;
    EXPECT_EQ(edges.model->getHeaderParamValue(sc::HeaderParam::MaxIter, value), 1);
    EXPECT_EQ(value, 2147483647);
    EXPECT_EQ(edges.model->getHeaderParamValue(sc::HeaderParam::MaxReps, value), 1);
    EXPECT_EQ(value, -2147483648);
    EXPECT_EQ(attribOf(edges, Group::Model, ModelLevel::Main, 1).kind, Token::Integer);
    EXPECT_EQ(edges.model->getCopyParamsFromParentToSubModelCopied(), 1u);
}

TEST(UserMistakes, AFailedHeaderEndsTheLoadWithItsOwnMessages)
{
    const std::string body = "Model [type = NL]:\nVars:\nx = 0\nNLEs:\nx = 1\nend\n";
    // Then the missing header's message, at the header's line (or where it should stand).
    const struct Case
    {
        std::string text;
        std::string first; // the header pass's message
        td::UINT4 headerLine;
    } cases[] = {
        {"Heder:\nmaxIter = 50\nend\n" + body, at(msg::mlHeaderFirstTokenErr, 1, 1), 1},
        {"Header:\nmaxIters = 50\nend\n" + body, at(msg::mlHeaderParamUnknown, 2, 1), 1},
        // Without its end the header runs into the model line: the header is at fault.
        {"Header:\nmaxIter = 50\n" + body, at(msg::mlHeaderWithoutEnd, 1, 1), 1},
        {"// a model\nHeader:\nmaxIter = 50 dTime 0.1\nend\n" + body, at(msg::mlHeaderParamExpEq, 3, 20), 2},
        // No header at all: the model line is where it should stand.
        {body, at(msg::mlHeaderFirstTokenErr, 1, 1), 1},
    };
    const std::string path = test::scratchPath("userMistakesHeader.txt");
    for (const Case& c : cases)
    {
        const std::string expected = c.first + at(msg::mlHeaderIncorrectOrMissing, c.headerLine, 1);
        LoadedModel fromString;
        EXPECT_FALSE(fromString.fromString(c.text)) << c.text;
        EXPECT_EQ(fromString.errors(), expected) << c.text;
        EXPECT_EQ(fromString.log.messages.size(), 2u) << c.text; // no warning or note either
        EXPECT_EQ(fromString.naming.getNumberOfVars(ModelLevel::Main), 0u) << c.text;

        std::ofstream(path, std::ios::binary) << c.text;
        LoadedModel fromFile;
        EXPECT_FALSE(fromFile.fromFile(path)) << c.text;
        EXPECT_EQ(fromFile.errors(), expected) << c.text;
        EXPECT_EQ(fromFile.log.messages.size(), 2u) << c.text;
    }
    std::remove(path.c_str());

    // A text that ends inside its header has the missing header's message alone.
    LoadedModel unfinished;
    EXPECT_FALSE(unfinished.fromString("Header:\nmaxIter = 50\n"));
    EXPECT_EQ(unfinished.errors(), at(msg::mlHeaderIncorrectOrMissing, 1, 1));
}

TEST(UserMistakes, AOneWordLineEndingInAColonMustNameAGroup)
{
    const std::string header = "Header:\nend\n"; // lines 1-2
    const struct Case
    {
        std::string body; // from line 3
        std::string errors;
    } cases[] = {
        // The issue's two: equations read as declarations, a group read as a start value.
        {"Model [type = NL]:\nVars:\nx = 0; y = 0\nParams:\np = 1\nNLE:\nx = 1\ny = p\nend\n",
         at(named(msg::mlUnknownGroupName, "NLE"), 8, 1)},
        {"Model [type = NL]:\nVars:\nx = 0\nparams:\np = 1\nNLEs:\nx = p\nend\n",
         at(named(msg::mlUnknownGroupName, "params"), 6, 1)},
        // Right after the model line, with blanks and a comment, in a sub-model, after the
        // equations, before the model line.
        {"Model [type = NL]:\n  vars : // the unknowns\nx = 0\nNLEs:\nx = 1\nend\n",
         at(named(msg::mlUnknownGroupName, "vars"), 4, 3)},
        {"Model [type = NL]:\nVars:\nx = 0\nSubModel [type = NL]:\nVars:\nu = 0\nNLE:\nu = 1\nend\nNLEs:\nx = "
         "1\nend\n",
         at(named(msg::mlUnknownGroupName, "NLE"), 9, 1)},
        {"Model [type = NL]:\nVars:\nx = 0\nParams:\np = 0\nNLEs:\nx = 1\nPostProcess:\np = x\nend\n",
         at(named(msg::mlUnknownGroupName, "PostProcess"), 10, 1)},
        {"Modle:\nVars:\nx = 0\nNLEs:\nx = 1\nend\n", at(named(msg::mlUnknownGroupName, "Modle"), 3, 1)},
        // A name declared before does not make a declaration group's line a statement.
        {"Model [type = NL]:\nVars:\nx = 0\nx:\nNLEs:\nx = 1\nend\n", at(named(msg::mlUnknownGroupName, "x"), 6, 1)},
        // A start value that reads a name declared after the misspelt group: the group line
        // is told first, the name it leaves undeclared after it.
        {"Model [type = NL]:\nVars:\nx = 2*k\nParms:\nk = 1\nNLEs:\nx = k\nend\n",
         at(named(msg::mlUnknownGroupName, "Parms"), 6, 1) + at(msg::mlUnknownLbl, 5, 7)},
        {"Model [type = NL]:\nVars:\nx = 0\nSubModel [type = NL]:\nVars:\nu = 2*q\nparams:\nq = 1\nNLEs:\nu = "
         "q\nend\nNLEs:\nx = 1\nend\n",
         at(named(msg::mlUnknownGroupName, "params"), 9, 1) + at(msg::mlUnknownLblSM, 8, 7)},
    };
    for (const Case& c : cases)
    {
        LoadedModel m;
        EXPECT_FALSE(m.fromString(header + c.body)) << c.body;
        EXPECT_EQ(m.errors(), c.errors) << c.body;
    }

    // Lines ending in a colon that the language reads: group lines with attributes or a
    // comment, a case and a default that a colon closes, and an equation on a declared
    // name that a colon ends.
    LoadedModel valid;
    ASSERT_TRUE(valid.fromString(header + "Model [type = NL]:\nVars [out = true]:\nx = 0\nParams: // fixed\np = 1\n"
                                          "NLEs:\nx:\nPostProc:\nswitch\ncase p > 0:\np = 5\ndefault:\np = 6\nend\n"
                                          "end\n"))
        << valid.errors();
    EXPECT_EQ(valid.varPos("x"), 0);
    EXPECT_EQ(valid.paramPos("p"), 0);
    EXPECT_EQ(valid.model->getNumberOfExpressions(Group::NLEs, ModelLevel::Main), 1u);
    EXPECT_EQ(valid.model->getNumberOfExpressions(Group::PostProc, ModelLevel::Main), 1u);
}

TEST(UserMistakes, AnEndAfterADeclarationIsToldBeforeTheNamesItLeavesUndeclared)
{
    const std::string header = "Header:\nend\n"; // lines 1-2
    const std::string vars = "Model [type = NL]:\nVars:\nx = 2*k\nParams:\n";
    const std::string rest = "k = 1\nNLEs:\nx = k\nend\n";
    const struct Case
    {
        std::string line; // line 7
        std::string errors;
    } cases[] = {
        {"r = end", at(msg::mlExprAfterEnd, 7, 5) + at(msg::mlUnknownLbl, 5, 7)},
        {"r end 2", at(msg::mlExprAfterEnd, 7, 3) + at(msg::mlUnknownLbl, 5, 7)},
        {"r = 1; end", at(msg::mlExprAfterEnd, 7, 8) + at(msg::mlUnknownLbl, 5, 7)},
    };
    for (const Case& c : cases)
    {
        LoadedModel m;
        EXPECT_FALSE(m.fromString(header + vars + c.line + "\n" + rest)) << c.line;
        EXPECT_EQ(m.errors(), c.errors) << c.line;
    }
}

TEST(UserMistakes, ADerivativeMarkOutsideODEsIsRefusedAtTheMark)
{
    const std::string header = "Header:\nend\n"; // lines 1-2
    const std::string dae = "Model [type = DAE]:\nVars:\nx = 0; y = 0\n";
    const struct Case
    {
        std::string body; // from line 3
        std::string errors;
    } cases[] = {
        {"Model [type = NL]:\nVars:\nx = 0; y = 0\nNLEs:\nx' = y\ny = 2\nend\n",
         at(named(msg::mlDerivOutsideODEs, "NLEs"), 7, 2)},
        {"Model [type = WLS]:\nVars:\nx = 0\nWLSEs:\nx = 1\n  x = 2 + x''\nECs:\nx = 1\nend\n",
         at(named(msg::mlDerivOutsideODEs, "WLSEs"), 8, 12)},
        {"Model [type = WLS]:\nVars:\nx = 0\nWLSEs:\nx = 1\nx = 2\nECs:\nx' = 1\nend\n",
         at(named(msg::mlDerivOutsideODEs, "ECs"), 10, 2)},
        {"Model [type = NL]:\nVars:\nx' = 0\nNLEs:\nx = 1\nend\n", at(named(msg::mlDerivOutsideODEs, "Vars"), 5, 2)},
        {"Model [type = NL]:\nVars:\nx = 0\nParams:\np = 1\nPreProc:\np = x'\nNLEs:\nx = p\nend\n",
         at(named(msg::mlDerivOutsideODEs, "PreProc"), 9, 6)},
        {"Model [type = NL]:\nVars:\nx = 0\nParams:\np = 1\nNLEs:\nx = p\nPostProc:\nif x' > 0\np = 2\nend\nend\n",
         at(named(msg::mlDerivOutsideODEs, "PostProc"), 11, 5)},
        // A DAE model's algebraic equations and transfer functions.
        {dae + "ODEs:\nx' = -x + y\nNLEs:\ny' = 1\nend\n", at(named(msg::mlDerivOutsideODEs, "NLEs"), 9, 2)},
        {dae + "ODEs:\nx' = -x\nTFs:\ny / x' = 1/(s + 1)\nend\n", at(named(msg::mlDerivOutsideODEs, "TFs"), 9, 6)},
        // A sub-model's equations.
        {"Model [type = NL]:\nVars:\nx = 0\nSubModel [type = NL]:\nVars:\nu = 0\nNLEs:\nu' = 1\nend\nNLEs:\nx = "
         "1\nend\n",
         at(named(msg::mlDerivOutsideODEs, "NLEs"), 10, 2)},
    };
    for (const Case& c : cases)
    {
        LoadedModel m;
        EXPECT_FALSE(m.fromString(header + c.body)) << c.body;
        EXPECT_EQ(m.errors(), c.errors) << c.body;
    }

    // In ODEs, of the main model and of a sub-model, the mark stays for the model builder.
    LoadedModel odes;
    ASSERT_TRUE(odes.fromString(header + dae +
                                "SubModel [type = DAE]:\nVars:\nu = 0\nODEs:\nu' = -u\nend\n"
                                "ODEs:\nx' = -x + y\nNLEs:\ny = 1\nend\n"))
        << odes.errors();
    EXPECT_EQ(tokenOf(odes, Group::ODEs, 0, 1).kind, Token::Apostrophe);
    EXPECT_EQ(tokenOf(odes, Group::ODEs, 0, 1, ModelLevel::Sub).kind, Token::Apostrophe);
}

// Where token stands on the one line of text that reads line (its n-th occurrence there),
// as a message of the load gives it.
std::string placeOf(const std::string& text, const std::string& line, const std::string& token, int n = 1)
{
    const test::TokenPlace p = test::placeOf(text, line, token, n);
    return at("", p.line, p.col);
}

// Every message of the load, of every type, as "text @line:col".
std::string allMessages(const LoadedModel& m)
{
    std::string out;
    for (const auto& msg : m.log.messages)
        out += at(msg.text, msg.line, msg.col);
    return out;
}

// The text does not load, and its messages are these and no others.
void expectRefused(const std::string& text, const std::string& messages)
{
    LoadedModel m;
    EXPECT_FALSE(m.fromString(text)) << text;
    EXPECT_EQ(allMessages(m), messages) << text;
}

const std::string cNoHeader = "Header:\nend\n"; // lines 1-2

// A model text whose sub-model holds the body: the main model's x reads what the sub-model
// hands on through q.
std::string withSubModel(const std::string& subBody, const std::string& subLine = "SubModel [type = NL]:")
{
    return cNoHeader + "Model [type = NL]:\nVars:\nx = 0\nParams:\nq = 0\n" + subLine + "\n" + subBody +
           "end\nNLEs:\nx = q\nend\n";
}

// A character that a paste or an editor leaves unseen in a name is refused where it stands,
// naming it, instead of making a name no later use matches ("@ML.UnknownLbl" at the use).
TEST(UserMistakes, ACharacterNoTextHoldsIsRefusedWhereItStands)
{
    const std::string nl = cNoHeader + "Model [type = NL]:\n";
    const struct Case
    {
        std::string text;
        std::string line;  // the line that holds the character
        std::string token; // the character
        const char* what;
    } cases[] = {
        {nl + "Vars:\ny\xEF\xBB\xBF = 2\nNLEs:\ny = 3\nend\n", "y\xEF\xBB\xBF = 2", "\xEF\xBB\xBF",
         "U+FEFF byte-order mark"},
        // Columns count characters: the n with a tilde before the space is one.
        {nl + "Vars:\n\xC3\xB1u\xE2\x80\x8B = 1\nNLEs:\n\xC3\xB1u = 3\nend\n", "\xC3\xB1u\xE2\x80\x8B = 1",
         "\xE2\x80\x8B", "U+200B zero-width space"},
        {nl + "Vars:\nx = 1\nNLEs:\nx = 2\xC2\xA0* x\nend\n", "x = 2\xC2\xA0* x", "\xC2\xA0", "U+00A0 no-break space"},
        {nl + "Vars:\nx = 1\nParams:\np\xE2\x80\x8D = 2\nNLEs:\nx = 1\nend\n", "p\xE2\x80\x8D = 2", "\xE2\x80\x8D",
         "U+200D zero-width joiner"},
        {nl + "Vars:\nx = 1\nNLEs:\nx = 1\x01\nend\n", "x = 1\x01", "\x01", "U+0001 control character"},
        {cNoHeader + "Model\xE2\x81\xA0 [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         "Model\xE2\x81\xA0 [type = NL]:", "\xE2\x81\xA0", "U+2060 word joiner"},
        {cNoHeader + "Model [type = WLS]:\nVars:\nx = 1\nWLSEs:\nx = 1 [w\xE2\x80\x8E = 2]\nend\n",
         "x = 1 [w\xE2\x80\x8E = 2]", "\xE2\x80\x8E", "U+200E left-to-right mark"},
        {withSubModel("Vars:\nu\xEF\xBB\xBF = 0\nNLEs:\nu = 1\nPostProc:\n@main.q = u\n"), "u\xEF\xBB\xBF = 0",
         "\xEF\xBB\xBF", "U+FEFF byte-order mark"},
        // A byte-order mark that starts a later line is no mark of the text's start.
        {nl + "\xEF\xBB\xBFVars:\nx = 1\nNLEs:\nx = 1\nend\n", "\xEF\xBB\xBFVars:", "\xEF\xBB\xBF",
         "U+FEFF byte-order mark"},
    };
    for (const Case& c : cases)
        expectRefused(c.text, named(msg::mlCharacterNotAllowed, c.what) + placeOf(c.text, c.line, c.token));

    // In the header: the header's own message, then the missing header's.
    const std::string header = "Header:\nmaxIter\xE2\x80\x8B = 5\nend\n" + nl + "Vars:\nx = 1\nNLEs:\nx = 1\nend\n";
    expectRefused(header, named(msg::mlCharacterNotAllowed, "U+200B zero-width space") +
                              placeOf(header, "maxIter\xE2\x80\x8B = 5", "\xE2\x80\x8B") +
                              at(msg::mlHeaderIncorrectOrMissing, 1, 1));

    // Names of other scripts, and such characters in strings and comments, load as before.
    LoadedModel kept;
    ASSERT_TRUE(kept.fromString(nl + "Vars:\n\xC3\xB1u = 1; \xCE\xB2 = 2 // \xE2\x80\x8B\xC2\xA0\nNLEs:\n"
                                     "\xC3\xB1u = \xCE\xB2*2\n\xCE\xB2 = 1\nend\n"))
        << kept.errors();
    EXPECT_EQ(kept.varPos("\xC3\xB1u"), 0);
    EXPECT_EQ(kept.varPos("\xCE\xB2"), 1);
}

// The byte-order mark an editor writes at a file's start is no character of the text: the
// text loads as without it, from a string and from a file, its first line's columns counted
// after it.
TEST(UserMistakes, AByteOrderMarkAtTheTextsStartIsPassedOver)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string path = test::scratchPath("userMistakesMark.txt");
    const std::string good = "Header:\nmaxIter = 5\nend\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx = 2\nend\n";
    const std::string bad = "Heder:\nend\n";
    for (const std::string& text : {good, bad})
    {
        LoadedModel plain;
        const bool loaded = plain.fromString(text);
        EXPECT_EQ(loaded, text == good);
        LoadedModel marked;
        EXPECT_EQ(marked.fromString(bom + text), loaded);
        EXPECT_EQ(allMessages(marked), allMessages(plain));
        std::ofstream(path, std::ios::binary) << bom + text;
        LoadedModel fromFile;
        EXPECT_EQ(fromFile.fromFile(path), loaded);
        EXPECT_EQ(allMessages(fromFile), allMessages(plain));
        if (loaded)
        {
            EXPECT_EQ(marked.varPos("x"), 0);
            EXPECT_EQ(fromFile.varPos("x"), 0);
        }
    }
    std::remove(path.c_str());
}

// A number that begins with its point (.5E0, as some data files write them) is refused at the
// point with the number as it is to be written, alone: no follow-up of the expression's reader
// and, in the header, no value read from the digits after it (dTime = .5 was 5).
TEST(UserMistakes, ANumberThatBeginsWithItsPointIsRefusedAtThePoint)
{
    const std::string nl = cNoHeader + "Model [type = NL]:\n";
    const struct Case
    {
        std::string text;
        std::string line;
        std::string number; // as the message writes it
    } cases[] = {
        {nl + "Vars:\nx = 1\nNLEs:\nx = .5E0\nend\n", "x = .5E0", "0.5E0"},
        {nl + "Vars:\nx = .5\nNLEs:\nx = 1\nend\n", "x = .5", "0.5"},
        {nl + "Vars:\nx = 1\nParams:\np = 2*.25e-3\nNLEs:\nx = p\nend\n", "p = 2*.25e-3", "0.25e-3"},
        {nl + "Vars:\nx = 1\nNLEs:\nx = -.5 + 1.5\nend\n", "x = -.5 + 1.5", "0.5"},
        {cNoHeader + "Model [type = NL, eps = .5e-6]:\nVars:\nx = 1\nNLEs:\nx = 1\nend\n",
         "Model [type = NL, eps = .5e-6]:", "0.5e-6"},
        {cNoHeader + "Model [type = WLS]:\nVars:\nx = 1\nWLSEs:\nx = 1 [w = .5]\nend\n", "x = 1 [w = .5]", "0.5"},
        {cNoHeader + "Model [type = NL, domain = cmplx]:\nVars:\nz = 1\nNLEs:\nz = 1 + .5i\nend\n", "z = 1 + .5i",
         "0.5i"},
        {withSubModel("Vars:\nu = 0\nNLEs:\nu = .5\nPostProc:\n@main.q = u\n"), "u = .5", "0.5"},
        // copyPars says nothing of a value that is refused.
        {withSubModel("Vars:\nu = 0\nNLEs:\nu = 1\n", "SubModel [type = NL, copyPars = .5]:"),
         "SubModel [type = NL, copyPars = .5]:", "0.5"},
        {cNoHeader + "Model [type = DAE]:\nVars:\nx = 1\nODEs:\nx' = -x*.5\nend\n", "x' = -x*.5", "0.5"},
    };
    for (const Case& c : cases)
        expectRefused(c.text, named(msg::mlNumberStartsWithPoint, c.number.c_str()) + placeOf(c.text, c.line, "."));

    // In the header also after a minus, which is no expression's there.
    for (const std::string line : {"maxIter = 5 dTime = .5", "dTime = -.5", "dTime = - .5e-1"})
    {
        const std::string header = "Header:\n" + line + "\nend\n" + nl + "Vars:\nx = 1\nNLEs:\nx = 1\nend\n";
        expectRefused(header, named(msg::mlNumberStartsWithPoint, line.back() == '1' ? "0.5e-1" : "0.5") +
                                  placeOf(header, line, ".") + at(msg::mlHeaderIncorrectOrMissing, 1, 1));
    }
}

// A header value written as an expression is not computed: refused at the value, with the
// header's own message after it and nothing between (no warning at its operator, no refusal
// of the number after it).
TEST(UserMistakes, AHeaderValueWrittenAsAnExpressionIsRefusedAtTheValue)
{
    const std::string model = "Model [type = DAE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n";
    const struct Case
    {
        std::string line; // line 2
        const char* setting;
        std::string value; // where the value begins on the line
    } cases[] = {
        {"dTime = 1/50", "dTime", "1"},
        {"maxIter = 100 - 3", "maxIter", "100"},
        {"dTime = 0.1 maxIter = 5*2", "maxIter", "5"},
        {"endTime = 2^3", "endTime", "2"},
        {"dTime = 2e-3 \\ 4", "dTime", "2e-3"},
        // A minus apart from its number made the value positive.
        {"dTime = - 1", "dTime", "-"},
        {"dTime = -(1)", "dTime", "-"},
        // Brackets around the value were passed over with two warnings.
        {"dTime = (0.01)", "dTime", "("},
        {"maxIter = 5 dTime = ( 2e-3 )", "dTime", "("},
    };
    for (const Case& c : cases)
    {
        const std::string text = "Header:\n" + c.line + "\nend\n" + model;
        expectRefused(text, named(msg::mlHeaderValueIsExpression, c.setting) + placeOf(text, c.line, c.value) +
                                at(msg::mlHeaderIncorrectOrMissing, 1, 1));
    }

    // A comma between settings is passed over with a warning, as it always was, the values
    // read whole.
    const std::string settings = "maxIter = 100, maxReps = 3 dTime = 0.02";
    const std::string keptText = "Header:\n" + settings + "\nend\n" + model;
    LoadedModel kept;
    ASSERT_TRUE(kept.fromString(keptText)) << kept.errors();
    EXPECT_EQ(allMessages(kept), msg::mlHeaderUnknownParamType + placeOf(keptText, settings, ","));
    int maxReps = 0;
    double dTime = 0;
    EXPECT_EQ(kept.model->getHeaderParamValue(sc::HeaderParam::MaxReps, maxReps), 1);
    EXPECT_EQ(kept.model->getHeaderParamValue(sc::HeaderParam::DTime, dTime), 1);
    EXPECT_EQ(maxReps, 3);
    EXPECT_EQ(dTime, 0.02);
}

// copyPars that is no whole number of at least 0 copies what it always did (all for a negative
// number, the integer part of a fraction, none for a word, a text or a truth), with a warning
// at the value that says how many were copied; a count copies without a word.
TEST(UserMistakes, CopyParsThatIsNoCountIsWarnedOfAtItsValue)
{
    const struct Case
    {
        const char* value;
        td::UINT4 copied;
        const char* warning; // empty: none
    } cases[] = {
        {"-1", 3, "3 parameters"},
        {"-2.5", 3, "3 parameters"},
        {"2.5", 2, "2 parameters"},
        {"1.9", 1, "1 parameter"},
        {"0.5", 0, "0 parameters"},
        {"abc", 0, "0 parameters"},
        {"\"2\"", 0, "0 parameters"},
        {"true", 0, "0 parameters"},
        {"0", 0, ""},
        {"2", 2, ""},
        {"2.0", 2, ""},
        {"1e0", 1, ""},
    };
    for (const Case& c : cases)
    {
        const std::string line = std::string("SubModel [type = NL, copyPars = ") + c.value + "]:";
        const std::string text = cNoHeader + "Model [type = NL]:\nVars:\nx = 0\nParams:\na = 1; b = 2; q = 0\n" + line +
                                 "\nVars:\nu = 0\nNLEs:\nu = 1\nend\nNLEs:\nx = q\nend\n";
        LoadedModel m;
        ASSERT_TRUE(m.fromString(text)) << m.errors();
        EXPECT_EQ(m.model->getCopyParamsFromParentToSubModelCopied(), c.copied) << c.value;
        const std::string expected =
            *c.warning ? named(msg::mlCopyParsNotCount, c.warning) + placeOf(text, line, c.value) : "";
        EXPECT_EQ(allMessages(m), expected) << c.value;
    }

    // Beyond the parameters it is told as before; a fraction beyond them once, as no count.
    const std::string beyond = withSubModel("Vars:\nu = 0\nNLEs:\nu = 1\n", "SubModel [copyPars = 3.5]:");
    LoadedModel m;
    ASSERT_TRUE(m.fromString(beyond)) << m.errors();
    EXPECT_EQ(allMessages(m),
              named(msg::mlCopyParsNotCount, "1 parameter") + placeOf(beyond, "SubModel [copyPars = 3.5]:", "3.5"));
}

// A case whose equation follows its condition on the line without the arrow between them is
// refused where the arrow belongs, in the main model and in a sub-model, in equations and in
// statements; an = written for == (case x = 1) is left to the condition's reader.
TEST(UserMistakes, ACaseWithoutItsArrowIsRefusedWhereTheArrowBelongs)
{
    const std::string nl = cNoHeader + "Model [type = NL]:\nVars:\nx = 0\nParams:\nb = 2; q = 0\nNLEs:\n";
    const struct Case
    {
        std::string text;
        std::string line;
        std::string token; // the first token after the missing arrow
        int nth = 1;
    } cases[] = {
        {nl + "switch\ncase b > 1 x = 1\ndefault -> x = 2\nend\nend\n", "case b > 1 x = 1", "x"},
        {nl + "switch\ncase (b + 1)*2 > 1 (x) = 1\ndefault -> x = 2\nend\nend\n", "case (b + 1)*2 > 1 (x) = 1", "(x)"},
        {nl + "switch\ncase b > 1 -> x = 1\ndefault x = 2\nend\nend\n", "default x = 2", "x"},
        {nl + "x = 1\nPostProc:\nswitch\ncase b > 1 q += 1\ndefault -> q = 2\nend\nend\n", "case b > 1 q += 1", "q"},
        {nl + "switch\ncase sin(b) > 0 sin(x) = 0\ndefault -> x = 2\nend\nend\n", "case sin(b) > 0 sin(x) = 0", "sin",
         2},
        {withSubModel("Vars:\nu = 0\nParams:\nc = 2\nNLEs:\nswitch\ncase c > 1 u = 1\ndefault -> u = 2\nend\n"),
         "case c > 1 u = 1", "u"},
    };
    for (const Case& c : cases)
        expectRefused(c.text, std::string(msg::mlCaseWithoutArrow) + placeOf(c.text, c.line, c.token, c.nth));

    // The arrow ends a sub-model's case condition as it does the main model's; an = in a
    // condition that runs into no operand loads, for the condition's reader to refuse.
    for (const std::string& text :
         {withSubModel("Vars:\nu = 0\nParams:\nc = 2\nNLEs:\nswitch\ncase c > 1 -> u = 1\ndefault -> u = 2\nend\n"),
          nl + "switch\ncase x = 1\nx = 2\ndefault -> x = 2\nend\nend\n"})
    {
        LoadedModel m;
        EXPECT_TRUE(m.fromString(text)) << allMessages(m);
    }
}
} // namespace
