// A host that passes an index of nothing to an exported call: every call that takes an index
// (of a symbol, a kind, a group, a level, a setting or a naming) answers null, false, -1,
// the empty text or an empty record, changes nothing, and the host goes on. Built against
// Include/ and the shared libraries alone.
#include <climits>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cnt/Figure.h>
#include <cnt/PushBackVector.h>
#include <cnt/SafeFullVector.h>
#include <sc/IFigureEvaluator.h>
#include <sc/ModelFactories.h>
#include <sc/Naming.h>
#include <sc/SCLib.h>
#include <sc/SolverFactories.h>
#include <sc/TokenizedModel.h>
#include <td/String.h>
#include <td/Variant.h>

#include "HostLog.h"

namespace
{
using Cmplx = std::complex<double>;

td::String keepKey(const char* key) { return td::String(key); }

// The model library fills the vocabulary with its first model; the host then reserves a
// second naming for plots, as a host that records figures does, and a third it leaves empty.
void setUpVocabulary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    sc::createRealStaticModel(sc::IStatic::NLE, nullptr, 10)->release();
    sc::reserveNamings(3);
    sc::setDefaultDataForNaming(0);
    sc::setPlotDataForNaming(1);
}

// Indices below every range.
const td::INT4 cNegative[] = {-1, -5, INT_MIN};
// A symbol index past the names of every model here (variables, parameters, the names the
// build adds and the solver-status symbols).
constexpr td::INT4 cPastEverySymbol = 100000;

// A model of two variables and one parameter of each solver kind, with the kind's factory.
template <typename T> struct Kind
{
    const char* name;
    sc::ISolver<T>* (*make)(sc::ILog*);
    const char* body;
};

const char* const cNL = "Vars:\nx = 1\ny = 1\nParams:\np = 3\nNLEs:\nx + y = p\nx - y = 1\nend\n";
const char* const cWLS = "Vars:\nx = 1\ny = 1\nParams:\np = 3\nWLSEs:\nx + y = p\nx - y = 1\nend\n";
const char* const cDAE = "Vars:\nx = 1\ny = 1\nParams:\np = 3\nODEs:\nx' = -x\nNLEs:\ny = p*x\nend\n";
const char* const cODE = "Vars:\nx = 1\ny = 1\nParams:\np = 3\nODEs:\nx' = -x\ny' = -p*y\nend\n";

template <typename T> std::vector<Kind<T>> kinds()
{
    if constexpr (std::is_same_v<T, double>)
        return {{"NL", [](sc::ILog* p) { return sc::createDblNRSolver(p, 50); }, cNL},
                {"WLS", [](sc::ILog* p) { return sc::createDblWLSSolver(p, 50); }, cWLS},
                {"DAE", [](sc::ILog* p) { return sc::createDblDAESolver(p, 50); }, cDAE},
                {"ODE", [](sc::ILog* p) { return sc::createDblODESolver(p); }, cODE}};
    else
        return {{"NL", [](sc::ILog* p) { return sc::createCmplxNRSolver(p, 50); }, cNL},
                {"WLS", [](sc::ILog* p) { return sc::createCmplxWLSSolver(p, 50); }, cWLS},
                {"DAE", [](sc::ILog* p) { return sc::createCmplxDAESolver(p, 50); }, cDAE},
                {"ODE", [](sc::ILog* p) { return sc::createCmplxODESolver(p); }, cODE}};
}

template <typename T> std::string modelText(const Kind<T>& kind)
{
    const std::string domain = std::is_same_v<T, double> ? "" : ", domain = cmplx";
    return "Header:\nend\nModel [type = " + std::string(kind.name) + domain + "]:\n" + kind.body;
}

// One call of the solver interface with one index: true when it refused the index as its
// header says (and wrote nothing); the first index it refuses follows from the counts.
template <typename T> struct SolverCall
{
    const char* name;
    std::function<td::INT4(sc::ISolver<T>&)> firstRefused;
    std::function<bool(sc::ISolver<T>&, td::INT4)> refuses;
    // A call of the Jacobian, which the ODE solver has none of (it writes no label).
    bool jacobian = false;
};

