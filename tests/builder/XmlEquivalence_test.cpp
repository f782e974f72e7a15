// The XML road against the text road for the dynamic and least-squares kinds: one model
// written both ways gives the same symbols, kinds, start values, weights and, at the same
// values of every symbol, the same residuals row by row.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "DAEReader.h"
#include "XmlBuildSupport.h"

namespace
{
using sc::ModelLevel;
using test::readXml;
using test::replaced;

template <typename T> struct Symbols
{
    std::map<std::string, T> values;
    std::map<std::string, int> kinds;
};

// Walks variables then parameters, indices 0 to nVars + nParams - 1, keyed by name so that the two
// roads may order symbols differently. The kind code is varType * 10 + kind, so varType 2 with
// kind 3 gives 23 and both fields must match. Names holding "#k" still count in kinds.
template <typename T> Symbols<T> symbolsOf(sl::SolverStores<T>& s)
{
    Symbols<T> out;
    for (td::UINT4 i = 0; i < s.nVars + s.nParams; ++i)
    {
        const std::string name = s.symbols.nameAt(i)->c_str();
        // The XML road starts stage variables at their state's value, the text road at 0;
        // the solver sets them before every step.
        if (name.find("#k") == std::string::npos)
            out.values[name] = s.values[i];
        out.kinds[name] = s.symbolInfo[i].varType * 10 + s.symbolInfo[i].kind;
    }
    return out;
}

// Every symbol takes a value of its name (the same on both roads); the residuals then.
template <typename T> std::vector<T> residualsAtNamedValues(sl::SolverStores<T>& s, sl::EvaluatorVect<T>& list)
{
    // Each value is 0.25 + (hash % 1000) / 500, which lies in [0.25, 2.248]; a name hashing to
    // 1500 gets 1.25. The same name gives the same value on both roads within one run. This
    // overwrites the start values, so callers must read them first.
    for (td::UINT4 i = 0; i < s.nVars + s.nParams; ++i)
    {
        const std::size_t h = std::hash<std::string>{}(s.symbols.nameAt(i)->c_str());
        s.values[i] = T(0.25 + static_cast<double>(h % 1000) / 500.0);
    }
    std::vector<T> out(list.size());
    // An empty list is not evaluated at all and yields an empty vector.
    if (!out.empty())
        list.evaluate(out.data(), T(1.0));
    return out;
}

template <typename T> void expectSameBuild(sl::SolverStores<T>& text, sl::SolverStores<T>& xml, const std::string& what)
{
    // Counts are asserted first so that the row loops below cannot index past the shorter store; a
    // failed ASSERT returns from this helper only.
    ASSERT_EQ(text.nVars, xml.nVars) << what;
    ASSERT_EQ(text.nParams, xml.nParams) << what;
    const Symbols<T> a = symbolsOf(text), b = symbolsOf(xml);
    // Map equality compares names in sorted order, so symbol order on each road does not matter.
    EXPECT_EQ(a.kinds, b.kinds) << what;
    EXPECT_EQ(a.values, b.values) << what;
    ASSERT_EQ(text.equations.size(), xml.equations.size()) << what;
    ASSERT_EQ(text.constraints.size(), xml.constraints.size()) << what;
    EXPECT_EQ(text.jacobian.size(), xml.jacobian.size()) << what;
    // Runs after symbolsOf, because it overwrites the start values compared above.
    const std::vector<T> ra = residualsAtNamedValues(text, text.equations);
    const std::vector<T> rb = residualsAtNamedValues(xml, xml.equations);
    for (std::size_t i = 0; i < ra.size(); ++i)
        EXPECT_LE(std::abs(ra[i] - rb[i]), 1e-12 * std::max(1.0, std::abs(ra[i]))) << what << " row " << i;
    const std::vector<T> ca = residualsAtNamedValues(text, text.constraints);
    const std::vector<T> cb = residualsAtNamedValues(xml, xml.constraints);
    // Constraint residuals must match exactly.
    EXPECT_EQ(ca, cb) << what;
}

// The text road's dT comes from the header, the XML road's from the Params element.
void alignStep(sl::SolverStores<double>& text, sl::SolverStores<double>& xml)
{
    // Both stores must hold a symbol dT. This must run before expectSameBuild, which compares
    // every start value, dT's included.
    xml.values[static_cast<td::UINT4>(xml.symbols.find("dT"))] =
        text.values[static_cast<td::UINT4>(text.symbols.find("dT"))];
}

TEST(XmlEquivalence, DAEUnderEachMethod)
{
    // Each word replaces METHOD in both sample files; code is the enum the XML road must record
    // for it.
    const struct
    {
        const char* word;
        sl::DAEMethod code;
    } methods[] = {{"Euler", sl::DAEMethod::Euler},
                   {"Trapez", sl::DAEMethod::Trapezoidal},
                   {"RK4", sl::DAEMethod::GaussLegendre2},
                   {"RK6", sl::DAEMethod::GaussLegendre3}};
    for (const auto& m : methods)
    {
        test::Build<double> text;
        // The text road runs in the order load, bind, then initDAE through the DAEReader pass.
        ASSERT_TRUE(text.load(replaced(readXml("dae_sample.txt"), "METHOD", m.word))) << text.loaded.errors();
        text.bind();
        ASSERT_TRUE(
            text.pass<sl::DAEReader>().initDAE(text.loaded.naming, *text.loaded.model, text.data, ModelLevel::Main))
            << text.keys();
        test::XmlBuild<double> xml;
        ASSERT_TRUE(xml.dae(replaced(readXml("dae_sample.xml"), "METHOD", m.word))) << xml.errors();
        EXPECT_EQ(xml.data.results.IntegrationMethod, m.code);
        EXPECT_EQ(xml.data.nDAEStates, text.data.nDAEStates);
        EXPECT_EQ(xml.data.nTFVars, text.data.nTFVars);
        // The step value comes from the XML sample.
        EXPECT_EQ(xml.data.results.stepValue, 0.01);
        alignStep(text.solver.stores, xml.solver.stores);
        expectSameBuild(text.solver.stores, xml.solver.stores, m.word);
        // Every record names the same symbols by name.
        auto& ts = text.solver.stores;
        auto& xs = xml.solver.stores;
        // The XML road keeps one record per variable.
        ASSERT_EQ(xs.daeVarRecords.size(), xs.nVars);
        for (td::UINT4 i = 0; i < ts.nVars; ++i)
        {
            const std::string name = ts.symbols.nameAt(i)->c_str();
            const sl::DAEVarRecord& r = ts.daeVarRecords[i];
            // The matching XML record is found by name, since indices may differ between roads.
            const sl::DAEVarRecord& q = xs.daeVarRecords[static_cast<td::UINT4>(xs.symbols.find(name.c_str()))];
            // A negative index means no symbol and prints as "-". The offset turns histParam,
            // which counts within the parameters, into a symbol index by adding nVars; stages and
            // transfer-function states index variables directly.
            auto nameOf = [](sl::SolverStores<double>& s, td::INT4 index, td::UINT4 offset) {
                return index < 0 ? std::string("-") : std::string(s.symbols.nameAt(index + offset)->c_str());
            };
            EXPECT_EQ(nameOf(ts, r.histParam, ts.nVars), nameOf(xs, q.histParam, xs.nVars)) << m.word << name;
            EXPECT_EQ(nameOf(ts, r.firstStage, 0), nameOf(xs, q.firstStage, 0)) << m.word << name;
            EXPECT_EQ(nameOf(ts, r.firstTFState, 0), nameOf(xs, q.firstTFState, 0)) << m.word << name;
        }
    }
}

TEST(XmlEquivalence, ODEInBothForms)
{
    test::Build<double> text;
    ASSERT_TRUE(text.load(readXml("ode_sample.txt"))) << text.loaded.errors();
    text.bind();
    // The text road needs the caller's list attached through pODEList before initODE; the XML
    // build fills its own odeList.
    cnt::SafeFullVector<td::INT4> textList;
    text.data.pODEList = &textList;
    ASSERT_TRUE(text.builder.initODE(text.loaded.naming, *text.loaded.model, text.data, ModelLevel::Main))
        << text.keys();
    test::XmlBuild<double> xml;
    ASSERT_TRUE(xml.ode(readXml("ode_sample.xml"))) << xml.errors();
    alignStep(text.solver.stores, xml.solver.stores);
    expectSameBuild(text.solver.stores, xml.solver.stores, "ODE");
    // The sample yields exactly two entries, compared position by position.
    ASSERT_EQ(xml.odeList.size(), 2u);
    EXPECT_EQ(xml.odeList[0], textList[0]);
    EXPECT_EQ(xml.odeList[1], textList[1]);
}

TEST(XmlEquivalence, WLSWithWeightsConstraintAndStatistic)
{
    test::Build<double> text;
    ASSERT_TRUE(text.load(readXml("wls_sample.txt"))) << text.loaded.errors();
    text.bind();
    // As with the ODE list, the text road writes weights into a matrix the test attaches
    // beforehand.
    dense::DiagMatrix<double> weights;
    text.data.pWeights = &weights;
    ASSERT_TRUE(text.builder.initWLS(text.loaded.naming, *text.loaded.model, text.data, ModelLevel::Main))
        << text.keys();
    test::XmlBuild<double> xml;
    ASSERT_TRUE(xml.wls(readXml("wls_sample.xml"))) << xml.errors();
    // Weights must match exactly, index by index.
    ASSERT_EQ(xml.weights.size(), weights.size());
    for (td::UINT4 i = 0; i < weights.size(); ++i)
        EXPECT_EQ(xml.weights[i], weights[i]) << i;
    expectSameBuild(text.solver.stores, xml.solver.stores, "WLS");
    EXPECT_EQ(xml.solver.stores.statistics.size(), 1u);
}
} // namespace
