// Model loading: read a model text with the front end, check its kind, hand it to the
// solver and configure the solver from the model's header and model line.
#include <algorithm>
#include <type_traits>

#include <sc/AtSubstitution.h>
#include <sc/ModelPlaces.h>
#include <td/String.h>
#include <td/Variant.h>

#include "BaseModel.h"
#include "ModelKeys.h"

td::String translateKey(const char* key) { return td::String(key); }

template <typename T, typename I, typename S> bool BaseModel<T, I, S>::initFromFile(const td::String& fileName)
{
    return load(fileName, true);
}

template <typename T, typename I, typename S> bool BaseModel<T, I, S>::initFromString(const td::String& content)
{
    return load(content, false);
}

template <typename T, typename I, typename S> void BaseModel<T, I, S>::renewSolver()
{
    S* pFresh = _makeSolver(_pSolver->getLog(), _maxIter);
    if (!pFresh)
        return;
    _pSolver->release();
    _pSolver = pFresh;
    _solverUsed = false;
}

// A load replaces the model held before: it starts from a fresh solver and an empty symbol
// table, and a failed load leaves a fresh, empty solver behind, so that every operation
// until the next load answers as for an empty model.
template <typename T, typename I, typename S> bool BaseModel<T, I, S>::load(const td::String& source, bool fromFile)
{
    _loaded = false;
    if (_solverUsed)
        renewSolver();
    _naming.clean();
    _loaded = readAndConfigure(source, fromFile);
    if (!_loaded && _solverUsed)
    {
        renewSolver();
        _naming.clean();
    }
    return _loaded;
}

template <typename T, typename I, typename S>
bool BaseModel<T, I, S>::readAndConfigure(const td::String& source, bool fromFile)
{
    // Both temporaries end with this call, whatever its result.
    cnt::SafeFullVector<td::Variant> headerValues;
    sc::TokenizedModel model(_pSolver->getLog(), headerValues, &translateKey, _naming, 0);
    bool read = fromFile ? model.loadFromFile(source) : model.loadFromString(source);
    return read && configureSolver(model);
}

namespace
{
// Every message of a load stands at its place in the text: a text through showEntry, a key
// through showKeyAt.
void showTextAt(sc::ILog* pLog, const char* text, const sc::TextPlace& at, sc::ILog::Type type)
{
    if (pLog)
        pLog->showEntry(sc::ILog::LE{td::String(text), at.line, at.column}, type);
}

void showKeyAt(sc::ILog* pLog, const char* key, const sc::TextPlace& at)
{
    if (pLog)
        pLog->showKeyAt(key, at.line, at.column, sc::ILog::Error);
}
} // namespace

template <typename T, typename I, typename S>
int BaseModel<T, I, S>::headerMaxIter(const sc::TokenizedModel& model, sc::ILog* pLog)
{
    int value = 0;
    int answer = model.getHeaderParamValue(sc::HeaderParam::MaxIter, value);
    const sc::TextPlace at = sc::settingPlace(model, sc::HeaderParam::MaxIter);
    if (answer == 0)
    {
        showTextAt(pLog, simHost::msg::maxIterNotInHeader, at, sc::ILog::Warning);
        return 0;
    }
    if (answer < 0)
    {
        showTextAt(pLog, simHost::msg::maxIterNotInteger, at, sc::ILog::Warning);
        return 0;
    }
    if (value < 2)
    {
        // The solver keeps the limit its build read from the model line (one of 1 or more),
        // else the factory's.
        double lineLimit = 0;
        const bool lineActs =
            sc::modelLine(model, sc::ModelLevel::Main).getAttrib(sc::AttribID::MaxIter, lineLimit) && lineLimit >= 1.0;
        showTextAt(pLog, lineActs ? simHost::msg::maxIterTooSmallModelLine : simHost::msg::maxIterTooSmall, at,
                   sc::ILog::Warning);
        return 0;
    }
    return value;
}

// A step that is not above 0 is not handed on, so that the solver keeps its own.
template <typename T, typename I, typename S>
double BaseModel<T, I, S>::headerStep(const sc::TokenizedModel& model, bool& tooSmall)
{
    double step = 0.0;
    tooSmall = false;
    if (model.getHeaderParamValue(sc::HeaderParam::DTime, step) != 1)
        return 0.0;
    if (step > 0)
        return step;
    tooSmall = true;
    return 0.0;
}

template <typename T, typename I, typename S>
void BaseModel<T, I, S>::warnStepTooSmall(const sc::TokenizedModel& model, sc::ILog* pLog)
{
    const sc::TextPlace at = sc::settingPlace(model, sc::HeaderParam::DTime);
    // The ODE solver steps with its own step (or the model's dT); the DAE solver has none.
    const double step = std::is_same_v<I, sc::IDynamic> ? _pSolver->getStepSize() : 0.0;
    if (!std::is_same_v<I, sc::IDynamic>)
        showTextAt(pLog, simHost::msg::dTimeTooSmall, at, sc::ILog::Warning);
    else if (!(step > 0))
        showTextAt(pLog, simHost::msg::dTimeTooSmallNoStep, at, sc::ILog::Warning);
    else
    {
        char number[64];
        const char* const args[] = {td::toString(step, number)};
        const td::String text = sc::substituteAt(simHost::msg::dTimeTooSmallOwnStep, 1, args);
        showTextAt(pLog, text.c_str(), at, sc::ILog::Warning);
    }
}

template <typename T, typename I, typename S> bool BaseModel<T, I, S>::configureSolver(const sc::TokenizedModel& model)
{
    constexpr td::BYTE cODE = 2;
    constexpr td::BYTE cNoType = 4;
    sc::ILog* pLog = _pSolver->getLog();
    const sc::_MI& info = model.getModelInfo(sc::ModelLevel::Main);
    // Also a tolerance that is not a number gives the default.
    double eps = info.eps > 0 ? info.eps : 1e-6;
    if (info.type == cNoType)
    {
        showKeyAt(pLog, simHost::msg::undefinedModelType, sc::modelPlace(model, sc::ModelLevel::Main));
        return false;
    }
    int maxIter = info.type == cODE ? 0 : headerMaxIter(model, pLog);
    bool stepTooSmall = false;
    const double step = headerStep(model, stepTooSmall);
    // A dynamic model tells which step it takes once its solver is built.
    constexpr bool dynamic = std::is_same_v<I, sc::IDynamic>;
    if (stepTooSmall && !dynamic)
        warnStepTooSmall(model, pLog);
    if (!std::is_same_v<T, std::complex<double>> && info.complex)
    {
        showTextAt(pLog, simHost::msg::complexInRealSolver,
                   sc::modelAttribPlace(model, sc::AttribID::Domain, sc::ModelLevel::Main), sc::ILog::Error);
        return false;
    }
    _solverUsed = true;
    if (!_pSolver->init(&_naming, model, true))
    {
        showTextAt(pLog, simHost::msg::cannotInitSolver, sc::modelPlace(model, sc::ModelLevel::Main), sc::ILog::Error);
        return false;
    }
    _pSolver->setEps(eps);
    if (step > 0)
        _pSolver->setStepSize(step);
    if (stepTooSmall && dynamic)
        warnStepTooSmall(model, pLog);
    // The solver's limit is 16 bits wide: a larger one saturates rather than wraps.
    if (maxIter > 0)
        _pSolver->setMaxIter(static_cast<td::UINT2>(std::min(maxIter, 0xFFFF)));
    int maxReps = -1;
    if (model.getHeaderParamValue(sc::HeaderParam::MaxReps, maxReps) == 1)
        _pSolver->setMaxReps(maxReps);
    return true;
}