template <typename T> std::vector<SolverCall<T>> solverCalls()
{
    using S = sc::ISolver<T>;
    auto vars = [](S& s) { return static_cast<td::INT4>(s.getNumberOfVariables()); };
    auto params = [](S& s) { return static_cast<td::INT4>(s.getNumberOfParameters()); };
    auto symbols = [](S& s) { return static_cast<td::INT4>(s.getNumberOfVariables() + s.getNumberOfParameters()); };
    // A getter that refuses leaves its out-value as it was.
    auto keeps = [](bool (S::*get)(td::INT4, T&)) {
        return [get](S& s, td::INT4 i) {
            T out(5);
            return !(s.*get)(i, out) && out == T(5);
        };
    };
    return {
        {"getVariableName", vars, [](S& s, td::INT4 i) { return s.getVariableName(i) == nullptr; }},
        {"getParameterName", params,
         [](S& s, td::INT4 i) { return s.getParameterName(static_cast<td::UINT4>(i)) == nullptr; }},
        // Past the parameters stand the names the build added and the status symbols.
        {"getSymbolName", [](S&) { return cPastEverySymbol; },
         [](S& s, td::INT4 i) { return s.getSymbolName(i) == nullptr; }},
        {"getVariableValue", vars, keeps(&S::getVariableValue)},
        {"getParameterValue", params, keeps(&S::getParameterValue)},
        {"getSymbolValue", symbols, keeps(&S::getSymbolValue)},
        {"setVariableValue", vars, [](S& s, td::INT4 i) { return !s.setVariableValue(i, T(5)); }},
        {"setParameterValue", params, [](S& s, td::INT4 i) { return !s.setParameterValue(i, T(5)); }},
        {"formatJacobianLabel", vars,
         [](S& s, td::INT4 i) {
             char label[32] = "unchanged";
             return s.formatJacobianLabel(label, sizeof(label), 0, i) == -1 && label[0] == '\0';
         },
         true},
    };
}

// Every call of the table refuses every index of nothing and leaves the values as they
// were; the last index in range is answered, so that the table's checks can fail.
template <typename T> void expectIndicesRefused(sc::ISolver<T>& solver, const std::string& where)
{
    const td::UINT4 n = solver.getNumberOfVariables() + solver.getNumberOfParameters();
    T* values = solver.getVariableValuesPtr();
    const std::vector<T> before(values, values + n);
    const bool hasJacobian = solver.getSolverType() != sc::SolverType::ODE;
    for (const SolverCall<T>& call : solverCalls<T>())
    {
        if (call.jacobian && !hasJacobian)
            continue;
        const td::INT4 first = call.firstRefused(solver);
        for (td::INT4 i : {first, first + 7, INT_MAX, -1, -5, INT_MIN})
        {
            EXPECT_TRUE(call.refuses(solver, i)) << where << ": " << call.name << "(" << i << ")";
        }
        EXPECT_EQ(std::vector<T>(values, values + n), before) << where << ": " << call.name;
        if (first > 0 && first != cPastEverySymbol)
        {
            EXPECT_FALSE(call.refuses(solver, first - 1)) << where << ": " << call.name << "(" << first - 1 << ")";
        }
        std::copy(before.begin(), before.end(), values);
    }
}

template <typename T> class HostIndices : public ::testing::Test
{
};
using ValueTypes = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(HostIndices, ValueTypes);

