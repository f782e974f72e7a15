// A solver for the model-object tests: it takes its symbols from the symbol table of the
// loaded model, keeps the settings it is handed and a record of every setter called, and
// asserts its index ranges as a real solver does, so a model that asks it out of range
// aborts the test.
#pragma once

#include <complex>
#include <concepts>
#include <cstdio>
#include <string>
#include <vector>

#include <sc/ISolver.h>
#include <sc/Naming.h>
#include <sc/TokenizedModel.h>

namespace test
{
// Variables and parameters share one pair of vectors, with the variables first and nVars marking
// where the parameters begin; T is a real or complex value type, matching the text overloads
// below.
template <typename T> class FakeSolver final : public sc::ISolver<T>
{
public:
    // Each construction raises the live count and becomes s_last; maxIter is narrowed to 16 bits,
    // so larger requests wrap.
    FakeSolver(sc::ILog* pLog, int maxIter) : pLog(pLog), maxIter(static_cast<td::UINT2>(maxIter))
    {
        ++s_live;
        s_last = this;
    }

    // The factory the models under test renew their solvers with.
    static sc::ISolver<T>* make(sc::ILog* pLog, int maxIter) { return new FakeSolver(pLog, maxIter); }

    // The fake made last, and the number of fakes not yet released.
    static inline FakeSolver* s_last = nullptr;
    // Rises in the constructor and falls in the destructor, so a test can check that every solver
    // a model made was released.
    static inline int s_live = 0;
    // What the next init answers.
    static inline bool s_initAnswer = true;

    sc::ILog* pLog;
    td::UINT2 maxIter;
    // Filled only by init, in the Naming's order; an empty entry makes getSymbolName answer null.
    std::vector<std::string> names;
    // One value per name; the i-th symbol starts as i + 1.
    std::vector<T> values;
    // Empty unless a test fills it; read only by the output-symbol getters.
    std::vector<td::UINT4> outputs;
    td::UINT4 nVars = 0;
    int initCalls = 0;
    double eps = 1e-6;
    double stepSize = 0.0;
    // Stays -1 until setMaxReps is called.
    td::INT4 maxReps = -1;
    // Set by the index setters and never cleared here, so it tells whether any value was written
    // since construction.
    bool valuesChanged = false;
    // Arguments of the last time-stepping calls.
    double resetT0 = -1.0;
    // The count passed to the last step call; 0 means step was never called or was called with 0.
    td::INT4 steps = 0;
    // Every setter called, in order: its name and its arguments, "setEps(1e-06)"; a pointer
    // as "set" or "null". Each setter of the interface writes here, so a setter a model
    // calls shows up without the tests naming it.
    std::vector<std::string> given;

    // Only whether the pointer is null is recorded, never its address, so records compare the same
    // from run to run.
    void attachMonitor(sc::SolverMonitor<T>* p) override { note("attachMonitor", p); }
    td::UINT4 getNumberOfVariables() override { return nVars; }
    // Before init both sizes are zero, so this is 0; init always pushes nVars names first, so the
    // difference cannot go negative.
    td::UINT4 getNumberOfParameters() override { return static_cast<td::UINT4>(names.size()) - nVars; }
    void copyVariableValues(T*) override {}
    void copyParameterValues(T*) override {}
    const T* getVariableValuesPtr() const override { return values.data(); }
    T* getVariableValuesPtr() override { return values.data(); }
    // Parameters follow the variables in the same vector, so this points nVars values in; the
    // pointer is invalidated if values grows on a later init.
    T* getParameterValuesPtr() override { return values.data() + nVars; }
    const char* getSymbolName(td::INT4 index) override
    {
        TD_ASSERT(index >= 0 && static_cast<std::size_t>(index) < names.size());
        return names[index].empty() ? nullptr : names[index].c_str();
    }
    const char* getParameterName(td::UINT4 index) override
    {
        TD_ASSERT(index < getNumberOfParameters());
        return names[nVars + index].c_str();
    }
    const char* getVariableName(td::INT4 index) override
    {
        TD_ASSERT(index >= 0 && static_cast<td::UINT4>(index) < nVars);
        return names[index].c_str();
    }
    // Linear search that returns the first match, or -1 when no symbol has that name.
    td::INT4 getSymbolIndex(const char* name) override
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<td::INT4>(i);
        return -1;
    }
    // The by-name setters only record the call and report failure; no value is stored.
    bool setVariableValue(const char* name, T value) override
    {
        note("setVariableValue", name, value);
        return false;
    }
    // The call is noted before the assertion, so it appears in given even when an out-of-range
    // index aborts the test; the assignment both sets the flag and returns true.
    bool setVariableValue(td::INT4 index, T value) override
    {
        note("setVariableValue", index, value);
        TD_ASSERT(index >= 0 && static_cast<td::UINT4>(index) < nVars);
        values[index] = value;
        return valuesChanged = true;
    }
    bool getVariableValue(const char*, T&) override { return false; }
    bool getVariableValue(td::INT4, T&) override { return false; }
    // For variables a, b and parameter p, "p" gives 2 - 2 = 0, a variable name gives a negative
    // index, and an unknown name gives -1 - 2 = -3.
    td::INT4 getParameterIndex(const char* name) override
    {
        return getSymbolIndex(name) - static_cast<td::INT4>(nVars);
    }
    bool setParameterValue(const char* name, T value) override
    {
        note("setParameterValue", name, value);
        return false;
    }
    bool setParameterValue(td::INT4 index, T value) override
    {
        note("setParameterValue", index, value);
        TD_ASSERT(index >= 0 && static_cast<td::UINT4>(index) < getNumberOfParameters());
        values[nVars + index] = value;
        return valuesChanged = true;
    }
    // Unlike the name getters, an out-of-range index returns false here instead of asserting.
    bool getSymbolValue(td::INT4 index, T& out) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= values.size())
            return false;
        out = values[index];
        return true;
    }
    bool getParameterValue(const char*, T&) override { return false; }
    bool getParameterValue(td::INT4, T&) override { return false; }
    bool initFromXML(const td::String&, td::BYTE) override { return false; }
    // Takes the variables and parameters of the main model, valued 1, 2, 3, ...
    bool init(sc::Naming* pNaming, const sc::TokenizedModel&, bool) override
    {
        // For main-model variables x, y and parameter k, names become x, y, k with values 1, 2, 3,
        // and nVars is 2.
        ++initCalls;
        nVars = pNaming->getNumberOfVars(sc::ModelLevel::Main);
        for (unsigned i = 0; i < nVars; ++i)
            names.push_back(pNaming->getVarName(i, sc::ModelLevel::Main)->c_str());
        for (unsigned i = 0; i < pNaming->getNumberOfParams(sc::ModelLevel::Main); ++i)
            names.push_back(pNaming->getParamName(i, sc::ModelLevel::Main)->c_str());
        for (std::size_t i = 0; i < names.size(); ++i)
            values.push_back(T(double(i + 1)));
        // The answer comes from s_initAnswer whatever was loaded, so a test can make init fail.
        return s_initAnswer;
    }
    bool simulate(double, double, double, sc::ISolverConsumer*, td::INT4) override { return false; }
    // solve always reports MaxIters while getStatus reports OK, so a model that trusts either one
    // can be told apart.
    sc::Solution solve() override { return sc::Solution::MaxIters; }
    sc::Solution getStatus() override { return sc::Solution::OK; }
    const char* getStatusName() override { return "OK"; }
    double getStepSize() override { return stepSize; }
    void setStepSize(double dT) override
    {
        note("setStepSize", dT);
        stepSize = dT;
    }
    void stopSimulation() override {}
    // Records t0 and succeeds only for a non-negative start; resetT0 stays -1 until reset is
    // called.
    bool reset(double t0) override
    {
        resetT0 = t0;
        return t0 >= 0;
    }
    sc::Solution step(td::INT4 nSteps) override
    {
        steps = nSteps;
        // Every step reports Oscillation whatever nSteps was.
        return sc::Solution::Oscillation;
    }
    void setEps(double value) override
    {
        note("setEps", value);
        eps = value;
    }
    double getResidualNorm() override { return 0.0; }
    td::UINT4 getNumberOfIterations() override { return 0; }
    void setMaxIter(td::UINT2 value) override
    {
        note("setMaxIter", value);
        maxIter = value;
    }
    // The options have no fields yet.
    void setSolutionOptions(const sc::so&) override { note("setSolutionOptions"); }
    td::UINT2 getMaxIter() override { return maxIter; }
    td::INT4 reservedZero39() override { return 0; }
    td::INT4 reservedZero40() override { return 0; }
    td::INT4 formatJacobianLabel(char*, std::size_t, td::INT4, td::INT4) override { return 0; }
    td::String getErrorLog() override { return {}; }
    bool reservedTrue43() override { return true; }
    td::String* getModelDescription() override { return nullptr; }
    void setSignalListener(sc::ISignal* p) override { note("setSignalListener", p); }
    void skipInitialValues() override { note("skipInitialValues"); }
    void setConsumer(sc::ISolverConsumer* p) override { note("setConsumer", p); }
    void setTraceLevel(td::BYTE level) override { note("setTraceLevel", level); }
    td::BYTE getTraceLevel() override { return 0; }
    bool reservedFalse50() override { return false; }
    void setBuildOptions(td::BYTE option1, td::BYTE option2, td::BYTE option3) override
    {
        note("setBuildOptions", option1, option2, option3);
    }
    sc::ITime* getTime() override { return nullptr; }
    td::UINT4 getNumberOfOutputSymbols() override { return static_cast<td::UINT4>(outputs.size()); }
    // Copies the test-provided output indices into out after reserving room for their count.
    bool getOutputSymbolIndices(cnt::SafeFullVector<td::UINT4>& out) override
    {
        out.reserve(outputs.size());
        for (std::size_t i = 0; i < outputs.size(); ++i)
            out[i] = outputs[i];
        return true;
    }
    sl::StatisticsStore<T>* getStatisticsStore() override { return nullptr; }
    cnt::SafeFullVector<td::String> getFunctionNames() override { return {}; }
    cnt::SafeFullVector<td::String> getOperatorWords() override { return {}; }
    const cnt::SafeFullVector<sc::SymbolInfo>* getSymbolKinds() const override { return nullptr; }
    cnt::SafeFullVector<sc::SymbolInfo>* getSymbolKinds() override { return nullptr; }
    sc::ILog* getLog() override { return pLog; }
    void setLogger(sc::ILog* p) override
    {
        note("setLogger", p);
        pLog = p;
    }
    void showLogEntry(const sc::ILog::LE&, sc::ILog::Type) override {}
    sc::SolverType getSolverType() override { return sc::SolverType::NR; }
    td::BYTE* getSolverFlagsPtr() override { return nullptr; }
    void setMaxReps(td::INT4 value) override
    {
        note("setMaxReps", value);
        maxReps = value;
    }
    void setStepReporting(td::BYTE on) override { note("setStepReporting", on); }
    // The destructor is private, so release is the only way a fake is deleted.
    void release() override { delete this; }
    td::UINT4 getNumberOfStateVariables() override { return 0; }
    cnt::SafeFullVector<sl::DAEVarRecord>* getVariableRecords() override { return nullptr; }

