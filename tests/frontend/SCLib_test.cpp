/*
 * Tests the process-wide vocabulary tables: maps and name lists for groups, attributes, reserved
 * words, functions, enumerated attribute values, logical tokens, numeric types, special constants
 * and embedded parameters, indexed by naming. The fixture makes sure the default vocabulary exists
 * before each test, so every test reads the same global tables. A test that changes those globals
 * either restores them itself or runs inside an EXPECT_EXIT or EXPECT_DEATH child, so that the
 * parent keeps its single default naming. Setters are checked on ranges, lists, indices that name
 * nothing, and the assertion text they stop with when misused.
 */
#include <sc/SCLib.h>
#include <sc/priv/FunctionTable.h>

#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/Vocabulary.h"

namespace
{
using namespace sc;

class Vocabulary : public ::testing::Test
{
protected:
    // Runs before each test, so whichever test runs first in the process finds the default tables
    // in place.
    void SetUp() override { test::ensureDefaultVocabulary(); }
};

TEST_F(Vocabulary, MapSizesOfTheDefaultNaming)
{
    // These counts pin the size of naming 0, so adding or removing a default word fails here until
    // they are updated.
    EXPECT_EQ(s_commonGroupMaps[0].count(), 19u);
    EXPECT_EQ(s_commonAttribMaps[0].count(), 30u);
    EXPECT_EQ(s_commonReservedMaps[0].count(), 10u);
    // The real set holds only cRealFunctionCount entries while the complex set holds all
    // cFunctionCount, which matches the per-function domains checked in FunctionNamesByCode.
    EXPECT_EQ(s_commonFunctions[0][idx(FunctionSet::Real)].count(), priv::cRealFunctionCount);
    EXPECT_EQ(s_commonFunctions[0][idx(FunctionSet::Complex)].count(), priv::cFunctionCount);
    EXPECT_EQ(getCommonAttribEnumValueMap().count(), 38u);
    // The name tables are larger than the default maps (42 attribute names against 30 mapped, 20
    // groups against 19). The difference includes the plot vocabulary, which
    // DefaultNamingHasNoPlotVocabulary shows is absent from naming 0.
    EXPECT_EQ(s_commonAttribNames.size(), 42u);
    EXPECT_EQ(s_commonReservedNames.size(), 20u);
    EXPECT_EQ(s_commonGroupNames.size(), 20u);
    EXPECT_EQ(s_logicalTokenMap.count(), 4u);
    EXPECT_EQ(getNumericTypeMap().count(), 4u);
    EXPECT_EQ(s_specialConstantMap.count(), 4u);
    EXPECT_EQ(s_embeddedParamMap.count(), 10u);
}

// Positions 31 and 32 give the same word, and positions past the last word, 38 and 1000, give an
// empty string rather than failing.
TEST_F(Vocabulary, EnumeratedWordsByPosition)
{
    struct Case
    {
        unsigned pos;
        const char* word;
    } cases[] = {{0, "real"},       {1, "cmplx"},      {10, "NL"},       {13, "DAE"},
                 {24, "Markowitz"}, {26, "Bernoulli"}, {31, "LogGauss"}, {32, "LogGauss"},
                 {33, "ChiSqr"},    {37, "light"},     {38, ""},         {1000, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(getAttribEnumValue(c.pos).c_str(), c.word) << c.pos;
}

// In naming 0 the tag position is 1 and the complex-part indices point at the REAL and IMAG
// functions. SecondReserveKeepsMapsButResetsComplexMarks writes these same values back.
TEST_F(Vocabulary, ComplexDomainAndComplexParts)
{
    EXPECT_STREQ(s_strComplexAttribValue.c_str(), "cmplx");
    EXPECT_EQ(s_tagPosition[0], 1);
    EXPECT_EQ(s_cmplxPartIndex[0][0], static_cast<int>(idx(priv::Function::REAL)));
    EXPECT_EQ(s_cmplxPartIndex[0][1], static_cast<int>(idx(priv::Function::IMAG)));
}

// A code equal to its set's count is one past the end and yields an empty name in either set.
TEST_F(Vocabulary, FunctionNamesByCode)
{
    struct Case
    {
        FunctionSet set;
        unsigned code;
        const char* name;
    } cases[] = {{FunctionSet::Real, 0, "abs"},
                 {FunctionSet::Real, 29, "lim"},
                 {FunctionSet::Real, 33, "round"},
                 {FunctionSet::Complex, 28, "int"},
                 {FunctionSet::Real, priv::cRealFunctionCount, ""},
                 {FunctionSet::Complex, priv::cFunctionCount, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(getFunctionName(c.set, c.code, 0).c_str(), c.name) << c.code;
    // Each function under its row in the complex set, and in the real set unless complex
    // models alone know it.
    for (unsigned code = 0; code < priv::cFunctionCount; ++code)
    {
        const char* word = priv::cFunctionWords[code];
        // Only a function with domain Both is named in the real set; for any other domain the real
        // lookup gives an empty string.
        const bool real = priv::cFunctionDomains[code] == priv::FunctionDomain::Both;
        EXPECT_STREQ(getFunctionName(FunctionSet::Real, code, 0).c_str(), real ? word : "") << word;
        EXPECT_STREQ(getFunctionName(FunctionSet::Complex, code, 0).c_str(), word) << word;
    }
}

// Names of exactly nine characters are packed into their keys and must still be found.
TEST_F(Vocabulary, NineCharacterNamesMatch)
{
    // Both the enumerated-word map and the embedded-parameter map are probed, so each one's key
    // comparison is tested at nine characters.
    const IndexMap& enumWords = getCommonAttribEnumValueMap();
    for (const char* word : {"Markowitz", "Bernoulli"})
        ASSERT_NE(enumWords.find(td::StrKey(word)), nullptr) << word;
    for (const char* name : {"baseIter#", "solState#"})
        ASSERT_NE(s_embeddedParamMap.find(td::StrKey(name)), nullptr) << name;
    EXPECT_EQ(s_commonGroupMaps[0].find(td::StrKey("IterPostP"))->value.group, Group::IterPostP);
    EXPECT_EQ(s_commonGroupMaps[0].find(td::StrKey("BasePostP"))->value.group, Group::BasePostP);
    // The attribute name table stores StrKeys too, so the same nine-character comparison applies
    // to it.
    EXPECT_EQ(s_commonAttribNames[idx(AttribID::BackColor)].name, td::StrKey("backColor"));
}

// find returns null for a word the naming lacks. A found entry carries its payload: the attribute
// id, the end flag or the block-opening flag.
TEST_F(Vocabulary, DefaultNamingHasNoPlotVocabulary)
{
    EXPECT_EQ(s_commonGroupMaps[0].find(td::StrKey("Plots")), nullptr);
    EXPECT_EQ(s_commonReservedMaps[0].find(td::StrKey("linePlot")), nullptr);
    EXPECT_EQ(s_commonAttribMaps[0].find(td::StrKey("minX")), nullptr);
    EXPECT_EQ(s_commonAttribMaps[0].find(td::StrKey("name"))->value.id, AttribID::Name);
    EXPECT_EQ(s_commonReservedMaps[0].find(td::StrKey("end"))->value.isEnd, 1);
    EXPECT_EQ(s_commonReservedMaps[0].find(td::StrKey("switch"))->value.opensBlock, 1);
}

TEST_F(Vocabulary, HeaderParameterTable)
{
    struct Case
    {
        HeaderParam p;
        const char* name;
        AttribKind kind;
        td::BYTE type;
    } cases[] = {
        {HeaderParam::MaxIter, "maxIter", Token::Integer, td::int4},
        {HeaderParam::StartTime, "startTime", Token::Real, td::real8},
        {HeaderParam::DTime, "dTime", Token::Real, td::real8},
        {HeaderParam::EndTime, "endTime", Token::Real, td::real8},
        {HeaderParam::Report, "report", Token::EnumWord, td::int4},
        {HeaderParam::MaxReps, "maxReps", Token::Integer, td::int4},
        {HeaderParam::OutToTxt, "outToTxt", Token::Boolean, td::boolean},
        {HeaderParam::TxtFile, "txtFile", Token::String, td::string8},
        {HeaderParam::NewTab, "newTab", Token::Boolean, td::boolean},
        {HeaderParam::DrawPlots, "drawPlots", Token::Boolean, td::boolean},
    };
    // These settings and no others.
    ASSERT_EQ(std::size(cases), idx(HeaderParam::NA));
    // For each setting, the name, the token kind a value must have and the type of the default
    // Variant must agree.
    for (const Case& c : cases)
    {
        EXPECT_STREQ(getHeaderParamName(c.p), c.name);
        EXPECT_EQ(getHeaderParamKind(c.p), c.kind) << c.name;
        EXPECT_EQ(HeaderDefaultValues[idx(c.p)].getType(), c.type) << c.name;
    }
    // Defaults are read by index in HeaderParam order: 0 maxIter 200, 2 dTime 0.001, 3 endTime
    // 2.0, 4 report 2, 5 maxReps -1, 6 outToTxt false, 7 txtFile empty, 9 drawPlots true.
    EXPECT_EQ(HeaderDefaultValues[0].i4Val(), 200);
    EXPECT_EQ(HeaderDefaultValues[2].r8Val(), 0.001);
    EXPECT_EQ(HeaderDefaultValues[3].r8Val(), 2.0);
    EXPECT_EQ(HeaderDefaultValues[4].i4Val(), 2);
    EXPECT_EQ(HeaderDefaultValues[5].i4Val(), -1);
    EXPECT_FALSE(HeaderDefaultValues[6].boolVal());
    EXPECT_TRUE(HeaderDefaultValues[7].strVal().isEmpty());
    EXPECT_TRUE(HeaderDefaultValues[9].boolVal());
}

// The chosen OK text is global, so the test ends by setting the plain OK type back for the tests
// that follow.
TEST_F(Vocabulary, SolutionOKReportText)
{
    EXPECT_STREQ(getSolutionOKReportString().c_str(), "OK");
    EXPECT_EQ(getSolutionOKReportStringType(SolutionOKReportStringType::OKHand), SolutionOKReportStringType::OK);
    setSolutionOKReportStringType(SolutionOKReportStringType::ThumbsUp);
    EXPECT_STREQ(getSolutionOKReportString().c_str(), "\xF0\x9F\x91\x8D");
    // length counts bytes, so the expected text is four bytes long.
    EXPECT_EQ(getSolutionOKReportString().length(), 4u);
    setSolutionOKReportStringType(SolutionOKReportStringType::OKButton);
    EXPECT_STREQ(getSolutionOKReportString().c_str(), "\xF0\x9F\x86\x97");
    setSolutionOKReportStringType(SolutionOKReportStringType::OK);
    EXPECT_STREQ(getSolutionOKReportString().c_str(), "OK");
}

// Reserving namings again keeps the built maps of naming 0 but sets its tag position to 255 and
// both part indices to -1. The test therefore writes naming 0's defaults back by hand.
TEST_F(Vocabulary, SecondReserveKeepsMapsButResetsComplexMarks)
{
    reserveNamings(1);
    EXPECT_EQ(s_commonGroupMaps[0].count(), 19u);
    EXPECT_EQ(s_commonFunctions[0][1].count(), priv::cFunctionCount);
    EXPECT_EQ(s_tagPosition[0], static_cast<char>(255));
    EXPECT_EQ(s_cmplxPartIndex[0][0], -1);
    EXPECT_EQ(s_cmplxPartIndex[0][1], -1);
    // Put back what the default set-up made, for the other tests of this process.
    s_tagPosition[0] = 1;
    s_cmplxPartIndex[0][0] = static_cast<int>(idx(priv::Function::REAL));
    s_cmplxPartIndex[0][1] = static_cast<int>(idx(priv::Function::IMAG));
}

// The child checks three things. A second naming filled with defaults gets all 19 groups. The
// range MinX to NA yields 12 attributes, and LinePlot to LinePlot yields none, so a range excludes
// its end. A real-function list given as pairs stores the given code, 7 for myFn. The child exits
// 0 only if every check holds.
TEST_F(Vocabulary, RangeAndListSettersOnASecondNaming)
{
    // A naming of its own may carry the plot vocabulary; run in a child so that the
    // process keeps its single default naming.
    EXPECT_EXIT(
        {
            reserveNamings(2);
            setDefaultDataForNaming(1);
            bool ok = s_commonGroupMaps[1].count() == 19;
            reserveNamings(3);
            setCommonGroupNames(2, {Group::Plots, Group::NLEs});
            setCommonAttribNames(2, AttribID::MinX, AttribID::NA);
            setCommonReservedNames(2, ReservedID::LinePlot, ReservedID::LinePlot);
            setCommonRealFunctions(2, nullptr, 0, {{"myFn", 7}});
            ok = ok && s_commonGroupMaps[2].count() == 2 && s_commonGroupMaps[2].find(td::StrKey("Plots")) != nullptr;
            ok = ok && s_commonAttribMaps[2].count() == 12 && s_commonReservedMaps[2].count() == 0;
            ok = ok && s_commonFunctions[2][0].find(td::StrKey("myFn"))->value == 7;
            ok = ok && s_cmplxPartIndex[2][0] == -1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each misuse stops in a death-test child: setting all default data a second time, filling naming
// 0 again, and an empty logical label. Each pattern matches the failed assertion's text.
TEST_F(Vocabulary, MisuseIsCaughtByAssertions)
{
    EXPECT_DEATH(setDefaultDataForAllNamings(), "s_commonAttribNames.size\\(\\) == 0");
    EXPECT_DEATH(setDefaultDataForNaming(0), "lblDict.count\\(\\) == 0");
    EXPECT_DEATH(setLogicalLabels({{"", Token::And}}), "strLen > 0");
}

// A function set, a naming or a setting of nothing sets nothing and finds nothing.
TEST_F(Vocabulary, IndicesOfNothingAreSetNothingAndFindNothing)
{
    // Naming 1 was never reserved in this process, so the attribute setter there does nothing and
    // the function lookup in naming 1 finds nothing; NA as a function set or a header setting
    // behaves the same way.
    setCommonFunctions(FunctionSet::NA, 0, {"f"});
    setCommonAttribNames(1, AttribID::Domain, AttribID::Type);
    EXPECT_TRUE(getFunctionName(FunctionSet::NA, 0, 0).isEmpty());
    EXPECT_TRUE(getFunctionName(FunctionSet::Real, 0, 1).isEmpty());
    EXPECT_EQ(getHeaderParamName(HeaderParam::NA), nullptr);
}

// Emptying the group description table inside a death-test child makes the range setter stop with
// the matched message, and the parent's tables stay untouched.
TEST_F(Vocabulary, RangeSetterNeedsDescriptionTables)
{
    EXPECT_DEATH(
        {
            s_commonGroupNames.clean();
            setCommonGroupNames(0, Group::Model, Group::Vars);
        },
        "First populate4 s_commonGroupNames");
}
} // namespace