TYPED_TEST(HostIndices, EverySolverKindRefusesIndicesOfNoSymbolBeforeAndAfterItsBuild)
{
    using T = TypeParam;
    setUpVocabulary();
    for (const Kind<T>& kind : kinds<T>())
    {
        test::HostLog log;
        sc::ISolver<T>* pSolver = kind.make(&log);
        ASSERT_NE(pSolver, nullptr) << kind.name;
        expectIndicesRefused(*pSolver, std::string(kind.name) + " unbuilt");
        // A time-stepping solver takes its time only into a model that has it.
        if (sc::ITime* pTime = pSolver->getTime())
            pTime->setTime(1.0, 0.5);

        cnt::SafeFullVector<td::Variant> header;
        sc::Naming naming;
        sc::TokenizedModel model(&log, header, keepKey, naming, 0);
        ASSERT_TRUE(model.loadFromString(td::String(modelText(kind).c_str()))) << kind.name;
        EXPECT_FALSE(pSolver->init(nullptr, model, true)) << kind.name;
        ASSERT_TRUE(pSolver->init(&naming, model, true)) << kind.name;
        EXPECT_STREQ(pSolver->getVariableName(1), "y") << kind.name;
        expectIndicesRefused(*pSolver, kind.name);

        // The time-stepping kinds: a method outside their own, a signal of no kind, a run
        // without a consumer to stop it and steps reported to no consumer; then they step.
        if (sc::ITime* pTime = pSolver->getTime())
        {
            pTime->setIntegrationMethod(200);
            dynamic_cast<sc::ISignal*>(pSolver)->signal(200);
            EXPECT_FALSE(pSolver->simulate(0.0, 0.1, 1.0, nullptr, 1)) << kind.name;
            pSolver->setStepReporting(1);
            pSolver->setStepSize(0.1);
            ASSERT_TRUE(pSolver->reset(0.0)) << kind.name;
        }
        EXPECT_EQ(pSolver->getTime() ? pSolver->step(2) : pSolver->solve(), sc::Solution::OK) << kind.name;
        EXPECT_TRUE(log.messages.empty()) << kind.name << ": " << log.messages.front();
        pSolver->release();
    }
}

