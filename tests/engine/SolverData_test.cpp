/*
 * Tests the solver's build context and its error reporting. A SolverData built over a set of
 * stores and a solver takes its error log, pools and symbol info from the stores and seeds its
 * results from their settings. A ReportCursor writes entries of the form (line,section):text into
 * an ErrorLog, filling each @ with the next argument. Keys reported through a SolverData go to the
 * solver's logger unless they are silenced, and fresh evaluator records from the pools carry fixed
 * defaults. Each test builds its own objects, so no state passes from one test to the next.
 */
#include <string>

#include <gtest/gtest.h>

#include "EngineSupport.h"
#include "SolverData.h"
#include "support/RecordingLog.h"

namespace
{
// Pairs a fresh ErrorLog with a ReportCursor aimed at it, so every entry the cursor adds can be
// read back as one string.
struct Context
{
    sl::ErrorLog log;
    sl::ReportCursor data;
    // Points the cursor at this context's own log before any case writes, so entries from one case
    // never land in another case's log.
    Context() { data.pErrorLog = &log; }
    // Copies the log's text into a std::string so EXPECT_EQ compares contents rather than
    // pointers.
    std::string text() const { return log.toString().c_str(); }
};

// A build context is a view of the solver's stores: it reports into their error log, takes
// records and code from their pools and starts its results from their settings.
TEST(SolverData, DefaultsOfAFreshContext)
{
    sl::SolverStores<double> stores;
    test::FakeSolver<double> solver(1, 0);
    slDbl::SolverData d(stores, solver);
    // With untouched settings, the time and time-step parameter indexes start at -1, the method is
    // trapezoidal, eps is zero and treeOption is 1.
    EXPECT_EQ(d.results.indexOfTParam, -1);
    EXPECT_EQ(d.results.indexOfDeltaTParam, -1);
    EXPECT_EQ(d.results.IntegrationMethod, sl::DAEMethod::Trapezoidal);
    EXPECT_EQ(d.results.eps, 0.0);
    EXPECT_EQ(d.treeOption, 1);
    EXPECT_EQ(d.pSolver, &solver);
    EXPECT_EQ(&d.stores, &stores);
    EXPECT_EQ(d.pErrorLog, &stores.errorLog);
    EXPECT_EQ(d.pEvaluatorPool, &stores.evaluators);
    EXPECT_EQ(d.pInstructionPool, &stores.instructions);
    EXPECT_EQ(d.pSymbolInfo, &stores.symbolInfo);
    EXPECT_EQ(d.currentSection, 0);
    EXPECT_EQ(d.getLog(), nullptr);
    // sectionList maps only some codes to store lists: 6 gives Repeat and 3 gives BasePostProc,
    // while 5 and 7 give null, so a caller must check the result before using it.
    EXPECT_EQ(d.sectionList(5), nullptr);
    EXPECT_EQ(d.sectionList(6), &stores.sections[sl::SolverStores<double>::Repeat]);
    EXPECT_EQ(d.sectionList(3), &stores.sections[sl::SolverStores<double>::BasePostProc]);
    EXPECT_EQ(d.sectionList(7), nullptr);

    // Settings changed before construction show up in the new context's results and current line,
    // so the seeding happens when the SolverData is built.
    stores.settings.indexOfTParam = 2;
    stores.settings.indexOfDeltaTParam = 3;
    stores.settings.line = 9;
    slDbl::SolverData seeded(stores, solver);
    EXPECT_EQ(seeded.results.indexOfTParam, 2);
    EXPECT_EQ(seeded.results.indexOfDeltaTParam, 3);
    EXPECT_EQ(seeded.currentLine, 9u);
    // The settings are read in place.
    stores.settings.inputKind = 1;
    EXPECT_EQ(seeded.settings().inputKind, 1);

    // A default-built CompileContext has no solver and no log, and getSymbolName falls back to "-"
    // for index 0.
    slDbl::CompileContext bare;
    EXPECT_EQ(bare.pSolver, nullptr);
    EXPECT_EQ(bare.getLog(), nullptr);
    EXPECT_STREQ(bare.getSymbolName(0), "-");
}

TEST(SolverData, EntriesBeginWithLineAndSection)
{
    Context c;
    // The section code is printed by name in the prefix. Code 20 has no name, so the second entry
    // shows NDEF; entries are joined by a newline, and "%" replaces the single @.
    c.data.currentLine = 12;
    c.data.currentSection = static_cast<td::BYTE>(sl::ErrorSection::Vars);
    c.data.addError("first");
    EXPECT_EQ(c.text(), "(12,Vars):first");
    c.data.currentLine = 3;
    c.data.currentSection = 20;
    c.data.addError("Differentiation is not defined for operator '@'", "%");
    EXPECT_EQ(c.text(), "(12,Vars):first\n(3,NDEF):Differentiation is not defined for operator '%'");
}

TEST(SolverData, SectionNames)
{
    const char* names[] = {"Other", "RndGens", "Stats",   "Vars", "Params",    "Init",   "PreProc",  "ODEqs",
                           "TFs",   "NLEqs",   "MeasEqs", "ECs",  "ReadModel", "Limits", "PostProc", "RTSolution"};
    // Codes 0 to 15 map onto the names table in order, and the codes past it that are checked
    // here, 16 and 255, both print NDEF.
    for (int i = 0; i < 16; ++i)
        EXPECT_STREQ(sl::errorSectionName(static_cast<td::BYTE>(i)), names[i]);
    EXPECT_STREQ(sl::errorSectionName(16), "NDEF");
    EXPECT_STREQ(sl::errorSectionName(255), "NDEF");
}

TEST(SolverData, SubstitutionTakesArgumentsInOrder)
{
    struct Case
    {
        const char* name;
        std::string (*write)(Context&);
        const char* expected;
    } cases[] = {
        {"second @ kept",
         [](Context& c) {
             c.data.addError("a @ b @", "x");
             return c.text();
         },
         "(0,Other):a x b @"},
        {"third argument dropped",
         [](Context& c) {
             // Two @ and three arguments: x and y fill the marks in order and z is never written.
             c.data.addError("@-@", "x", "y", "z");
             return c.text();
         },
         "(0,Other):x-y"},
        {"no @",
         [](Context& c) {
             c.data.addError("plain", "x");
             return c.text();
         },
         "(0,Other):plain"},
        {"number kinds",
         [](Context& c) {
             // Unsigned 16-bit, signed 32-bit, unsigned 32-bit and 64-bit values all print in
             // decimal; for example, 1 << 40 prints as 1099511627776.
             c.data.addError("@ @ @ @", td::UINT2(65535), td::INT4(-7), td::UINT4(4000000000u), td::LUINT8(1ull << 40));
             return c.text();
         },
         "(0,Other):65535 -7 4000000000 1099511627776"},
        {"strings and null",
         [](Context& c) {
             // A null char pointer fills its @ with nothing, giving an empty pair of brackets.
             c.data.addError("[@][@]", td::String("name"), static_cast<const char*>(nullptr));
             return c.text();
         },
         "(0,Other):[name][]"},
        {"empty text",
         [](Context& c) {
             c.data.addError("");
             return c.text();
         },
         "(0,Other):"},
        {"explicit line and section",
         [](Context& c) {
             // The static form takes the log, line and section directly instead of the cursor's
             // fields; section 2 prints as Stats.
             sl::ReportCursor::addErrorEntry(c.log, 5, 2, "@ at @", td::String("s"), td::LUINT8(9));
             return c.text();
         },
         "(5,Stats):s at 9"},
    };
    for (const Case& c : cases)
    {
        Context ctx;
        EXPECT_EQ(c.write(ctx), c.expected) << c.name;
    }
}

// Passing 16 as the section puts the current section in the prefix (3 gives Vars with Var#).
// Passing 12 puts ReadModel there, while the label still follows current section 4 and reads Par#.
TEST(SolverData, ItemLocationTexts)
{
    struct Case
    {
        td::BYTE current;
        td::BYTE section;
        const char* expected;
    } cases[] = {
        {3, 16, "(0,Vars):Var#: 5"},
        {9, 16, "(0,NLEqs):Eq#: 5"},
        {1, 16, "(0,RndGens):RndGen#: 5"},
        {4, 12, "(0,ReadModel):Par#: 5"},
    };
    for (const Case& c : cases)
    {
        Context ctx;
        ctx.data.currentSection = c.current;
        ctx.data.itemLocationText(5, c.section);
        EXPECT_EQ(ctx.text(), c.expected);
    }
    Context ctx;
    ctx.data.currentSection = 13;
    // Current section 13 (Limits) with section 16 keeps Limits in the prefix and writes both the
    // group number and the equation number.
    ctx.data.groupItemLocationText(2, 7, 16);
    EXPECT_EQ(ctx.text(), "(0,Limits):Group#: 2; Eq#: 7");
}

TEST(SolverData, KeysGoToTheSolversLogger)
{
    test::RecordingLog log;
    test::FakeSolver<double> solver(1, 0);
    solver.pLog = &log;
    sl::SolverStores<double> stores;
    slDbl::SolverData d(stores, solver);
    d.reportKey("@SC.Key", 3, 4);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, "@SC.Key");
    EXPECT_EQ(log.messages[0].type, sc::ILog::Error);
    EXPECT_EQ(log.messages[0].slot, test::RecordingLog::Slot::KeyAt);
    EXPECT_EQ(log.messages[0].line, 3u);
    EXPECT_EQ(log.messages[0].col, 4u);
    // With a solver present, symbol names come from it, and the test solver answers "sym".
    EXPECT_STREQ(d.getSymbolName(0), "sym");
    // While keys are silenced (the XML road) none reaches the logger: the first is held.
    d.keysSilenced = 1;
    d.reportKey("@SC.Other", 5, 6);
    EXPECT_EQ(d.getLog(), nullptr);
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_STREQ(d.heldKey.key, "@SC.Other");
    EXPECT_EQ(d.heldKey.column, 6u);
}

// Each of three fresh evaluators from the pools has the same defaults: target index -1, target
// kind 1, the Code type, signal 6 and the '=' operator.
TEST(SolverData, EvaluatorRecordsCarryTheirDefaults)
{
    test::Pools<double> pools;
    for (int i = 0; i < 3; ++i)
    {
        sl::Evaluator<double>* e = pools.data.newEvaluator();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getTargetIndex(), -1);
        EXPECT_EQ(e->getTargetKind(), 1);
        EXPECT_EQ(e->getType(), sl::Evaluator<double>::Type::Code);
        EXPECT_EQ(e->getSignal(), 6);
        EXPECT_EQ(e->getOperator(), '=');
    }
}
} // namespace
