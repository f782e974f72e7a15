// Helpers for the XML road's tests: one build of an XML model document (its text or a
// file of tests/data/xml) over a build state bound to a store solver.
#pragma once

#include <complex>
#include <string>
#include <type_traits>
#include <vector>

#include <dense/DiagMatrix.h>

#include "BuilderSupport.h"
#include "XmlBuilder.h"
#include "support/MessageRecord.h"
#include "support/XmlData.h"

namespace test
{
// A document of one root element with the given attributes and body.
inline std::string doc(const std::string& rootAttribs, const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<Model " + rootAttribs + ">\n" + body + "</Model>\n";
}

template <typename T> struct XmlBuild
{
    XmlBuild()
    {
        solver.pLog = &log;
        state.bindSolverData(data, nullptr, sc::ModelLevel::Main);
        solver.stores.settings.inputKind = 1;
        data.pWeights = &weights;
        data.pODEList = &odeList;
    }

    bool nr(const std::string& text) { return builder.loadNRFromXML(td::String(text.c_str()), data); }
    bool wls(const std::string& text) { return builder.loadWLSFromXML(td::String(text.c_str()), data); }
    bool ode(const std::string& text) { return builder.loadODEFromXML(td::String(text.c_str()), data); }
    bool dae(const std::string& text) { return builder.loadDAEFromXML(td::String(text.c_str()), data); }

    // A pass of this build over its state, with the used-variable sets of the XML road
    // where it collects into them.
    template <template <typename> class Pass> Pass<T> pass()
    {
        if constexpr (std::is_constructible_v<Pass<T>, sl::BuildState<T>&, sl::UsedVariables<T>&>)
            return Pass<T>(state, builder.usedVariables());
        else
            return Pass<T>(state);
    }

    // The error log's text.
    std::string errors() const { return test::readErrorLog(solver.stores.errorLog.toString()); }

    T& value(const char* name)
    {
        td::INT4 i = solver.stores.symbols.find(name);
        EXPECT_GE(i, 0) << name;
        return solver.stores.values[static_cast<std::size_t>(i < 0 ? 0 : i)];
    }
    td::INT4 index(const char* name) const { return solver.stores.symbols.find(name); }

    std::vector<T> residuals()
    {
        std::vector<T> out(solver.stores.equations.size());
        if (!out.empty())
            solver.stores.equations.evaluate(out.data(), T(1.0));
        return out;
    }

    RecordingLog log;
    StoreSolver<T> solver;
    sl::SolverData<T> data{solver.stores, solver};
    sl::BuildState<T> state{solver.stores.symbols, solver.stores.values};
    sl::XmlBuilder<T> builder{state};
    dense::DiagMatrix<double> weights;
    cnt::SafeFullVector<td::INT4> odeList;
};

// Builds a document of a kind ("NR", "ODE", "DAE", "WLS") from its text.
template <typename T> bool buildKind(XmlBuild<T>& b, const std::string& kind, const std::string& text)
{
    if (kind == "NR")
        return b.nr(text);
    if (kind == "ODE")
        return b.ode(text);
    if (kind == "DAE")
        return b.dae(text);
    return b.wls(text);
}
} // namespace test