// The model interface: indices of no symbol fail the call, and an out-vector of a failed
// value call is emptied (or holds 0 at each index of nothing, for the parameters).
TYPED_TEST(HostIndices, ModelObjectsRefuseIndicesOfNoSymbolAndEmptyWhatTheyFailToFill)
{
    using T = TypeParam;
    test::HostLog log;
    sc::IModel<T, sc::IStatic>* pModel = nullptr;
    if constexpr (std::is_same_v<T, double>)
        pModel = sc::createRealStaticModel(sc::IStatic::NLE, &log, 50);
    else
        pModel = sc::createCmplxStaticModel(sc::IStatic::NLE, &log, 50);
    std::string text = modelText(kinds<T>()[0]);
    text.replace(text.find("Vars:"), 5, "Vars [out = true]:");
    ASSERT_TRUE(pModel->initFromString(td::String(text.c_str())));
    auto indices = [](td::UINT4 first, td::UINT4 second) {
        cnt::SafeFullVector<td::UINT4> v(2);
        v[0] = first;
        v[1] = second;
        return v;
    };
    // Symbol 3 is none of x, y, p (parameter 1 none of p); 2^31 turns negative in the
    // solver's signed index.
    for (td::UINT4 bad : {3u, 0x80000000u, 0xFFFFFFFFu})
    {
        cnt::SafeFullVector<T> out(5);
        EXPECT_FALSE(pModel->getOutputSymbolValues(indices(0, bad), out)) << bad;
        EXPECT_EQ(out.size(), 0u) << bad;
        EXPECT_EQ(pModel->getOutputSymbolNames(indices(bad, 1)).size(), 0u) << bad;
        const td::UINT4 badParam = bad == 3u ? 1u : bad;
        EXPECT_FALSE(pModel->getParameterValues(indices(0, badParam), out)) << bad;
        ASSERT_EQ(out.size(), 2u) << bad;
        EXPECT_EQ(out[0], T(3)) << bad;
        EXPECT_EQ(out[1], T(0)) << bad;
        cnt::SafeFullVector<T> values(2);
        EXPECT_FALSE(pModel->setParameterValues(indices(badParam, badParam), values)) << bad;
    }
    cnt::SafeFullVector<T> out(5);
    EXPECT_FALSE(pModel->getOutputSymbolValues(cnt::SafeFullVector<td::UINT4>(1), out));
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(pModel->getSolverInterface()->solve(), sc::Solution::OK);
    EXPECT_TRUE(pModel->getOutputSymbolValues(indices(0, 1), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(std::abs(out[0] - T(2)), 0.0, 1e-6);
    pModel->release();
}

// The symbol table, the tokenized model and the vocabulary: kinds, groups, levels, settings
// and namings outside their enums or their reservation find nothing.
TEST(HostIndices, TheFrontEndFindsNothingForIndicesOfNothing)
{
    setUpVocabulary();
    test::HostLog log;
    cnt::SafeFullVector<td::Variant> header;
    sc::Naming naming;
    const sc::Naming& constNaming = naming;
    const auto noKind = static_cast<sc::UserLabel>(200);
    const auto noLevel = static_cast<sc::ModelLevel>(7);
    const auto noSetting = static_cast<sc::HeaderParam>(200);
    const sc::ModelLevel main = sc::ModelLevel::Main;

    // Before any load: nothing declared, no header values.
    sc::TokenizedModel model(&log, header, keepKey, naming, 0);
    int maxIter = -7;
    EXPECT_EQ(model.getHeaderParamValue(sc::HeaderParam::MaxIter, maxIter), 0);
    EXPECT_EQ(maxIter, -7);
    EXPECT_EQ(model.getReportingType(), sc::Report::Other);
    EXPECT_EQ(naming.getVarName(0, main), nullptr);

    const std::string text =
        "Header:\nreport = All\nend\nModel [type = NL, eps = 1e-9]:\nVars [out = true]:" + std::string(cNL).substr(5);
    ASSERT_TRUE(model.loadFromString(td::String(text.c_str())));
    EXPECT_EQ(naming.getVarName(2, main), nullptr);
    EXPECT_EQ(naming.getParamName(1, main), nullptr);
    EXPECT_EQ(naming.getVarName(0, sc::ModelLevel::Sub), nullptr);
    EXPECT_EQ(naming.getUserLabelName(noKind, 0, main), nullptr);
    EXPECT_EQ(naming.getNumberOfUserLabels(noKind, main), 0u);
    const td::PoolString* pY = naming.getVarName(1, main);
    ASSERT_NE(pY, nullptr);
    EXPECT_EQ(naming.getUserLabelPos(noKind, pY, main), -1);
    EXPECT_EQ(naming.getVarPos(pY, noLevel), -1);
    EXPECT_EQ(naming.getUserSymbolMap(noKind), nullptr);
    EXPECT_EQ(constNaming.getUserSymbolMap(noKind), nullptr);
    EXPECT_EQ(naming.getUserSymbolMap(noKind, main), nullptr);
    EXPECT_EQ(naming.getUserSymbolSubModelMap(noKind), nullptr);
    EXPECT_EQ(constNaming.getUserSymbolSubModelMap(noKind), nullptr);
    EXPECT_EQ(naming.getUserSymbolMap(sc::UserLabel::Param)->size(), 1u);

    for (auto [g, level] : {std::pair{static_cast<sc::Group>(200), main}, std::pair{sc::Group::NA, main},
                            std::pair{sc::Group::NLEs, noLevel}})
    {
        EXPECT_TRUE(model.getGroup(g, level).atEnd());
        EXPECT_EQ(model.getNumberOfExpressions(g, level), 0u);
        EXPECT_FALSE(model.getGroupPlace(g, level).isSet());
    }
    EXPECT_EQ(model.getNumberOfExpressions(sc::Group::NLEs, main), 2u);
    EXPECT_EQ(model.getNumberOfExpressionsInLevel(noLevel), 0u);
    EXPECT_EQ(model.getNumberOfLimits(noLevel), 0u);
    EXPECT_EQ(model.getIndexOfTimeParam(noLevel), -1);
    EXPECT_EQ(model.getIndexOfDeltaTimeParam(noLevel), -1);
    EXPECT_EQ(model.getModelInfo(noLevel).eps, 0.0);
    EXPECT_EQ(model.getModelInfo(main).eps, 1e-9);
    td::Variant v;
    EXPECT_FALSE(model.getHeaderVariantValue(noSetting, v));
    EXPECT_TRUE(model.getHeaderParamString(noSetting).isEmpty());
    EXPECT_FALSE(model.getHeaderValuePlace(noSetting).isSet());
    EXPECT_EQ(model.getReportingType(), sc::Report::All);
    sc::TokenizedModel::iterator equation = model.getGroup(sc::Group::NLEs, main);
    ++equation;
    EXPECT_EQ(equation.exprToken(0).kind, sc::Token::Var);
    EXPECT_EQ(equation.exprToken(equation.line().nExpr).kind, sc::Token::Error);
    double colour = -7;
    EXPECT_FALSE(model.getGroup(sc::Group::Model, main).getAttrib(sc::AttribID::ColorL, colour));
    EXPECT_EQ(colour, -7);
    // Room for one of the two output variables: the first is marked.
    ASSERT_EQ(model.countOutSymbols(), 2u);
    cnt::SafeFullVector<sc::_SI> symbols(1);
    model.populateOutSymbols(symbols, 0);
    EXPECT_EQ(symbols[0].kind, 2);

    // A naming no reservation made loads nothing and is set nothing.
    sc::TokenizedModel unreserved(&log, header, keepKey, naming, 9);
    EXPECT_FALSE(unreserved.loadFromString(td::String(text.c_str())));
    EXPECT_FALSE(unreserved.loadFromEditor(nullptr, true, sc::Domain::Real));
    sc::setDefaultDataForNaming(9);
    sc::setPlotDataForNaming(9);
    sc::setCommonFunctions(sc::FunctionSet::NA, 0, {"f"});
    sc::setCommonGroupNames(9, {sc::Group::Vars});
    // Ranges past the end of a table end there.
    sc::setCommonGroupNames(2, static_cast<sc::Group>(200), static_cast<sc::Group>(250));
    sc::setCommonAttribNames(2, sc::AttribID::Domain, static_cast<sc::AttribID>(250));
    EXPECT_EQ(sc::s_commonGroupMaps[2].count(), 0u);
    EXPECT_EQ(sc::s_commonAttribMaps[2].count(), sc::idx(sc::AttribID::NA) - sc::idx(sc::AttribID::Domain));
    EXPECT_TRUE(sc::getFunctionName(sc::FunctionSet::Real, 0, 9).isEmpty());
    EXPECT_TRUE(sc::getFunctionName(sc::FunctionSet::NA, 0, 0).isEmpty());
    EXPECT_FALSE(sc::getFunctionName(sc::FunctionSet::Real, 0, 0).isEmpty());
    EXPECT_EQ(sc::getHeaderParamName(noSetting), nullptr);
    EXPECT_EQ(sc::getHeaderParamKind(noSetting), sc::AttribKind::Error);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
}

// A figure evaluator over a solver that built another model than the one it is given: a
// plot that reads a variable or parameter the solver has not defines nothing.
TEST(HostIndices, AFigureEvaluatorRefusesPlotsOfSymbolsItsSolverHasNot)
{
    setUpVocabulary();
    test::HostLog log;
    cnt::SafeFullVector<td::Variant> header;
    auto load = [&](sc::Naming& naming, const char* symbols, const char* plot) {
        auto pModel = std::make_unique<sc::TokenizedModel>(&log, header, keepKey, naming, 1);
        const std::string text = std::string("Header:\nend\nModel [type = NL]:\nVars:\n") + symbols +
                                 "NLEs:\nx = 2\nPlots:\nlinePlot:\n" + plot + "end\nend\n";
        EXPECT_TRUE(pModel->loadFromString(td::String(text.c_str()))) << text;
        return pModel;
    };
    sc::Naming own;
    const auto pOwn = load(own, "x = 1\nParams:\nk = 4\n", "@x << k\n@y << x\n");
    sc::ISolver<double>* pSolver = sc::createDblNRSolver(&log, 50);
    ASSERT_TRUE(pSolver->init(&own, *pOwn, true));
    ASSERT_EQ(pSolver->solve(), sc::Solution::OK);
    sc::IFigureEvaluator<double>* pFigures = sc::createDblPlotEvaluator(&log);
    cnt::PushBackVector<cnt::Figure> figures;

    // A variable and a parameter past the solver's one each: the second of each kind.
    const char* const plots[] = {"@x << k\n@y << y\n", "@x << m\n@y << x\n"};
    for (const char* plot : plots)
    {
        sc::Naming other;
        const auto pOther = load(other, "x = 1\ny = 2\nParams:\nk = 4\nm = 5\n", plot);
        ASSERT_TRUE(pFigures->init(*pOwn, pSolver)) << plot;
        EXPECT_FALSE(pFigures->init(*pOther, pSolver)) << plot;
        EXPECT_TRUE(pFigures->evaluate()) << plot;
        EXPECT_FALSE(pFigures->buildFigures(figures)) << plot;
    }
    ASSERT_TRUE(pFigures->init(*pOwn, pSolver));
    EXPECT_TRUE(pFigures->evaluate());
    ASSERT_TRUE(pFigures->buildFigures(figures));
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].xAxis().points[0], 4.0);
    EXPECT_EQ(figures[0].yAxis(0).points[0], 2.0);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
    pFigures->release();
    pSolver->release();
}
} // namespace
