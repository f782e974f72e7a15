// A host's road through the shared solver library, built against Include/ and libeqnKit
// alone: whatever a host calls must be exported, whatever it includes must be public.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cnt/SafeFullVector.h>
#include <cnt/StringBuilder.h>
#include <sc/Naming.h>
#include <sc/SCLib.h>
#include <sc/SolverFactories.h>
#include <sc/TokenizedModel.h>
#include <td/String.h>
#include <td/Variant.h>

#include "HostLog.h"
#include "support/Vocabulary.h"

namespace
{
using test::HostLog;

// Hands each key back as its own text; the tokenized model is given it to turn message keys into
// text.
td::String keepKey(const char* key) { return td::String(key); }

// Bundles what a load needs. The logger, header values and naming outlive each load, so one
// instance can load twice; info and the header answers are written only when a load succeeds.
struct HostLoad
{
    HostLog log;
    cnt::SafeFullVector<td::Variant> header;
    sc::Naming naming;

    bool load(const char* text)
    {
        test::ensureDefaultVocabulary();
        // Empties the table before each load, so a second load never inherits the first one's
        // symbols; the bad-text test checks this by finding no parameters after its failed load.
        naming.clean();
        // The model is local, so only what load copies out (info, header answers, the naming)
        // stays after it returns.
        sc::TokenizedModel model(&log, header, keepKey, naming, 0);
        if (!model.loadFromString(td::String(text)))
            return false;
        info = model.getModelInfo(sc::ModelLevel::Main);
        maxIterAnswer = model.getHeaderParamValue(sc::HeaderParam::MaxIter, maxIter);
        dTimeAnswer = model.getHeaderParamValue(sc::HeaderParam::DTime, dTime);
        return true;
    }

    sc::_MI info;
    int maxIter = 0;
    int maxIterAnswer = 0;
    double dTime = 0.0;
    int dTimeAnswer = 0;
};

// Solves x = y with x² + y² = 4, so x = y = √2 ≈ 1.41421356; both variables are outputs, so a
// solver reports two output indices.
const char* const circle = "Header:\n"
                           "maxIter = 50 report = All\n"
                           "end\n"
                           "Model [type = NL, eps = 1e-8]:\n"
                           "Vars [out = true]:\n"
                           "x = 1; y = 1\n"
                           "Params:\n"
                           "r = 2\n"
                           "NLEs:\n"
                           "x^2 + y^2 = r^2\n"
                           "x - y = 0\n"
                           "end\n";
} // namespace

TEST(HostRoad, LoadsAModelThroughTheExportedInterface)
{
    HostLoad host;
    ASSERT_TRUE(host.load(circle));
    EXPECT_TRUE(host.log.messages.empty());
    EXPECT_EQ(host.info.type, 0);
    EXPECT_EQ(host.info.complex, 0);
    EXPECT_EQ(host.info.eps, 1e-8);
    EXPECT_EQ(host.maxIterAnswer, 1);
    EXPECT_EQ(host.maxIter, 50);
    // dTime keeps its default when the header does not name it.
    EXPECT_EQ(host.dTimeAnswer, 1);
    EXPECT_EQ(host.dTime, 0.001);

    ASSERT_EQ(host.naming.getNumberOfVars(sc::ModelLevel::Main), 2u);
    ASSERT_EQ(host.naming.getNumberOfParams(sc::ModelLevel::Main), 1u);
    EXPECT_STREQ(host.naming.getVarName(1, sc::ModelLevel::Main)->c_str(), "y");
    EXPECT_STREQ(host.naming.getParamName(0, sc::ModelLevel::Main)->c_str(), "r");
}

TEST(HostRoad, ABadTextReachesTheHostsLogger)
{
    HostLoad host;
    ASSERT_TRUE(host.load(circle));
    // A second load clears the table first; the error reaches the logger with its position
    // in the model text, lines counted from its first.
    EXPECT_FALSE(host.load("Header:\nend\nModel [type = NL]:\nVars:\nx = 1\nNLEs:\nx + $ = 0\nend\n"));
    ASSERT_EQ(host.log.messages.size(), 1u);
    EXPECT_EQ(host.log.messages.front(), "@ML.UnexpectedToken:$@7:5");
    // The failed load still cleared the naming, so the first load's parameter r is gone.
    EXPECT_EQ(host.naming.getNumberOfParams(sc::ModelLevel::Main), 0u);
}

TEST(HostRoad, SolvesThroughTheExportedSolverInterface)
{
    HostLoad host;
    test::ensureDefaultVocabulary();
    // Builds the model here rather than through load, because init needs a model that is still
    // alive; load's model is destroyed when it returns.
    sc::TokenizedModel model(&host.log, host.header, keepKey, host.naming, 0);
    ASSERT_TRUE(model.loadFromString(td::String(circle)));
    sc::ISolver<double>* pSolver = sc::createDblNRSolver(&host.log, 50);
    ASSERT_NE(pSolver, nullptr);
    ASSERT_TRUE(pSolver->init(&host.naming, model, true));
    // Tightens the model's eps of 1e-8 so that the 1e-12 tolerance on x below can hold.
    pSolver->setEps(1e-12);
    EXPECT_EQ(pSolver->solve(), sc::Solution::OK);
    double x = 0;
    ASSERT_TRUE(pSolver->getVariableValue("x", x));
    EXPECT_NEAR(x, 1.4142135623730951, 1e-12);
    cnt::SafeFullVector<td::UINT4> out;
    EXPECT_TRUE(pSolver->getOutputSymbolIndices(out));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(host.log.messages.empty());
    pSolver->release();
}

TEST(HostRoad, FoundationFunctionsOfThePublicHeaders)
{
    // The library's start-up sets the solution report text.
    EXPECT_STREQ(sc::getSolutionOKReportString().c_str(), "OK");
    cnt::StringBuilder<64> text;
    text.append(0.25);
    EXPECT_STREQ(text.toString().c_str(), "0.25");
    EXPECT_EQ(td::classifyNumber("-12"), 2);
}
