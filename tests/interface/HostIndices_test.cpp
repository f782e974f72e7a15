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
// second naming for plots, as a host that records figures does.
void setUpVocabulary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    sc::createRealStaticModel(sc::IStatic::NLE, nullptr, 10)->release();
    sc::reserveNamings(2);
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
    const T seen(5);
    return {
        {"getVariableName", vars, [](S& s, td::INT4 i) { return s.getVariableName(i) == nullptr; }},
        {"getParameterName", params,
         [](S& s, td::INT4 i) { return s.getParameterName(static_cast<td::UINT4>(i)) == nullptr; }},
        // Past the parameters stand the names the build added and the status symbols.
        {"getSymbolName", [](S&) { return cPastEverySymbol; },
         [](S& s, td::INT4 i) { return s.getSymbolName(i) == nullptr; }},
        {"getVariableValue", vars,
         [seen](S& s, td::INT4 i) {
             T out = seen;
             return !s.getVariableValue(i, out) && out == seen;
         }},
        {"getParameterValue", params,
         [seen](S& s, td::INT4 i) {
             T out = seen;
             return !s.getParameterValue(i, out) && out == seen;
         }},
        {"getSymbolValue", symbols,
         [seen](S& s, td::INT4 i) {
             T out = seen;
             return !s.getSymbolValue(i, out) && out == seen;
         }},
        {"setVariableValue", vars, [seen](S& s, td::INT4 i) { return !s.setVariableValue(i, seen); }},
        {"setParameterValue", params, [seen](S& s, td::INT4 i) { return !s.setParameterValue(i, seen); }},
        {"formatJacobianLabel", vars,
         [](S& s, td::INT4 i) {
             char label[32] = "unchanged";
             return s.formatJacobianLabel(label, sizeof(label), 0, i) == -1 && label[0] == '\0';
         },
         true},
    };
}

// Every call of the table refuses every index of nothing; the last index in range is
// answered (so the table's checks can fail), and the values stay as they were.
template <typename T> void expectIndicesRefused(sc::ISolver<T>& solver, const std::string& where)
{
    const td::UINT4 n = solver.getNumberOfVariables() + solver.getNumberOfParameters();
    std::vector<T> before(n);
    if (n > 0)
        std::copy(solver.getVariableValuesPtr(), solver.getVariableValuesPtr() + n, before.begin());
    const bool hasJacobian = solver.getSolverType() != sc::SolverType::ODE;
    for (const SolverCall<T>& call : solverCalls<T>())
    {
        if (call.jacobian && !hasJacobian)
            continue;
        const td::INT4 first = call.firstRefused(solver);
        std::vector<td::INT4> bad{first, first + 7, INT_MAX};
        bad.insert(bad.end(), std::begin(cNegative), std::end(cNegative));
        for (td::INT4 i : bad)
        {
            EXPECT_TRUE(call.refuses(solver, i)) << where << ": " << call.name << "(" << i << ")";
        }
    }
    const T* after = solver.getVariableValuesPtr();
    for (td::UINT4 i = 0; i < n; ++i)
        EXPECT_EQ(after[i], before[i]) << where << ": symbol " << i;
    for (const SolverCall<T>& call : solverCalls<T>())
    {
        const td::INT4 last = call.firstRefused(solver) - 1;
        if (last >= 0 && last + 1 != cPastEverySymbol && (hasJacobian || !call.jacobian))
        {
            EXPECT_FALSE(call.refuses(solver, last)) << where << ": " << call.name << "(" << last << ")";
        }
    }
    // What the calls in range wrote is undone.
    for (td::UINT4 i = 0; i < n; ++i)
        solver.getVariableValuesPtr()[i] = before[i];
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
        EXPECT_EQ(pSolver->getNumberOfVariables(), 2u) << kind.name;
        expectIndicesRefused(*pSolver, kind.name);
        EXPECT_STREQ(pSolver->getVariableName(1), "y") << kind.name;

        // The time-stepping kinds: a method outside their own, a signal of no kind, a run
        // without a consumer to stop it and steps reported to no consumer.
        sc::ITime* pTime = pSolver->getTime();
        if (pTime)
        {
            pTime->setIntegrationMethod(200);
            pTime->setIntegrationMethod(1);
            dynamic_cast<sc::ISignal*>(pSolver)->signal(200);
            EXPECT_FALSE(pSolver->simulate(0.0, 0.1, 1.0, nullptr, 1)) << kind.name;
            pSolver->setStepReporting(1);
            pSolver->setStepSize(0.1);
            ASSERT_TRUE(pSolver->reset(0.0)) << kind.name;
            EXPECT_EQ(pSolver->step(2), sc::Solution::OK) << kind.name;
            T x = 0;
            ASSERT_TRUE(pSolver->getVariableValue(0, x));
            EXPECT_NEAR(std::abs(x), std::exp(-0.2), 2e-3) << kind.name;
        }
        else
        {
            EXPECT_EQ(pSolver->solve(), sc::Solution::OK) << kind.name;
            T x = 0;
            ASSERT_TRUE(pSolver->getVariableValue(0, x));
            EXPECT_NEAR(std::abs(x - T(2)), 0.0, 1e-6) << kind.name;
        }
        EXPECT_TRUE(log.messages.empty()) << kind.name << ": " << log.messages.front();
        pSolver->release();
    }
}

