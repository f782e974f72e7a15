/*
 * Tests the tokenized model: model text loaded from a string or a file into a TokenizedModel with
 * its Naming and message log, then read back through model information, group ranges, tokens,
 * attributes, header settings, text places, time parameters and block structure. LoadedModel from
 * ModelFixture does the loading. A table of data files with expected readings drives the broad
 * check, and short inline texts cover places, model-line attributes given twice, and block errors.
 * A group iterator starts on the group's own line, so each ++ moves to the next statement.
 * Messages are compared through the log by key, line and column.
 */
#include <sc/ModelPlaces.h>
#include <sc/TokenizedModel.h>
#include <sc/priv/FunctionTable.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>
#include <sc/MessageKeys.h>

#include "ModelFixture.h"

namespace
{
using sc::Group;
using sc::ModelLevel;
using sc::Token;
using test::LoadedModel;
// Short names for the two levels, used throughout the case tables.
constexpr ModelLevel Main = ModelLevel::Main;
constexpr ModelLevel Sub = ModelLevel::Sub;

// Expected number of expressions in one group at one level.
struct GroupCount
{
    Group g;
    ModelLevel level;
    td::UINT4 n;
};

// Expected readings for one data file: the type code, eps, the method (null when the file sets
// none), the domain, per-group counts, limits, user names per kind and level, the output symbol
// count, and the delta-time and time parameter indices (-1 for a static model).
struct ModelCase
{
    const char* file;
    td::BYTE type;
    double eps;
    const char* method;
    bool complex;
    std::vector<GroupCount> counts;
    td::UINT4 limits;
    std::vector<const char*> vars, params, subVars, subParams; // in index order
    td::UINT4 outSymbols;
    td::INT4 dT, t;
};

const std::vector<ModelCase>& modelCases()
{
    // Built once, on the first call. For the dynamic files, dT and t are the indices of those
    // names in the parameter list; for example, ode.txt has k, dT, t, so dT is 1 and t is 2.
    static const std::vector<ModelCase> cases = {
        {"nl.txt",
         0,
         1e-6,
         nullptr,
         false,
         {{Group::Vars, Main, 2}, {Group::Params, Main, 2}, {Group::NLEs, Main, 2}},
         0,
         {"x", "y"},
         {"a", "r"},
         {},
         {},
         2,
         -1,
         -1},
        {"cmplx.txt",
         0,
         1e-8,
         nullptr,
         true,
         {{Group::Vars, Main, 1}, {Group::NLEs, Main, 1}},
         0,
         {"z"},
         {"c"},
         {},
         {},
         0,
         -1,
         -1},
        {"wls.txt",
         1,
         1e-5,
         "NR",
         false,
         {{Group::WLSEs, Main, 3}, {Group::ECs, Main, 1}, {Group::NLEs, Main, 0}},
         0,
         {"x", "y"},
         {"w1"},
         {},
         {},
         0,
         -1,
         -1},
        {"ode.txt",
         2,
         1e-6,
         nullptr,
         false,
         {{Group::ODEs, Main, 2}, {Group::PostProc, Main, 1}},
         0,
         {"x", "v"},
         {"k", "dT", "t"},
         {},
         {},
         0,
         1,
         2},
        {"dae.txt",
         3,
         0.0,
         "Trapez",
         false,
         {{Group::TFs, Main, 1}, {Group::ODEs, Main, 1}, {Group::NLEs, Main, 1}},
         0,
         {"x", "y", "u"},
         {"dT", "t"},
         {},
         {},
         0,
         0,
         1},
        {"full.txt",
         0,
         1e-6,
         nullptr,
         false,
         {{Group::Vars, Main, 3},
          {Group::Distribs, Main, 1},
          {Group::Stats, Main, 1},
          {Group::PreProc, Main, 1},
          {Group::NLEs, Main, 3},
          {Group::Limits, Main, 1},
          {Group::Repeats, Main, 1},
          {Group::PostProc, Main, 1},
          {Group::Vars, Sub, 1},
          {Group::NLEs, Sub, 1}},
         1,
         {"x", "y", "z"},
         {"p", "q"},
         {"u"},
         {"k", "p", "q"},
         2,
         -1,
         -1},
    };
    return cases;
}

void checkModel(const ModelCase& c, LoadedModel& m)
{
    SCOPED_TRACE(c.file);
    // A failed load ends this case here, since every later check dereferences m.model.
    ASSERT_TRUE(m.ok) << m.errors();
    EXPECT_EQ(m.errors(), "");
    const sc::_MI& info = m.model->getModelInfo(Main);
    EXPECT_EQ(info.type, c.type);
    EXPECT_DOUBLE_EQ(info.eps, c.eps);
    // info.complex is an integer flag, so the expected bool is compared as 1 or 0.
    EXPECT_EQ(info.complex, c.complex ? 1 : 0);
    EXPECT_EQ(m.model->isComplex(), c.complex);
    if (c.method)
    {
        ASSERT_NE(info.method, nullptr);
        EXPECT_STREQ(info.method->c_str(), c.method);
    }
    else
    {
        EXPECT_EQ(info.method, nullptr);
    }
    for (const GroupCount& gc : c.counts)
        EXPECT_EQ(m.model->getNumberOfExpressions(gc.g, gc.level), gc.n) << "group " << sc::idx(gc.g);
    EXPECT_EQ(m.model->getNumberOfLimits(Main), c.limits);
    // The count is asserted first, and a failure returns from the lambda only. Then the name at
    // each index and the reverse position lookup must both agree with the name's place in the
    // list.
    auto names = [&](const std::vector<const char*>& expected, sc::UserLabel kind, ModelLevel level) {
        ASSERT_EQ(m.naming.getNumberOfUserLabels(kind, level), expected.size());
        for (unsigned i = 0; i < expected.size(); ++i)
        {
            EXPECT_STREQ(m.naming.getUserLabelName(kind, i, level)->c_str(), expected[i]);
            EXPECT_EQ(m.pos(kind, expected[i], level), static_cast<int>(i));
        }
    };
    names(c.vars, sc::UserLabel::Var, Main);
    names(c.params, sc::UserLabel::Param, Main);
    names(c.subVars, sc::UserLabel::Var, Sub);
    names(c.subParams, sc::UserLabel::Param, Sub);
    EXPECT_EQ(m.model->countOutSymbols(), c.outSymbols);
    EXPECT_EQ(m.model->getIndexOfDeltaTimeParam(Main), c.dT);
    EXPECT_EQ(m.model->getIndexOfTimeParam(Main), c.t);
}

// Every file must read the same whether loaded from a string or from its path. The fixture log's
// reserved0Calls counter is 1 after a string load and 0 after a file load.
TEST(TokenizedModel, ModelKindsLoadFromStringAndFile)
{
    for (const ModelCase& c : modelCases())
    {
        LoadedModel fromString;
        fromString.fromString(test::readData(c.file));
        checkModel(c, fromString);
        EXPECT_EQ(fromString.log.reserved0Calls, 1);

        LoadedModel fromFile;
        fromFile.fromFile(test::dataPath(c.file));
        checkModel(c, fromFile);
        EXPECT_EQ(fromFile.log.reserved0Calls, 0);
        // Header line count and total expression-token count must also agree between the two
        // loads.
        EXPECT_EQ(fromFile.model->getNumberOfHeaderLines(), fromString.model->getNumberOfHeaderLines());
        EXPECT_EQ(fromFile.model->getExpressionTokens().size(), fromString.model->getExpressionTokens().size());
    }
}

// The tokens of the first statement of a group (the line after its own line).
std::vector<sc::_TokV> statementTokens(LoadedModel& m, Group g, ModelLevel level, unsigned nth = 0)
{
    // The iterator starts on the group line, so nth+1 steps reach the nth statement; nth 0 takes
    // one step.
    sc::TokenizedModel::iterator it = m.model->getGroup(g, level);
    for (unsigned i = 0; i <= nth; ++i)
        ++it;
    std::vector<sc::_TokV> out;
    // An absent or empty group ends at once and gives no tokens.
    if (it.atEnd())
        return out;
    const sc::_tl& l = it.line();
    // A line's expression tokens are a contiguous run from firstExpr in the model's shared token
    // vector.
    for (td::UINT4 i = 0; i < l.nExpr; ++i)
        out.push_back(m.model->getExpressionTokens()[l.firstExpr + i]);
    return out;
}

TEST(TokenizedModel, SelectedTokens)
{
    LoadedModel nl;
    ASSERT_TRUE(nl.fromString(test::readData("nl.txt")));
    auto eq = statementTokens(nl, Group::NLEs, Main);
    ASSERT_GE(eq.size(), 3u);
    // x is a Var whose code 0 is its index among Main variables, at column 1.
    EXPECT_EQ(eq[0].kind, Token::Var);
    EXPECT_EQ(eq[0].code, 0);
    EXPECT_STREQ(eq[0].getString()->c_str(), "x");
    EXPECT_EQ(eq[0].column, 1);
    EXPECT_EQ(eq[1].kind, Token::Power);
    EXPECT_EQ(eq[2].kind, Token::Integer);
    EXPECT_EQ(eq[2].getInt(), 2);
    auto model = nl.model->getGroup(Group::Model, Main);
    EXPECT_STREQ(model.findAttrib(sc::AttribID::Type)->c_str(), "NL");
    EXPECT_STREQ(model.findAttrib(sc::AttribID::Name)->c_str(), "circle");
    EXPECT_STREQ(nl.model->getModelInfo(Main).name->c_str(), "circle");
    const sc::_TokV* pEps = model.attrib(sc::AttribID::Eps);
    ASSERT_NE(pEps, nullptr);
    EXPECT_EQ(pEps->kind, Token::Real);
    // An attribute token's extra holds the id of the attribute it belongs to.
    EXPECT_EQ(pEps->extra, sc::idx(sc::AttribID::Eps));

    LoadedModel cm;
    ASSERT_TRUE(cm.fromString(test::readData("cmplx.txt")));
    auto z = statementTokens(cm, Group::Vars, Main);
    ASSERT_EQ(z.size(), 5u); // z = 1 + 1i
    // The trailing 1i is a single Imaginary token whose real value is its coefficient, 1.
    EXPECT_EQ(z[4].kind, Token::Imaginary);
    EXPECT_EQ(z[4].getReal(), 1.0);
    auto c = statementTokens(cm, Group::NLEs, Main);
    const sc::_TokV& last = c.back();
    // A special constant is stored already evaluated, here to pi.
    EXPECT_EQ(last.kind, Token::SpecialConst);
    EXPECT_EQ(last.getReal(), std::numbers::pi);
    bool sawImag = false;
    for (const sc::_TokV& t : c)
        sawImag = sawImag || (t.kind == Token::Function && t.code == sc::idx(sc::priv::Function::IMAG));
    EXPECT_TRUE(sawImag);

    LoadedModel full;
    ASSERT_TRUE(full.fromString(test::readData("full.txt")));
    auto sub = statementTokens(full, Group::NLEs, Sub); // u = k*@main.p + @main.x
    // Tokens are u = k * @main.p + @main.x. Extra 0 marks k as the sub-model's own parameter, and
    // extra 1 marks both @main references. Code 0 for p is its index among Main parameters.
    ASSERT_EQ(sub.size(), 7u);
    EXPECT_EQ(sub[2].kind, Token::Param);
    EXPECT_EQ(sub[2].extra, 0);
    EXPECT_EQ(sub[4].kind, Token::Param);
    EXPECT_EQ(sub[4].code, 0);
    EXPECT_EQ(sub[4].extra, 1);
    EXPECT_EQ(sub[6].kind, Token::Var);
    EXPECT_EQ(sub[6].extra, 1);
    auto dist = statementTokens(full, Group::Distribs, Main);
    EXPECT_EQ(dist[0].kind, Token::DistribName);
    auto post = statementTokens(full, Group::PostProc, Main);
    EXPECT_EQ(post[0].kind, Token::StatName);
    // The sub-model's parameters are k, p, q: two copied from the main level and one, k, its own.
    EXPECT_EQ(full.model->getCopyParamsFromParentToSubModelCopied(), 2u);
    EXPECT_EQ(full.model->getNumberOfInitialSubProblemParams(), 1u);
    EXPECT_EQ(full.model->getNumberOfExpressionsInLevel(Sub), 4u); // SubModel, Vars, Params, NLEs
}

TEST(TokenizedModel, GroupRangesAndAttributes)
{
    LoadedModel m;
    ASSERT_TRUE(m.fromString(test::readData("wls.txt")));
    // Lines of level 0: Model, Vars, x, y, Params, w1, WLSEs, 3 equations, ECs, 1 constraint, end.
    struct Range
    {
        Group g;
        td::UINT4 current, end;
    } ranges[] = {
        {Group::Model, 0, 13}, {Group::Vars, 1, 4}, {Group::WLSEs, 6, 10}, {Group::ECs, 10, 12}, {Group::NLEs, 0, 0}};
    for (const Range& r : ranges)
    {
        auto it = m.model->getGroup(r.g, Main);
        EXPECT_EQ(it.current, r.current) << sc::idx(r.g);
        EXPECT_EQ(it.end, r.end) << sc::idx(r.g);
    }
    // With no sub-model, a sub-level group is at its end from the start.
    EXPECT_TRUE(m.model->getGroup(Group::Vars, Sub).atEnd());

    auto it = m.model->getGroup(Group::WLSEs, Main);
    double w = 0;
    bool flag = false;
    EXPECT_FALSE(it.getAttrib(sc::AttribID::W, w)); // the group line has none
    ++it;
    // The first equation's w = 2 is readable both as a double and as a bool.
    EXPECT_TRUE(it.getAttrib(sc::AttribID::W, w));
    EXPECT_EQ(w, 2.0);
    EXPECT_TRUE(it.getAttrib(sc::AttribID::W, flag));
    EXPECT_TRUE(flag);
    ++it;
    w = -1;
    // A failed read leaves the output as it was.
    EXPECT_FALSE(it.getAttrib(sc::AttribID::W, w)); // a name, not a number
    EXPECT_EQ(w, -1);
    EXPECT_STREQ(it.findAttrib(sc::AttribID::W)->c_str(), "w1");
    ++it;
    EXPECT_TRUE(it.getAttrib(sc::AttribID::W, flag));
    EXPECT_TRUE(flag); // 0.5 is true
    // findAttrib gave text for the name-valued w above, but for the numeric w here it gives null,
    // although getAttrib reads it.
    EXPECT_EQ(it.findAttrib(sc::AttribID::W), nullptr);
    EXPECT_FALSE(it.getAttrib(sc::AttribID::Out, flag));
    ++it;
    ++it;
    EXPECT_TRUE(it.atEnd());
    EXPECT_FALSE(it.getAttrib(sc::AttribID::W, w));
    EXPECT_FALSE(it.getAttrib(sc::AttribID::ColorL, w));
    // Group NA has no range and is at its end at once.
    EXPECT_TRUE(m.model->getGroup(Group::NA, Main).atEnd());
}

TEST(TokenizedModel, HeaderGetters)
{
    LoadedModel m;
    ASSERT_TRUE(m.fromString(test::readData("nl.txt")));
    int i = 0;
    double d = 0;
    EXPECT_EQ(m.model->getHeaderParamValue(sc::HeaderParam::MaxIter, i), 1);
    EXPECT_EQ(i, 100);
    // Reading a setting into a type other than its own returns -1 and leaves the output unchanged;
    // a matching read returns 1, and NA returns 0.
    EXPECT_EQ(m.model->getHeaderParamValue(sc::HeaderParam::MaxIter, d), -1);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(m.model->getHeaderParamValue(sc::HeaderParam::DTime, d), 1);
    EXPECT_EQ(d, 0.001);
    EXPECT_EQ(m.model->getHeaderParamValue(sc::HeaderParam::DTime, i), -1);
    EXPECT_EQ(m.model->getHeaderParamValue(sc::HeaderParam::NA, i), 0);
    EXPECT_EQ(m.model->getHeaderParamValue(sc::HeaderParam::NA, d), 0);
    td::Variant v;
    EXPECT_TRUE(m.model->getHeaderVariantValue(sc::HeaderParam::OutToTxt, v));
    EXPECT_FALSE(v.boolVal());
    EXPECT_FALSE(m.model->getHeaderVariantValue(sc::HeaderParam::NA, v));
    EXPECT_TRUE(m.model->getHeaderParamString(sc::HeaderParam::TxtFile).isEmpty());
    EXPECT_TRUE(m.model->getHeaderParamString(sc::HeaderParam::NA).isEmpty());
    EXPECT_EQ(m.model->getReportingType(), sc::Report::All);
    EXPECT_EQ(m.model->getNumberOfHeaderLines(), 4u);
}

// Where the header and its values, and the groups, stand: for the messages about them.
TEST(TokenizedModel, PlacesOfTheHeaderItsValuesAndTheGroups)
{
    LoadedModel m;
    ASSERT_TRUE(m.fromString("// settings\n  Header:\nmaxIter = 20   dTime = 0.5\nend\nModel [type = NL]:\nVars:\n"
                             "x = 1\nSubModel [type = NL]:\nVars:\nu = 0\n NLEs:\nu = 1\nend\nNLEs:\nx = 1\nend\n"))
        << m.errors();
    auto at = [](const sc::TextPlace& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
    EXPECT_EQ(at(m.model->getHeaderPlace()), "2:3");
    EXPECT_EQ(at(m.model->getHeaderValuePlace(sc::HeaderParam::MaxIter)), "3:11");
    EXPECT_EQ(at(m.model->getHeaderValuePlace(sc::HeaderParam::DTime)), "3:24");
    // A setting the header does not name, and no setting, have no place.
    EXPECT_FALSE(m.model->getHeaderValuePlace(sc::HeaderParam::EndTime).isSet());
    EXPECT_FALSE(m.model->getHeaderValuePlace(sc::HeaderParam::NA).isSet());
    EXPECT_EQ(at(m.model->getGroupPlace(sc::Group::Model, sc::ModelLevel::Main)), "5:1");
    EXPECT_EQ(at(m.model->getGroupPlace(sc::Group::NLEs, sc::ModelLevel::Main)), "14:1");
    EXPECT_EQ(at(m.model->getGroupPlace(sc::Group::SubModel, sc::ModelLevel::Sub)), "8:1");
    // The sub-model's NLEs line is indented one space, hence column 2.
    EXPECT_EQ(at(m.model->getGroupPlace(sc::Group::NLEs, sc::ModelLevel::Sub)), "11:2");
    EXPECT_FALSE(m.model->getGroupPlace(sc::Group::PostProc, sc::ModelLevel::Main).isSet());
}

// The places reports stand at, with their fallbacks: a setting the header does not name at
// the header's line, an absent group or attribute at its level's model line, a statement
// past its group's end at the group's last line.
TEST(TokenizedModel, PlacesOfWhatReportsStandAtAndTheirFallbacks)
{
    LoadedModel m;
    ASSERT_TRUE(m.fromString("Header:\nmaxIter = 20\nend\n  Model [type = NL, eps = 1e-6]:\nVars:\nx = 1 [out = true]\n"
                             "SubModel [type = NL]:\nVars:\nu = 0\nNLEs:\nu = 1\nend\nNLEs:\nx = 1\nend\n"))
        << m.errors();
    const sc::TokenizedModel& model = *m.model;
    auto at = [](const sc::TextPlace& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
    EXPECT_EQ(at(sc::settingPlace(model, sc::HeaderParam::MaxIter)), "2:11");
    // The header does not name endTime, so its place falls back to the header line, 1:1.
    EXPECT_EQ(at(sc::settingPlace(model, sc::HeaderParam::EndTime)), "1:1");
    EXPECT_EQ(at(sc::modelPlace(model, Main)), "4:3");
    EXPECT_EQ(at(sc::modelPlace(model, Sub)), "7:1");
    // The eps value starts at column 27 of the indented model line; method is not given there, so
    // it falls back to the model line's 4:3.
    EXPECT_EQ(at(sc::modelAttribPlace(model, sc::AttribID::Eps, Main)), "4:27");
    EXPECT_EQ(at(sc::modelAttribPlace(model, sc::AttribID::Method, Main)), "4:3");
    EXPECT_EQ(at(sc::modelAttribPlace(model, sc::AttribID::Type, Sub)), "7:18");
    EXPECT_EQ(at(sc::groupPlace(model, Group::NLEs, Sub)), "10:1");
    // An absent group falls back to its own level's model line: 4:3 for the main level, and 7:1,
    // the SubModel line, for the sub-model.
    EXPECT_EQ(at(sc::groupPlace(model, Group::PostProc, Main)), "4:3");
    EXPECT_EQ(at(sc::groupPlace(model, Group::Params, Sub)), "7:1");

    sc::TokenizedModel::iterator vars = model.getGroup(Group::Vars, Main);
    ++vars;
    EXPECT_EQ(at(sc::placeOf(vars)), "6:1");
    // In "x = 1 [out = true]", token 2 is the 1 at column 5, and the out attribute stands at its
    // value, column 14.
    EXPECT_EQ(at(sc::tokenPlace(vars, 2)), "6:5");
    EXPECT_EQ(at(sc::attribPlace(vars, sc::AttribID::Out)), "6:14");
    EXPECT_FALSE(sc::attribPlace(vars, sc::AttribID::Conj).isSet());
    ++vars;
    ASSERT_TRUE(vars.atEnd());
    // Past the group's end, placeOf falls back to the group's last statement, 6:1, while an
    // attribute there has no place at all.
    EXPECT_EQ(at(sc::placeOf(vars)), "6:1");
    EXPECT_FALSE(sc::attribPlace(vars, sc::AttribID::Out).isSet());
}

TEST(TokenizedModel, TimeParametersOfADynamicModel)
{
    LoadedModel m;
    ASSERT_TRUE(m.fromString(
        "Header:\nend\nModel [type = ODE]:\nVars:\nx = 1\nParams:\na = 1\nb = 2\nc = 3\nODEs:\nx' = -a*x\nend\n"))
        << m.errors();
    // The dynamic model appends dT and t after its three declared parameters, so dT is 3 and t is
    // 4.
    EXPECT_EQ(m.model->getIndexOfDeltaTimeParam(Main), 3);
    EXPECT_EQ(m.model->getIndexOfTimeParam(Main), 4);
    // Without a sub-model, both sub-level indices are -1.
    EXPECT_EQ(m.model->getIndexOfDeltaTimeParam(Sub), -1);
    EXPECT_EQ(m.model->getIndexOfTimeParam(Sub), -1);
    EXPECT_STREQ(m.naming.getParamName(4, Main)->c_str(), "t");

    LoadedModel stat;
    ASSERT_TRUE(stat.fromString(test::readData("nl.txt")));
    EXPECT_EQ(stat.model->getIndexOfTimeParam(Main), -1);
    EXPECT_EQ(stat.model->getIndexOfDeltaTimeParam(Sub), -1);
}

// What a load reads of a model line as every reader sees it: the model information, the
// model-line tokens, the flags of the structure pass and the copied parameters.
struct ModelLineReading
{
    // Index 0 holds the main level, 1 the sub-model.
    sc::_MI info[2];
    // Method and name are copied out as text, or "(none)" when null, so two loads can be compared
    // by value.
    std::string method[2], name[2];
    bool complex = false;
    td::INT4 dT = 0, t = 0;
    td::UINT4 copied = 0;
    // Per level, the model line's attribute tokens as "attribute:kind:value".
    std::vector<std::string> attribs[2];
};

ModelLineReading readModelLines(const LoadedModel& m)
{
    ModelLineReading r;
    for (ModelLevel level : {Main, Sub})
    {
        const unsigned l = sc::idx(level);
        r.info[l] = m.model->getModelInfo(level);
        r.method[l] = r.info[l].method ? r.info[l].method->c_str() : "(none)";
        r.name[l] = r.info[l].name ? r.info[l].name->c_str() : "(none)";
        const auto line = m.model->getGroup(level == Main ? Group::Model : Group::SubModel, level);
        // A level without its model line has no attribute tokens to record.
        if (line.atEnd())
            continue;
        for (td::UINT4 i = 0; i < line.line().nAttrib; ++i)
        {
            const sc::_TokV& tok = m.model->getAttribTokens()[line.line().firstAttrib + i];
            std::string value;
            // Values are turned into text by token kind so that two readings compare as strings.
            if (tok.kind == Token::String || tok.kind == Token::EnumWord)
                value = tok.getString()->c_str();
            else if (tok.kind == Token::Integer)
                value = std::to_string(tok.getInt());
            else
                value = std::to_string(tok.getReal());
            // Each entry joins attribute id, kind index and value with colons, in the order the
            // line's tokens are stored.
            r.attribs[l].push_back(std::to_string(tok.extra) + ":" + std::to_string(sc::idx(tok.kind)) + ":" + value);
        }
    }
    r.complex = m.model->isComplex();
    r.dT = m.model->getIndexOfDeltaTimeParam(Main);
    r.t = m.model->getIndexOfTimeParam(Main);
    r.copied = m.model->getCopyParamsFromParentToSubModelCopied();
    return r;
}

// Compares two readings field by field, with a trace naming the level at fault.
void expectSameReading(const ModelLineReading& a, const ModelLineReading& b)
{
    for (unsigned l = 0; l < 2; ++l)
    {
        SCOPED_TRACE(l == 0 ? "Model line" : "SubModel line");
        EXPECT_EQ(a.info[l].type, b.info[l].type);
        EXPECT_EQ(a.info[l].complex, b.info[l].complex);
        EXPECT_EQ(a.info[l].eps, b.info[l].eps);
        EXPECT_EQ(a.method[l], b.method[l]);
        EXPECT_EQ(a.name[l], b.name[l]);
        EXPECT_EQ(a.attribs[l], b.attribs[l]);
    }
    EXPECT_EQ(a.complex, b.complex);
    EXPECT_EQ(a.dT, b.dT);
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.copied, b.copied);
}

// Texts around a model line that gives an attribute twice; the line is the text's third
// (after a two-line header) or, for a sub-model, its ninth.
const std::string cTwiceHeader = "Header:\nend\n";
const std::string cStaticBody = "Vars:\nx = 1\nParams:\na = 1\nb = 2\nNLEs:\nx = 1\nend\n";
const std::string cWlsBody = "Vars:\nx = 1\nWLSEs:\nx = 1\nx = 2\nend\n";
const std::string cDynamicBody = "Vars:\nx = 1\nODEs:\nx' = -x\nend\n";
const std::string cComplexBody = "Vars:\nz = 1\nNLEs:\nz = 1 + 2i\nend\n";
// cBeforeSub takes six lines, so after the two header lines the sub-model line is the ninth.
const std::string cBeforeSub = "Model [type = NL]:\nVars:\nx = 1\nParams:\na = 1\nb = 2\n";
// The sub-model has two WLSEs equations, one reading the main parameter a, and closes before the
// main NLEs.
const std::string cAfterSub = "Vars:\nu = 0\nWLSEs:\nu = @main.a\nu = 2\nend\nNLEs:\nx = 1\nend\n";

std::string withModelLine(const std::string& line, const std::string& body)
{
    return cTwiceHeader + line + "\n" + body;
}
std::string withSubModelLine(const std::string& line) { return cTwiceHeader + cBeforeSub + line + "\n" + cAfterSub; }

// An attribute given again on a Model or SubModel line: every reader takes the later value,
// the model information as the builder's tokens and the structure pass's flags; the line
// reads as the same line without the earlier setting, and the load warns at the later name.
TEST(TokenizedModel, AModelLineAttributeGivenTwiceReadsAsTheLineWithoutTheEarlier)
{
    const struct Case
    {
        std::string twice, once;         // the line as given, and without the earlier settings
        std::string body;                // empty: the line is a sub-model's
        std::vector<const char*> warned; // the attributes given again, in the order of the text
    } cases[] = {
        {"Model [type = NL, type = WLS]:", "Model [type = WLS]:", cWlsBody, {"type"}},
        {"Model [type = WLS, type = NL]:", "Model [type = NL]:", cStaticBody, {"type"}},
        {"Model [type = DAE, method = Euler, method = RK4]:",
         "Model [type = DAE, method = RK4]:",
         cDynamicBody,
         {"method"}},
        // The structure pass takes the later type too: a dynamic model gains its time parameters.
        {"Model [type = NL, type = DAE, method = RK4]:", "Model [type = DAE, method = RK4]:", cDynamicBody, {"type"}},
        {"Model [type = DAE, type = NL]:", "Model [type = NL]:", cStaticBody, {"type"}},
        {"Model [type = NL, domain = real, domain = cmplx]:",
         "Model [type = NL, domain = cmplx]:",
         cComplexBody,
         {"domain"}},
        {"Model [domain = cmplx, type = NL, domain = real]:",
         "Model [type = NL, domain = real]:",
         cStaticBody,
         {"domain"}},
        {"Model [type = NL, eps = 1e-3, name = \"a\", eps = 1e-5, name = \"b\"]:",
         "Model [type = NL, eps = 1e-5, name = \"b\"]:",
         cStaticBody,
         {"eps", "name"}},
        {"Model [type = NL, eps = 1e-3, eps = 1e-3, eps = 2]:",
         "Model [type = NL, eps = 2]:",
         cStaticBody,
         {"eps", "eps"}},
        // The sub-model's line: its type, and the parameters it copies.
        {"SubModel [type = NL, copyPars = 5, type = WLS, copyPars = 1]:",
         "SubModel [type = WLS, copyPars = 1]:",
         "",
         {"type", "copyPars"}},
        {"SubModel [type = WLS, copyPars = 2, copyPars = 1e0]:",
         "SubModel [type = WLS, copyPars = 1e0]:",
         "",
         {"copyPars"}},
    };
    for (const Case& c : cases)
    {
        const bool sub = c.body.empty();
        const std::string twiceText = sub ? withSubModelLine(c.twice) : withModelLine(c.twice, c.body);
        const std::string onceText = sub ? withSubModelLine(c.once) : withModelLine(c.once, c.body);
        SCOPED_TRACE(twiceText);
        LoadedModel twice, once;
        ASSERT_TRUE(twice.fromString(twiceText)) << twice.errors();
        ASSERT_TRUE(once.fromString(onceText)) << once.errors();
        // The line with repeats must read exactly like the line without the earlier settings, in
        // every field and every attribute token.
        expectSameReading(readModelLines(twice), readModelLines(once));

        // One warning for each setting given again, at its later name, naming it; none without.
        EXPECT_TRUE(once.log.messages.empty()) << once.errors(sc::ILog::Warning);
        const td::UINT4 lineNo = sub ? 9 : 3;
        std::string expected;
        std::size_t from = 0;
        for (const char* name : c.warned)
        {
            // The first setting of the name after the one warned of before is the earlier.
            const std::string setting = std::string(name) + " = ";
            // For "eps = 1e-3, eps = 1e-3, eps = 2", the first warning pairs the first and second
            // eps. The search then resumes after the first, so the second warning pairs the second
            // and third. The column is the later name's 0-based offset plus 1.
            const std::size_t first = c.twice.find(setting, from);
            const std::size_t later = c.twice.find(setting, first + 1);
            expected += std::string(sc::msg::mlAttribTwice) + " (" + name + ") @" + std::to_string(lineNo) + ":" +
                        std::to_string(later + 1) + "\n";
            from = first + 1;
        }
        EXPECT_EQ(twice.errors(sc::ILog::Warning), expected);
        // Repeated attributes produce warnings only; no error is logged.
        EXPECT_EQ(twice.errors(), "");
    }
}

// The later values themselves, as a host reads the model information and the builder the
// model line.
TEST(TokenizedModel, AModelLineAttributeGivenTwiceIsReadAtItsLaterValue)
{
    LoadedModel wls;
    ASSERT_TRUE(wls.fromString(withModelLine("Model [type = NL, type = WLS]:", cWlsBody)));
    // Type code 1 is the later WLS, as for wls.txt.
    EXPECT_EQ(wls.model->getModelInfo(Main).type, 1);
    EXPECT_STREQ(wls.model->getGroup(Group::Model, Main).findAttrib(sc::AttribID::Type)->c_str(), "WLS");
    LoadedModel dae;
    ASSERT_TRUE(dae.fromString(withModelLine("Model [type = DAE, method = Euler, method = RK4]:", cDynamicBody)));
    EXPECT_STREQ(dae.model->getModelInfo(Main).method->c_str(), "RK4");
    EXPECT_STREQ(dae.model->getGroup(Group::Model, Main).findAttrib(sc::AttribID::Method)->c_str(), "RK4");
    // The later DAE type gives the model its time parameters; it declares no parameters of its
    // own, so t lands at index 1.
    EXPECT_EQ(dae.model->getIndexOfTimeParam(Main), 1);
    LoadedModel toStatic;
    ASSERT_TRUE(toStatic.fromString(withModelLine("Model [type = DAE, type = NL]:", cStaticBody)));
    EXPECT_EQ(toStatic.model->getModelInfo(Main).type, 0);
    EXPECT_EQ(toStatic.model->getIndexOfTimeParam(Main), -1);
    LoadedModel cmplx;
    ASSERT_TRUE(cmplx.fromString(withModelLine("Model [type = NL, domain = real, domain = cmplx]:", cComplexBody)));
    EXPECT_TRUE(cmplx.model->isComplex());
    EXPECT_EQ(cmplx.model->getModelInfo(Main).complex, 1);
    LoadedModel sub;
    ASSERT_TRUE(sub.fromString(withSubModelLine("SubModel [type = NL, copyPars = 5, type = WLS, copyPars = 1]:")));
    EXPECT_EQ(sub.model->getModelInfo(Sub).type, 1);
    EXPECT_STREQ(sub.model->getGroup(Group::SubModel, Sub).findAttrib(sc::AttribID::Type)->c_str(), "WLS");
    EXPECT_EQ(sub.model->getCopyParamsFromParentToSubModelCopied(), 1u);
    // copyPars = 1 copies only a, the first main parameter, so b is not found in the sub-model.
    EXPECT_EQ(sub.paramPos("a", Sub), 0);
    EXPECT_EQ(sub.paramPos("b", Sub), -1);
    LoadedModel none;
    // A later copyPars that is not a number leaves nothing copied.
    ASSERT_TRUE(none.fromString(withSubModelLine("SubModel [type = WLS, copyPars = 2, copyPars = \"x\"]:")));
    EXPECT_EQ(none.model->getCopyParamsFromParentToSubModelCopied(), 0u);
}

TEST(TokenizedModel, BlockQueries)
{
    LoadedModel m;
    ASSERT_TRUE(m.fromString(
        "Header:\nend\nModel:\nVars:\nx\ny\nz\nNLEs:\nx = 1\nif x > 0\ny = 1\nelse\ny = 2\nend\nswitch\ncase x > 0\nz "
        "= 1\n"
        "case x < 0\nz = 2\ndefault\nz = 3\nend\nLimits:\ngroup\nif x > 1\nx = 1\nend\nx = 0\ny = 0\nend\nend\n"))
        << m.errors();
    // The if/else and the switch each count as one NLEs statement beside x = 1, and the Limits
    // group holds a single group block.
    EXPECT_EQ(m.model->getNumberOfExpressions(Group::NLEs, Main), 3u);
    EXPECT_EQ(m.model->getNumberOfExpressions(Group::Limits, Main), 1u);
    auto it = m.model->getGroup(Group::NLEs, Main);
    ++it;
    EXPECT_EQ(m.model->getExpressionType(it, 0), sc::ExpressionType::Plain);
    ++it;
    EXPECT_EQ(m.model->getExpressionType(it, 0), sc::ExpressionType::If);
    // countChildren counts statements directly inside a block: one in the if and one in the else;
    // the Limits group block holds three, an if block and two assignments.
    EXPECT_EQ(m.model->countChildren(it, 0, Group::NLEs, sc::ExpressionType::If), 1u);
    for (int k = 0; k < 2; ++k)
        ++it;
    EXPECT_EQ(m.model->getExpressionType(it, 0), sc::ExpressionType::Else);
    EXPECT_EQ(m.model->countChildren(it, 0, Group::NLEs, sc::ExpressionType::Else), 1u);
    for (int k = 0; k < 3; ++k)
        ++it;
    bool hasDefault = false;
    // Two cases and a default count as 3, and hasDefault is set.
    EXPECT_EQ(m.model->countSwitchCases(it, 0, Group::NLEs, hasDefault), 3u);
    EXPECT_TRUE(hasDefault);
    auto lim = m.model->getGroup(Group::Limits, Main);
    ++lim;
    EXPECT_EQ(m.model->getExpressionType(lim, 0), sc::ExpressionType::Group);
    EXPECT_EQ(m.model->countChildren(lim, 0, Group::Limits, sc::ExpressionType::Group), 3u);
    EXPECT_EQ(m.errors(), "");
}

// Block-query errors, each after the block line (the first statement of NLEs), at the
// text's line and the offending statement's first token.
TEST(TokenizedModel, BlockQueryErrors)
{
    struct Case
    {
        const char* body;
        int query; // 0 countChildren as group, 1 countSwitchCases, 2 countChildren as if
        const char* key;
        td::UINT4 line, col;
    } cases[] = {
        {"group\nx = 1\nelse\nend\n", 0, sc::msg::ceElseWoEnd, 9, 1},
        {"if x > 0\n  repeat\nend\n", 2, sc::msg::ceRepeatWrongPos, 8, 3},
        {"if x > 0\ns\nend\n", 2, sc::msg::ceEqStartWReservedKW, 8, 1},
        {"switch\ncase x > 0\n if x > 0\nend\nend\n", 1, sc::msg::ceEqStartWReservedKW, 9, 2},
        {"switch\ndefault\nx = 1\ncase x > 0\nend\n", 1, sc::msg::ceCaseAfterDefault, 10, 1},
        {"switch\ndefault\ndefault\nend\n", 1, sc::msg::ceDblDefaultInCase, 9, 1},
        // A statement without expression tokens: at its first attribute.
        {"if x > 0\nx = 1; [w = 1];\nend\n", 2, sc::msg::ceNoTokensInExpr, 8, 13},
    };
    for (const Case& c : cases)
    {
        LoadedModel m;
        m.fromString(std::string("Header:\nend\nModel:\nVars:\nx\nNLEs:\n") + c.body + "end\n");
        // Load messages are cleared so that only the query's own message is counted.
        m.log.messages.clear();
        auto it = m.model->getGroup(Group::NLEs, Main);
        ++it;
        bool hasDefault = false;
        td::UINT4 n = c.query == 1
                          ? m.model->countSwitchCases(it, 0, Group::NLEs, hasDefault)
                          : m.model->countChildren(it, 0, Group::NLEs,
                                                   c.query == 0 ? sc::ExpressionType::Group : sc::ExpressionType::If);
        // A failed query returns 0 and logs exactly one message.
        EXPECT_EQ(n, 0u) << c.body;
        ASSERT_EQ(m.log.messages.size(), 1u) << c.body;
        EXPECT_EQ(m.log.messages[0].text, c.key) << c.body;
        EXPECT_EQ(m.log.messages[0].line, c.line) << c.body;
        EXPECT_EQ(m.log.messages[0].col, c.col) << c.body;
    }
    // A block that is never closed gives 0 without a message.
    LoadedModel open;
    // No end closes the if, so countChildren returns 0 and logs nothing.
    open.fromString("Header:\nend\nModel:\nVars:\nx\nNLEs:\nif x > 0\nx = 1\n");
    open.log.messages.clear();
    auto it = open.model->getGroup(Group::NLEs, Main);
    ++it;
    EXPECT_EQ(open.model->countChildren(it, 0, Group::NLEs, sc::ExpressionType::If), 0u);
    EXPECT_TRUE(open.log.messages.empty());
}
} // namespace