private:
    // Seventeen significant digits keep distinct doubles distinct in the record, while %g drops
    // trailing zeros so 0.5 prints as "0.5".
    static std::string text(double value)
    {
        char number[32];
        std::snprintf(number, sizeof(number), "%.17g", value);
        return number;
    }
    // A complex value prints as "(re,im)", each part in the same form as a double.
    static std::string text(const std::complex<double>& value)
    {
        return "(" + text(value.real()) + "," + text(value.imag()) + ")";
    }
    // Names are quoted so an empty name ("") differs from a null one (null).
    static std::string text(const char* name) { return name ? "\"" + std::string(name) + "\"" : "null"; }
    static std::string text(const void* p) { return p ? "set" : "null"; }
    // Integral arguments, character types included, print as decimal numbers through
    // std::to_string.
    template <std::integral I> static std::string text(I value) { return std::to_string(value); }

    // The comma fold appends each argument with the current separator and only then sets it to ",
    // ", so setBuildOptions with 1, 2, 3 records "setBuildOptions(1, 2, 3)" and skipInitialValues
    // records "skipInitialValues()"; with no arguments the separator goes unused, hence the
    // attribute.
    template <typename... Args> void note(const char* setter, const Args&... args)
    {
        std::string call = std::string(setter) + "(";
        [[maybe_unused]] const char* separator = "";
        ((call += separator + text(args), separator = ", "), ...);
        given.push_back(call + ")");
    }

    // Clears s_last when it points here, so a test reading it after release sees null instead of a
    // freed fake.
    ~FakeSolver() override
    {
        --s_live;
        if (s_last == this)
            s_last = nullptr;
    }
};
} // namespace test
