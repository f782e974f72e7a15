// Helpers for the solver tests: a model text or an XML document built into a solver of a
// kind (Newton-Raphson by default) and either value type, with the solver's messages recorded.
#pragma once

#include <complex>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include <sc/SolverFactories.h>

#include "DAESolver.h"
#include "NRSolver.h"
#include "ODESolver.h"
#include "WLSSolver.h"
#include "frontend/ModelFixture.h"
#include "support/MessageRecord.h"
#include "support/RecordingLog.h"

namespace test
{
using Cmplx = std::complex<double>;

// A number as a model text holds it, to the last digit.
inline std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The type word of a solver kind.
template <typename T, typename S> constexpr const char* kindWord()
{
    if constexpr (std::is_same_v<S, sl::WLSSolver<T>>)
        return "WLS";
    else if constexpr (std::is_same_v<S, sl::ODESolver<T>>)
        return "ODE";
    else if constexpr (std::is_same_v<S, sl::DAESolver<T>>)
        return "DAE";
    else
        return "NR";
}

// Owns the loaded model and the solver; the solver is released with the fixture.
template <typename T, typename S = sl::NRSolver<T>> struct BuiltSolver
{
    BuiltSolver() : pSolver(makeSolver(&log)) {}
    ~BuiltSolver()
    {
        if (pSolver)
            pSolver->release();
    }
    BuiltSolver(const BuiltSolver&) = delete;
    BuiltSolver& operator=(const BuiltSolver&) = delete;

    static S* makeSolver(sc::ILog* pLog)
    {
        if constexpr (std::is_same_v<S, sl::NRSolver<T>>)
        {
            if constexpr (sl::ValueTraits<T>::isComplex)
                return static_cast<S*>(sc::createCmplxNRSolver(pLog, 100));
            else
                return static_cast<S*>(sc::createDblNRSolver(pLog, 100));
        }
        else
            return static_cast<S*>(
                sl::Solver<T>::create(nullptr, pLog, td::String(kindWord<T, S>()), td::String(), 100, 1e-6, 0));
    }

    // Loads the text (a header is put in front when it has none) and builds the solver.
    bool build(const std::string& text)
    {
        const std::string full = text.rfind("Header", 0) == 0 ? text : "Header:\nmaxIter = 100\nend\n" + text;
        if (!loaded.fromString(full))
        {
            ADD_FAILURE() << "load failed:\n" << loaded.errors();
            return false;
        }
        return pSolver->init(&loaded.naming, *loaded.model, true);
    }

    T value(const char* name)
    {
        T v{};
        if (!pSolver->getVariableValue(name, v) && !pSolver->getParameterValue(name, v))
            ADD_FAILURE() << "no symbol " << name;
        return v;
    }
    // Solver-status place k after the variables and parameters.
    T place(td::UINT4 k) const
    {
        return pSolver->getVariableValuesPtr()[pSolver->getNumberOfVariables() + pSolver->getNumberOfParameters() + k];
    }

    // The solver's keys, one per line.
    std::string keys() const
    {
        std::string out;
        for (const RecordingLog::Message& m : log.messages)
            out += m.text + "\n";
        return out;
    }

    RecordingLog log;
    LoadedModel loaded;
    S* pSolver;
};

// A solver of a kind built from an XML model document, a file or its text; released with
// the fixture.
template <typename T, typename S = sl::NRSolver<T>> struct XmlSolver
{
    XmlSolver() : pSolver(BuiltSolver<T, S>::makeSolver(&log)) {}
    // A solver of the kind of a type word ("NR", "WLS", "ODE" or "DAE"), S being sl::Solver<T>.
    explicit XmlSolver(const char* kind)
        : pSolver(sl::Solver<T>::create(nullptr, &log, td::String(kind), td::String(), 100, 1e-6, 0))
    {
    }
    ~XmlSolver() { pSolver->release(); }
    XmlSolver(const XmlSolver&) = delete;
    XmlSolver& operator=(const XmlSolver&) = delete;

    bool fromText(const std::string& text) { return pSolver->initFromXML(td::String(text.c_str()), 1); }
    bool fromFile(const std::string& path) { return pSolver->initFromXML(td::String(path.c_str()), 0); }
    std::string errors() const { return test::readErrorLog(pSolver->getErrorLog()); }

    RecordingLog log;
    S* pSolver;
};

inline double re(double v) { return v; }
inline double re(const Cmplx& v) { return v.real(); }

// The methods of a DAE model, in the order of their codes.
inline const char* const s_daeMethods[] = {"Euler", "Trapez", "RK4", "RK6"};

// The stability function R(z) of DAE method s_daeMethods[m]: one step of x' = lambda x
// multiplies x by R(lambda dT).
inline double stabilityFunction(int m, double z)
{
    switch (m)
    {
    case 0: return 1 / (1 - z);
    case 1: return (1 + z / 2) / (1 - z / 2);
    case 2: return (1 + z / 2 + z * z / 12) / (1 - z / 2 + z * z / 12);
    default: return (1 + z / 2 + z * z / 10 + z * z * z / 120) / (1 - z / 2 + z * z / 10 - z * z * z / 120);
    }
}

template <typename T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// The first symbol (variable or parameter) whose value differs in a bit between two solvers
// of one model, or their counts when they differ; empty when all agree.
template <typename T> std::string firstDifference(sc::ISolver<T>& a, sc::ISolver<T>& b)
{
    const td::UINT4 n = a.getNumberOfVariables() + a.getNumberOfParameters();
    if (n != b.getNumberOfVariables() + b.getNumberOfParameters())
        return "symbol counts";
    for (td::UINT4 i = 0; i < n; ++i)
    {
        if (!sameBits(a.getVariableValuesPtr()[i], b.getVariableValuesPtr()[i]))
            return "symbol " + std::to_string(i);
    }
    return std::string();
}
template <typename T, typename S> std::string firstDifference(const BuiltSolver<T, S>& a, const BuiltSolver<T, S>& b)
{
    return firstDifference<T>(*a.pSolver, *b.pSolver);
}
} // namespace test