// The model interface: indices of no symbol fail the call, which says so, and an
// out-vector of a failed call is emptied.
TYPED_TEST(HostIndices, ModelObjectsRefuseIndicesOfNoSymbolAndEmptyWhatTheyFailToFill)
{
    using T = TypeParam;
    using Indices = cnt::SafeFullVector<td::UINT4>;
    test::HostLog log;
    sc::IModel<T, sc::IStatic>* pModel = nullptr;
    if constexpr (std::is_same_v<T, double>)
        pModel = sc::createRealStaticModel(sc::IStatic::NLE, &log, 50);
    else
        pModel = sc::createCmplxStaticModel(sc::IStatic::NLE, &log, 50);
    ASSERT_NE(pModel, nullptr);
    const std::string text = "Header:\nend\nModel [type = NL" +
                             std::string(std::is_same_v<T, double> ? "" : ", domain = cmplx") +
                             "]:\nVars [out = true]:\nx = 1\ny = 1\nParams:\np = 3\nNLEs:\nx + y = p\nx - y = 1\nend\n";
    ASSERT_TRUE(pModel->initFromString(td::String(text.c_str())));
    auto indices = [](std::initializer_list<td::UINT4> list) {
        Indices v(list.size());
        std::copy(list.begin(), list.end(), v.begin());
        return v;
    };
    // Symbol 3 is none of x, y, p; 0x80000000 turns negative in the solver's signed index.
    for (td::UINT4 bad : {3u, 0x80000000u, 0xFFFFFFFFu})
    {
        const std::string at = "index " + std::to_string(bad);
        cnt::SafeFullVector<T> out(5);
        EXPECT_FALSE(pModel->getOutputSymbolValues(indices({0, bad}), out)) << at;
        EXPECT_EQ(out.size(), 0u) << at;
        out.reserve(5);
        EXPECT_FALSE(pModel->getOutputSymbolValues(indices({0}), out)) << at;
        EXPECT_EQ(out.size(), 0u) << at;
        EXPECT_EQ(pModel->getOutputSymbolNames(indices({bad, 1})).size(), 0u) << at;
        // Parameter indices: p is 0.
        const td::UINT4 badParam = bad == 3u ? 1u : bad;
        EXPECT_FALSE(pModel->getParameterValues(indices({0, badParam}), out)) << at;
        ASSERT_EQ(out.size(), 2u) << at;
        EXPECT_EQ(out[0], T(3)) << at;
        EXPECT_EQ(out[1], T(0)) << at;
        cnt::SafeFullVector<T> values(1);
        values[0] = T(9);
        EXPECT_FALSE(pModel->setParameterValues(indices({badParam}), values)) << at;
    }
    EXPECT_EQ(pModel->getVariableIndex(td::String("p")), 2);
    EXPECT_EQ(pModel->getParameterIndex(td::String("x")), -2);
    cnt::SafeFullVector<T> params;
    pModel->getAllParameterValues(params);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0], T(3));
    EXPECT_EQ(pModel->getSolverInterface()->solve(), sc::Solution::OK);
    cnt::SafeFullVector<T> outputs;
    EXPECT_TRUE(pModel->getOutputSymbolValues(indices({0, 1}), outputs));
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_NEAR(std::abs(outputs[0] - T(2)), 0.0, 1e-6);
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
    const auto noKind = static_cast<sc::UserLabel>(200);
    const auto noLevel = static_cast<sc::ModelLevel>(7);
    const auto noGroup = static_cast<sc::Group>(200);
    const auto noSetting = static_cast<sc::HeaderParam>(200);

    // Before any load: nothing declared, no header values.
    sc::TokenizedModel model(&log, header, keepKey, naming, 0);
    int maxIter = -7;
    EXPECT_EQ(model.getHeaderParamValue(sc::HeaderParam::MaxIter, maxIter), 0);
    EXPECT_EQ(maxIter, -7);
    EXPECT_EQ(model.getReportingType(), sc::Report::Other);
    EXPECT_EQ(naming.getVarName(0, sc::ModelLevel::Main), nullptr);

    const std::string text =
        "Header:\nreport = All\nend\nModel [type = NL, eps = 1e-9]:\nVars [out = true]:" + std::string(cNL).substr(5);
    ASSERT_TRUE(model.loadFromString(td::String(text.c_str())));
    EXPECT_EQ(naming.getVarName(2, sc::ModelLevel::Main), nullptr);
    EXPECT_EQ(naming.getParamName(1, sc::ModelLevel::Main), nullptr);
    EXPECT_EQ(naming.getVarName(0, sc::ModelLevel::Sub), nullptr);
    EXPECT_EQ(naming.getUserLabelName(noKind, 0, sc::ModelLevel::Main), nullptr);
    EXPECT_EQ(naming.getUserLabelName(sc::UserLabel::Last, 0, sc::ModelLevel::Main), nullptr);
    EXPECT_EQ(naming.getNumberOfUserLabels(noKind, sc::ModelLevel::Main), 0u);
    const td::PoolString* pY = naming.getVarName(1, sc::ModelLevel::Main);
    ASSERT_NE(pY, nullptr);
    EXPECT_STREQ(pY->c_str(), "y");
    EXPECT_EQ(naming.getUserLabelPos(noKind, pY, sc::ModelLevel::Main), -1);
    EXPECT_EQ(naming.getVarPos(pY, noLevel), -1);
    EXPECT_EQ(naming.getUserSymbolMap(noKind), nullptr);
    EXPECT_EQ(static_cast<const sc::Naming&>(naming).getUserSymbolMap(noKind), nullptr);
    EXPECT_EQ(naming.getUserSymbolMap(noKind, sc::ModelLevel::Main), nullptr);
    EXPECT_EQ(naming.getUserSymbolSubModelMap(noKind), nullptr);
    EXPECT_EQ(static_cast<const sc::Naming&>(naming).getUserSymbolSubModelMap(noKind), nullptr);
    EXPECT_EQ(naming.getUserSymbolMap(sc::UserLabel::Param)->size(), 1u);

    for (sc::ModelLevel level : {sc::ModelLevel::Main, noLevel})
    {
        for (sc::Group g : {noGroup, sc::Group::NA})
        {
            EXPECT_TRUE(model.getGroup(g, level).atEnd());
            EXPECT_EQ(model.getNumberOfExpressions(g, level), 0u);
            EXPECT_FALSE(model.getGroupPlace(g, level).isSet());
        }
    }
    EXPECT_EQ(model.getNumberOfExpressions(sc::Group::NLEs, sc::ModelLevel::Main), 2u);
    EXPECT_TRUE(model.getGroup(sc::Group::NLEs, noLevel).atEnd());
    EXPECT_EQ(model.getNumberOfExpressionsInLevel(noLevel), 0u);
    EXPECT_EQ(model.getNumberOfLimits(noLevel), 0u);
    EXPECT_EQ(model.getIndexOfTimeParam(noLevel), -1);
    EXPECT_EQ(model.getIndexOfDeltaTimeParam(noLevel), -1);
    EXPECT_EQ(model.getModelInfo(noLevel).type, 4);
    EXPECT_EQ(model.getModelInfo(noLevel).eps, 0.0);
    EXPECT_EQ(model.getModelInfo(sc::ModelLevel::Main).eps, 1e-9);
    td::Variant v;
    EXPECT_FALSE(model.getHeaderVariantValue(noSetting, v));
    double d = -7;
    EXPECT_EQ(model.getHeaderParamValue(noSetting, d), 0);
    EXPECT_TRUE(model.getHeaderParamString(noSetting).isEmpty());
    EXPECT_FALSE(model.getHeaderValuePlace(noSetting).isSet());
    EXPECT_EQ(model.getReportingType(), sc::Report::All);
    sc::TokenizedModel::iterator equation = model.getGroup(sc::Group::NLEs, sc::ModelLevel::Main);
    ++equation;
    EXPECT_EQ(equation.exprToken(0).kind, sc::Token::Var);
    EXPECT_EQ(equation.exprToken(equation.line().nExpr).kind, sc::Token::Error);
    EXPECT_EQ(equation.exprToken(100000).kind, sc::Token::Error);
    // Room for one of the two output variables: the first is marked.
    ASSERT_EQ(model.countOutSymbols(), 2u);
    cnt::SafeFullVector<sc::_SI> symbols(1);
    model.populateOutSymbols(symbols, 0);
    EXPECT_EQ(symbols[0].kind, 2);
    double colour = -7;
    EXPECT_FALSE(model.getGroup(sc::Group::Model, sc::ModelLevel::Main).getAttrib(sc::AttribID::ColorL, colour));
    EXPECT_EQ(colour, -7);

    // A naming no reservation made loads nothing, and the naming's tables stay unset.
    sc::TokenizedModel unreserved(&log, header, keepKey, naming, 9);
    EXPECT_FALSE(
        unreserved.loadFromString(td::String(("Header:\nend\nModel [type = NL]:\n" + std::string(cNL)).c_str())));
    EXPECT_FALSE(unreserved.loadFromEditor(nullptr, true, sc::Domain::Real));
    sc::setDefaultDataForNaming(9);
    sc::setPlotDataForNaming(9);
    sc::setCommonFunctions(sc::FunctionSet::Real, 9, {"f"});
    sc::setCommonFunctions(sc::FunctionSet::NA, 0, {"f"});
    sc::setCommonGroupNames(9, {sc::Group::Vars});
    sc::setCommonAttribNames(9, sc::AttribID::Domain, sc::AttribID::NA);
    sc::setCommonReservedNames(9, sc::ReservedID::Main, sc::ReservedID::NA);
    EXPECT_TRUE(sc::getFunctionName(sc::FunctionSet::Real, 0, 9).isEmpty());
    EXPECT_TRUE(sc::getFunctionName(sc::FunctionSet::NA, 0, 0).isEmpty());
    EXPECT_TRUE(sc::getFunctionName(sc::FunctionSet::Real, 100000, 0).isEmpty());
    EXPECT_FALSE(sc::getFunctionName(sc::FunctionSet::Real, 0, 0).isEmpty());
    EXPECT_EQ(sc::getHeaderParamName(noSetting), nullptr);
    EXPECT_EQ(sc::getHeaderParamName(sc::HeaderParam::NA), nullptr);
    EXPECT_EQ(sc::getHeaderParamKind(noSetting), sc::AttribKind::Error);
    EXPECT_STREQ(sc::getHeaderParamName(sc::HeaderParam::MaxIter), "maxIter");
    EXPECT_TRUE(sc::getAttribEnumValue(100000).isEmpty());
    EXPECT_EQ(sc::s_commonFunctions.size(), 2u);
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
