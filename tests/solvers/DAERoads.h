// A DAE model written once and built on both roads (its model text and its XML document),
// in either value type, and the bit-for-bit comparisons of the solvers' symbols by name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SolverSupport.h"

namespace test
{
// Its variables and parameters with their start values (in declaration order), transfer
// functions "y / u = f(s)", ODEs and algebraic equations.
struct DAEModel
{
    using Named = std::vector<std::pair<std::string, std::string>>;
    Named vars, params;
    std::vector<std::string> tfs, odes, nles;
    std::string eps = "1e-12";

    // "Model [type = DAE, method = ..., eps = 1e-12]:" and the groups, one statement a line.
    std::string text(const char* method, bool complex) const
    {
        std::string t = std::string("Model [type = DAE, method = ") + method + ", eps = " + eps +
                        (complex ? ", domain = cmplx" : "") + "]:\nVars:\n";
        for (const auto& [name, value] : vars)
            t += name + " = " + value + "\n";
        if (!params.empty())
            t += "Params:\n";
        for (const auto& [name, value] : params)
            t += name + " = " + value + "\n";
        t += lines("TFs:\n", tfs) + lines("ODEs:\n", odes) + lines("NLEs:\n", nles);
        return t + "end\n";
    }
    // One element a line: the declaration on line 1, the root on line 2, Vars on line 3 and
    // its Var elements from line 4, /Vars, Params, its Param elements, /Params, TFs and the
    // Eq elements of the functions, then ODEqs and NLEqs likewise.
    std::string xml(const char* method, bool complex) const
    {
        std::string x = std::string("<?xml version=\"1.0\"?>\n<Model type=\"DAE\" eps=\"") + eps + "\" method=\"" +
                        method + "\"" + (complex ? " domain=\"cmplx\"" : "") + ">\n<Vars conj=\"false\">\n";
        for (const auto& [name, value] : vars)
            x += "<Var name=\"" + name + "\" val=\"" + value + "\"/>\n";
        x += "</Vars>\n<Params dT=\"0.1\">\n";
        for (const auto& [name, value] : params)
            x += "<Param name=\"" + name + "\" val=\"" + value + "\"/>\n";
        x += "</Params>\n";
        std::vector<std::string> ratios;
        for (std::string tf : tfs)
        {
            // y / u = f(s) as y/u = f(s).
            tf.erase(tf.find(' '), 1);
            tf.erase(tf.find(' '), 1);
            ratios.push_back(tf);
        }
        x += elements("TFs", ratios) + elements("ODEqs", odes) + elements("NLEqs", nles);
        return x + "</Model>\n";
    }

private:
    static std::string lines(const char* group, const std::vector<std::string>& statements)
    {
        std::string t = statements.empty() ? "" : group;
        for (const std::string& s : statements)
            t += s + "\n";
        return t;
    }
    static std::string elements(const std::string& section, const std::vector<std::string>& equations)
    {
        if (equations.empty())
            return std::string();
        std::string x = "<" + section + ">\n";
        for (const std::string& e : equations)
            x += "<Eq fx=\"" + e + "\"/>\n";
        return x + "</" + section + ">\n";
    }
};

// The model built on both roads; solvers[0] read the model text, solvers[1] the document.
template <typename T> struct BothRoads
{
    BothRoads(const DAEModel& m, const char* method)
    {
        const bool complex = sl::ValueTraits<T>::isComplex;
        const bool fromText = text.build(m.text(method, complex));
        EXPECT_TRUE(fromText) << text.keys();
        const bool fromXml = xml.fromText(m.xml(method, complex));
        EXPECT_TRUE(fromXml) << xml.errors();
        built = fromText && fromXml;
    }
    BuiltSolver<T, sl::DAESolver<T>> text;
    XmlSolver<T, sl::DAESolver<T>> xml;
    sc::ISolver<T>* solvers[2] = {text.pSolver, xml.pSolver};
    bool built = false;

    // Both roads with step dT, reset at t = 0.
    ::testing::AssertionResult start(double dT)
    {
        for (sc::ISolver<T>* s : solvers)
        {
            s->setStepSize(dT);
            if (!s->reset(0.0))
                return ::testing::AssertionFailure() << "a reset refused: " << text.keys();
        }
        return ::testing::AssertionSuccess();
    }
};

template <typename T> T valueOf(sc::ISolver<T>& s, const std::string& name)
{
    T v{};
    EXPECT_TRUE(s.getVariableValue(name.c_str(), v) || s.getParameterValue(name.c_str(), v)) << name;
    return v;
}

// Every symbol of a by name, bit for bit in b: the name of the first that differs, or empty.
template <typename T> std::string firstDifferenceByName(sc::ISolver<T>& a, sc::ISolver<T>& b)
{
    const td::UINT4 n = a.getNumberOfVariables() + a.getNumberOfParameters();
    if (n != b.getNumberOfVariables() + b.getNumberOfParameters())
        return "symbol counts";
    for (td::UINT4 i = 0; i < n; ++i)
    {
        const char* name = a.getSymbolName(static_cast<td::INT4>(i));
        if (!sameBits(a.getVariableValuesPtr()[i], valueOf(b, name)))
            return name;
    }
    return std::string();
}

// One step of a and one of b: both OK, in as many iterations, every symbol alike by name.
template <typename T>::testing::AssertionResult stepAlike(sc::ISolver<T>& a, sc::ISolver<T>& b)
{
    const sc::Solution statusA = a.step(1), statusB = b.step(1);
    if (statusA != sc::Solution::OK || statusB != sc::Solution::OK)
        return ::testing::AssertionFailure() << "statuses " << int(statusA) << ", " << int(statusB);
    if (a.getNumberOfIterations() != b.getNumberOfIterations())
        return ::testing::AssertionFailure()
               << "iterations " << a.getNumberOfIterations() << ", " << b.getNumberOfIterations();
    const std::string differs = firstDifferenceByName(a, b);
    if (!differs.empty())
        return ::testing::AssertionFailure() << differs << " differs";
    return ::testing::AssertionSuccess();
}
} // namespace test
