// Loads whose equation groups or sections do not fit the model's type or the solver's kind:
// every solver factory, both value types, the model-text road and the XML road.
#include <complex>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sc/AtSubstitution.h>
#include <sc/MessageKeys.h>
#include <sc/SolverFactories.h>

#include "SolverSupport.h"
#include "support/XmlData.h"

namespace
{
namespace msg = sc::msg;
using test::Cmplx;

enum class Kind
{
    NR,
    WLS,
    ODE,
    DAE
};

template <typename T> sc::ISolver<T>* makeSolver(Kind kind, sc::ILog* pLog)
{
    if constexpr (sl::ValueTraits<T>::isComplex)
    {
        switch (kind)
        {
        case Kind::NR: return sc::createCmplxNRSolver(pLog, 50);
        case Kind::WLS: return sc::createCmplxWLSSolver(pLog, 50);
        case Kind::ODE: return sc::createCmplxODESolver(pLog);
        default: return sc::createCmplxDAESolver(pLog, 50);
        }
    }
    else
    {
        switch (kind)
        {
        case Kind::NR: return sc::createDblNRSolver(pLog, 50);
        case Kind::WLS: return sc::createDblWLSSolver(pLog, 50);
        case Kind::ODE: return sc::createDblODESolver(pLog);
        default: return sc::createDblDAESolver(pLog, 50);
        }
    }
}

// One solver of a kind from its factory, with its messages recorded.
template <typename T> struct Factory
{
    explicit Factory(Kind kind) : pSolver(makeSolver<T>(kind, &log)) {}
    ~Factory() { pSolver->release(); }
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // The text after a three-line header, loaded and built by init.
    bool build(const std::string& body)
    {
        if (!loaded.fromString("Header:\nmaxIter = 50\nend\n" + body))
        {
            ADD_FAILURE() << "load failed:\n" << loaded.errors();
            return false;
        }
        return pSolver->init(&loaded.naming, *loaded.model, true);
    }
    bool fromXml(const std::string& text) { return pSolver->initFromXML(td::String(text.c_str()), 1); }

    // The first positioned key, as "key @line:col".
    std::string firstKeyAt() const
    {
        for (const test::RecordingLog::Message& m : log.messages)
        {
            if (m.slot == test::RecordingLog::Slot::KeyAt)
                return m.text + " @" + std::to_string(m.line) + ":" + std::to_string(m.col);
        }
        return "(none)";
    }
    std::string errorLog() const { return test::readErrorLog(pSolver->getErrorLog()); }

    test::RecordingLog log;
    test::LoadedModel loaded;
    sc::ISolver<T>* pSolver;
};

std::string at(const char* key, td::UINT4 textLine, td::UINT4 col)
{
    return std::string(key) + " @" + std::to_string(textLine) + ":" + std::to_string(col);
}

template <typename T> class GroupFit : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(GroupFit, Builds);

// Text lines below count from the header's first line: the Model line is line 4.
TYPED_TEST(GroupFit, AGroupOutsideTheModelTypeOrTheSolverKindIsRefusedAtItsHeader)
{
    const std::string nlWithODEs = "Model [type = NL]:\nVars:\nx = 0\nODEs:\nx' = 1\nend\n";
    const std::string wlsWithODEs = "Model [type = WLS]:\nVars:\nx = 0\nWLSEs:\nx = 1\n  ODEs:\nx' = 1\nend\n";
    const struct Case
    {
        std::string body;
        Kind kind;
        const char* key;
        td::UINT4 textLine, col;
        const char* entry;
    } cases[] = {
        {nlWithODEs, Kind::ODE, msg::scGroupNotInModelType, 7, 1,
         "Group ODEs (line @, column 1) does not fit the model's type NL"},
        {nlWithODEs, Kind::DAE, msg::scGroupNotInModelType, 7, 1,
         "Group ODEs (line @, column 1) does not fit the model's type NL"},
        {wlsWithODEs, Kind::WLS, msg::scGroupNotInModelType, 9, 3,
         "Group ODEs (line @, column 3) does not fit the model's type WLS"},
        {wlsWithODEs, Kind::ODE, msg::scGroupNotForSolver, 7, 1,
         "Group WLSEs (line @, column 1) is not read by the ODE solver"},
        // A model line without a type gives no time parameters: it holds no ODEs.
        {"Model:\nVars:\nx = 0\nODEs:\nx' = 1\nend\n", Kind::ODE, msg::scGroupNotInModelType, 7, 1,
         "does not fit the model's type (none)"},
        {"Model [type = ODE]:\nVars:\ny = 0\nu = 1\nTFs:\ny / u = 1/(s + 1)\nend\n", Kind::DAE,
         msg::scGroupNotInModelType, 8, 1, "Group TFs"},
        {"Model [type = NL]:\nVars:\nx = 0\nPDEs:\nx = 1\nend\n", Kind::NR, msg::scGroupNotInModelType, 7, 1,
         "Group PDEs"},
        {"Model [type = NL]:\nVars:\nx = 0\nWLSEs:\nx = 1\nend\n", Kind::NR, msg::scGroupNotInModelType, 7, 1,
         "Group WLSEs"},
        // The type holds the group, the solver does not read it.
        {"Model [type = ODE]:\nVars:\nx = 0\nODEs:\nx' = 1\nend\n", Kind::NR, msg::scGroupNotForSolver, 7, 1,
         "Group ODEs (line @, column 1) is not read by the NR solver"},
        {"Model [type = DAE]:\nVars:\nx = 0\ny = 0\nODEs:\nx' = y\nNLEs:\ny = 1\nend\n", Kind::ODE,
         msg::scGroupNotForSolver, 10, 1, "Group NLEs (line @, column 1) is not read by the ODE solver"},
        {"Model [type = NL]:\nVars:\nx = 0\nNLEs:\nx = 1\nend\n", Kind::WLS, msg::scGroupNotForSolver, 7, 1,
         "is not read by the WLS solver"},
        // The first group of the text that does not fit is named.
        {"Model [type = NL]:\nVars:\ny = 0\nu = 0\nTFs:\ny / u = 1/(s + 1)\nODEs:\nu' = 1\nend\n", Kind::NR,
         msg::scGroupNotInModelType, 8, 1, "Group TFs"},
        // A sub-model's groups are checked against its own line and its own solver.
        {"Model [type = NL]:\nVars:\nx = 0\nSubModel [type = NL]:\nVars:\ny = 0\nNLEs:\ny = 1\n ODEs:\ny' = 1\n"
         "end\nNLEs:\nx = 1\nend\n",
         Kind::NR, msg::scGroupNotInModelType, 12, 2, "Group ODEs (line @, column 2)"},
    };
    for (const Case& c : cases)
    {
        Factory<TypeParam> f(c.kind);
        EXPECT_FALSE(f.build(c.body)) << c.body;
        EXPECT_EQ(f.firstKeyAt(), at(c.key, c.textLine, c.col)) << c.body;
        std::string entry = c.entry;
        if (const std::size_t p = entry.find('@'); p != std::string::npos)
            entry.replace(p, 1, std::to_string(c.textLine));
        EXPECT_NE(f.errorLog().find(entry), std::string::npos) << c.body << "\n" << f.errorLog();
    }

    // Groups that fit build: an ODE model steps in a DAE solver too.
    Factory<TypeParam> dae(Kind::DAE);
    EXPECT_TRUE(dae.build("Model [type = ODE]:\nVars:\nx = 1\nODEs:\nx' = -x\nend\n")) << dae.firstKeyAt();
    Factory<TypeParam> wls(Kind::WLS);
    EXPECT_TRUE(wls.build("Model:\nVars:\nx = 0\nWLSEs:\nx = 1\nx = 2\nECs:\nx = 1.5\nend\n")) << wls.firstKeyAt();
}

// The DAE solver reads the ODEs of a model of type ODE as its own: it warns at the model
// line's type of the method that steps them, and steps them bit for bit as the same model
// of type DAE, by every method.
TYPED_TEST(GroupFit, AnODEModelInTheDAESolverIsWarnedOfAndStepsAsTheSameDAEModel)
{
    const std::string body = "Vars:\nx = 1\nv = 0\nODEs:\nx' = v\nv' = -x - 0.2*v + cos(t)\nend\n";
    const struct Case
    {
        std::string attribs;
        const char* method;
    } cases[] = {
        {"type = ODE", "Trapez"},
        {"method = Euler, type = ODE", "Euler"},
        {"type = ODE, method = RK4", "RK4"},
        {"eps = 1e-12, method = RK6,   type = ODE", "RK6"},
    };
    for (const Case& c : cases)
    {
        // The model line is the text's fourth, after the three of the header.
        const std::string line = "Model [" + c.attribs + "]:";
        SCOPED_TRACE(line);
        std::string asDAE = line;
        asDAE.replace(asDAE.find("ODE"), 3, "DAE");
        Factory<TypeParam> ode(Kind::DAE), dae(Kind::DAE);
        ASSERT_TRUE(ode.build(line + "\n" + body)) << ode.firstKeyAt();
        ASSERT_TRUE(dae.build(asDAE + "\n" + body)) << dae.firstKeyAt();

        ASSERT_EQ(ode.log.messages.size(), 1u);
        const test::RecordingLog::Message& m = ode.log.messages[0];
        EXPECT_EQ(m.text, std::string(msg::scODEModelByDAEMethod) + ": " + c.method);
        EXPECT_EQ(m.type, sc::ILog::Warning);
        EXPECT_EQ(m.line, 4u);
        EXPECT_EQ(m.col, line.find("ODE") + 1);
        EXPECT_TRUE(dae.log.messages.empty());

        for (Factory<TypeParam>* p : {&ode, &dae})
        {
            p->pSolver->setStepSize(0.1);
            ASSERT_TRUE(p->pSolver->reset(0.0));
            ASSERT_EQ(p->pSolver->step(7), sc::Solution::OK);
        }
        const td::UINT4 n = dae.pSolver->getNumberOfVariables() + dae.pSolver->getNumberOfParameters();
        ASSERT_EQ(ode.pSolver->getNumberOfVariables() + ode.pSolver->getNumberOfParameters(), n);
        EXPECT_EQ(std::memcmp(ode.pSolver->getVariableValuesPtr(), dae.pSolver->getVariableValuesPtr(),
                              n * sizeof(TypeParam)),
                  0);
        TypeParam t{};
        ASSERT_TRUE(ode.pSolver->getParameterValue("t", t));
        EXPECT_NEAR(std::real(t), 0.7, 1e-12);
    }
}

// Whether two solvers of one model hold the same values, bit for bit.
template <typename T> bool sameValues(const Factory<T>& a, const Factory<T>& b)
{
    const td::UINT4 n = a.pSolver->getNumberOfVariables() + a.pSolver->getNumberOfParameters();
    return n == b.pSolver->getNumberOfVariables() + b.pSolver->getNumberOfParameters() &&
           std::memcmp(a.pSolver->getVariableValuesPtr(), b.pSolver->getVariableValuesPtr(), n * sizeof(T)) == 0;
}

// An attribute given twice on a model line acts by its later value wherever it is read: the
// DAE solver steps by the later method, a solver is built for the later type, and a
// sub-model's child by its line's later type; each bit for bit as the line that gives the
// later value alone, with one warning at the later name.
TYPED_TEST(GroupFit, AModelLineAttributeGivenTwiceActsByItsLaterValue)
{
    using T = TypeParam;
    // The model line is the text's fourth, after the three of the header.
    const std::string daeBody = "Vars:\nx = 1\nv = 0\nODEs:\nx' = v\nv' = -x - 0.2*v + cos(t)\nend\n";
    const std::string twiceLine = "Model [type = DAE, method = Euler, method = RK4]:";
    Factory<T> twice(Kind::DAE), rk4(Kind::DAE), euler(Kind::DAE);
    ASSERT_TRUE(twice.build(twiceLine + "\n" + daeBody)) << twice.firstKeyAt();
    ASSERT_TRUE(rk4.build("Model [type = DAE, method = RK4]:\n" + daeBody)) << rk4.firstKeyAt();
    ASSERT_TRUE(euler.build("Model [type = DAE, method = Euler]:\n" + daeBody)) << euler.firstKeyAt();
    ASSERT_EQ(twice.loaded.log.messages.size(), 1u);
    EXPECT_EQ(twice.loaded.log.messages[0].text, std::string(msg::mlAttribTwice) + " (method)");
    EXPECT_EQ(twice.loaded.log.messages[0].type, sc::ILog::Warning);
    EXPECT_EQ(twice.loaded.log.messages[0].line, 4u);
    EXPECT_EQ(twice.loaded.log.messages[0].col, twiceLine.rfind("method") + 1);
    EXPECT_TRUE(rk4.loaded.log.messages.empty());
    for (Factory<T>* p : {&twice, &rk4, &euler})
    {
        p->pSolver->setStepSize(0.1);
        ASSERT_TRUE(p->pSolver->reset(0.0));
        ASSERT_EQ(p->pSolver->step(7), sc::Solution::OK);
    }
    EXPECT_TRUE(sameValues(twice, rk4));
    // The method shows in the values: Euler's differ.
    EXPECT_FALSE(sameValues(twice, euler));

    // A fit whose line gives WLS last is built and solved as the fit; given NL last, its
    // measurements do not fit the type.
    const std::string fit = "Vars:\nx = 0\nWLSEs:\nx = 1\nx = 2 [w = 3]\nend\n";
    Factory<T> wlsLast(Kind::WLS), wlsOnly(Kind::WLS), nlLast(Kind::WLS);
    ASSERT_TRUE(wlsLast.build("Model [type = NL, type = WLS]:\n" + fit)) << wlsLast.firstKeyAt();
    ASSERT_TRUE(wlsOnly.build("Model [type = WLS]:\n" + fit)) << wlsOnly.firstKeyAt();
    EXPECT_FALSE(nlLast.build("Model [type = WLS, type = NL]:\n" + fit));
    EXPECT_EQ(nlLast.firstKeyAt(), at(msg::scGroupNotInModelType, 7, 1));
    ASSERT_EQ(wlsLast.pSolver->solve(), sc::Solution::OK);
    ASSERT_EQ(wlsOnly.pSolver->solve(), sc::Solution::OK);
    EXPECT_TRUE(sameValues(wlsLast, wlsOnly));
    // (1 + 3*2)/4
    EXPECT_NEAR(std::abs(wlsLast.pSolver->getVariableValuesPtr()[0] - T(1.75)), 0.0, 1e-12);

    // The sub-model's child is made for its line's later type: a fit, whose value the main
    // model reads through q.
    auto withSub = [](const std::string& subLine) {
        return "Model [type = NL]:\nVars:\nx = 0\nParams:\nq = 0\n" + subLine +
               "\nVars:\nu = 0\nWLSEs:\nu = 1\nu = 2 [w = 3]\nPostProc:\n@main.q = u\nend\nNLEs:\nx = q\nend\n";
    };
    Factory<T> subTwice(Kind::NR), subOnce(Kind::NR);
    ASSERT_TRUE(subTwice.build(withSub("SubModel [type = NL, type = WLS]:"))) << subTwice.firstKeyAt();
    ASSERT_TRUE(subOnce.build(withSub("SubModel [type = WLS]:"))) << subOnce.firstKeyAt();
    ASSERT_EQ(subTwice.loaded.log.messages.size(), 1u);
    EXPECT_EQ(subTwice.loaded.log.messages[0].text, std::string(msg::mlAttribTwice) + " (type)");
    EXPECT_EQ(subTwice.loaded.log.messages[0].line, 9u);
    EXPECT_EQ(subTwice.loaded.log.messages[0].col, std::string("SubModel [type = NL, type = WLS]:").rfind("type") + 1);
    ASSERT_EQ(subTwice.pSolver->solve(), sc::Solution::OK) << subTwice.errorLog();
    ASSERT_EQ(subOnce.pSolver->solve(), sc::Solution::OK);
    EXPECT_TRUE(sameValues(subTwice, subOnce));
    EXPECT_NEAR(std::abs(subTwice.pSolver->getVariableValuesPtr()[0] - T(1.75)), 0.0, 1e-12);
}

TYPED_TEST(GroupFit, AnXmlSectionThatTheDocumentTypeDoesNotReadIsRefusedAtItsLine)
{
    const std::string domain = sl::ValueTraits<TypeParam>::isComplex ? "cmplx" : "real";
    const std::string vars = "<Vars conj=\"false\">\n<Var name=\"x\" val=\"1\"/>\n</Vars>\n<Params/>\n";
    auto doc = [&](const char* type, const std::string& body) {
        return std::string("<?xml version=\"1.0\"?>\n<Model type=\"") + type + "\" domain=\"" + domain + "\">\n" +
               vars + body + "</Model>\n";
    };
    // Each section of equations, limits or child models, as a document writes it.
    const std::map<std::string, std::string> sections = {
        {"NLEqs", "<NLEqs>\n<Eq fx=\"x = 1\"/>\n</NLEqs>\n"},
        {"ODEqs", "<ODEqs>\n<Eq fx=\"x' = -x\"/>\n</ODEqs>\n"},
        {"TFs", "<TFs>\n<Eq fx=\"x/x = 1/(s+1)\"/>\n</TFs>\n"},
        {"MeasEqs", "<MeasEqs>\n<Eq fx=\"x = 1\"/>\n</MeasEqs>\n"},
        {"ECs", "<ECs>\n<Eq fx=\"x = 1\"/>\n</ECs>\n"},
        {"Limits", "<Limits>\n<Group>\n<Eq fx=\"x = 0\"/>\n</Group>\n</Limits>\n"},
        {"Init", "<Init>\n</Init>\n"},
    };
    // Each kind with the section it builds from and those it does not read.
    const struct KindCase
    {
        Kind kind;
        const char* type;
        const char* own;
        std::vector<const char*> notRead;
    } kinds[] = {
        {Kind::NR, "NR", "NLEqs", {"ODEqs", "TFs", "MeasEqs", "ECs"}},
        {Kind::WLS, "WLS", "MeasEqs", {"NLEqs", "ODEqs", "TFs", "Init"}},
        {Kind::ODE, "ODE", "ODEqs", {"NLEqs", "TFs", "MeasEqs", "ECs", "Limits", "Init"}},
        {Kind::DAE, "DAE", "ODEqs", {"MeasEqs", "ECs"}},
    };
    auto expectRefusedAt = [](Kind kind, const std::string& text, const char* section, const char* type) {
        const td::UINT4 line = test::lineOf(text, std::string("<") + section + ">");
        Factory<TypeParam> f(kind);
        EXPECT_FALSE(f.fromXml(text)) << text;
        const char* const args[] = {section, type};
        const std::string entry =
            "(" + std::to_string(line) + ",Other):" + sc::substituteAt(msg::txtSectionNotRead, 2, args).c_str();
        EXPECT_NE(f.errorLog().find(entry), std::string::npos) << text << "\n" << f.errorLog();
        return f.errorLog();
    };
    for (const KindCase& k : kinds)
    {
        for (const char* section : k.notRead)
            expectRefusedAt(k.kind, doc(k.type, sections.at(k.own) + sections.at(section)), section, k.type);
    }
    // A child model is an NR model: refused at its own section's line.
    const std::string childLog = expectRefusedAt(
        Kind::NR,
        doc("NR", sections.at("NLEqs") + "<Init>\n<Model name=\"c\" type=\"NR\" domain=\"" + domain + "\">\n" + vars +
                      "<NLEqs>\n<Eq fx=\"u = 1\"/>\n</NLEqs>\n" + sections.at("ODEqs") + "</Model>\n</Init>\n"),
        "ODEqs", "NR");
    EXPECT_NE(childLog.find("):Section ODEqs is not read in a model of type NR!"), std::string::npos) << childLog;
    // The sections of the kind build; a document's Stats is only names, which NR passes by.
    Factory<TypeParam> nr(Kind::NR);
    EXPECT_TRUE(nr.fromXml(doc("NR", "<Stats name=\"st\"/>\n" + sections.at("NLEqs")))) << nr.errorLog();
    Factory<TypeParam> dae(Kind::DAE);
    EXPECT_TRUE(dae.fromXml(doc("DAE", sections.at("ODEqs") + "<Init/>"))) << dae.errorLog();
}
} // namespace
