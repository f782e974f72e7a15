/*
 * Reads a DAE model of a tokenized text into the build context's equations, with initDAE driving
 * every step. It checks the groups, reads the method, and reads the transfer functions and ODE
 * states before the declarations. Next it checks the statement count against the declared
 * variables, reads the declarations, and checks the stage-expanded equation count against all
 * variables. It then writes rows in a fixed order (transfer functions, ODEs, algebraic equations),
 * with one running row and nonzero count across all three. The processing sections come last.
 */
#include "DAEReader.h"

#include <sc/MessageKeys.h>

#include "DAERows.h"
#include "DeclarationReader.h"
#include "EquationReader.h"
#include "GroupCheck.h"
#include "ODEReader.h"
#include "SectionReader.h"
#include "TFReader.h"

namespace sl
{
namespace msg = sc::msg;
using sc::Group;

template <typename T> bool DAEReader<T>::initDAE(const sc::Naming& naming, const sc::TokenizedModel& model,
                                                 SolverData<T>& data, sc::ModelLevel level)
{
    _entry.bindEntry(data, &model, level);
    // The dynamics flag is set before the group check, so it stands even when the build fails.
    data.dynamics = 2;
    if (!GroupCheck<T>(_s).checkGroups(model, level, ModelKind::DAE))
        return false;
    initIntegrationMethod(model, level);
    warnOfODEType(model, level);
    const td::UINT4 nTF = model.getNumberOfExpressions(Group::TFs, level);
    const td::UINT4 nODE = model.getNumberOfExpressions(Group::ODEs, level);
    if (nTF == 0 && nODE == 0)
        return _s.lineError(msg::scNoDAEorTFEqs, modelPlace(model, level));
    const td::UINT4 nNL = model.getNumberOfExpressions(Group::NLEs, level);
    const td::UINT4 nDeclaredVars = naming.getNumberOfVars(level);
    // The statements are read before the declarations pass: their symbols resolve
    // against the declared ones.
    _s.parser.setNumberOfSymbols(nDeclaredVars, naming.getNumberOfParams(level));
    // The early naming stands only while the statements are read, and is cleared right after them,
    // success or not.
    data.pEarlyNaming = &naming;
    data.earlyLevel = level;
    TFReader<T> tfs(_s, _used);
    // Counted once the states are read: a state given twice is told at its ODE, and a
    // statement that does not compile at its place.
    _countPlace = countPlace(model, level);
    // Statements are counted against declared variables: 2 algebraic equations, 3 ODEs and 1
    // transfer function fit 6 declared variables. On a mismatch refusesAStatement runs first, and
    // a statement it refuses makes initDAE return false without the count key. Only when none is
    // refused is the mismatch told at _countPlace.
    const bool counted = tfs.buildTransferFunctions(model, level, _records.tfs) && readODEStates(model, level) &&
                         (nNL + nODE + nTF == nDeclaredVars || !refusesAStatement(model, level));
    data.pEarlyNaming = nullptr;
    if (!counted)
        return false;
    if (nNL + nODE + nTF != nDeclaredVars)
        return _s.countError(msg::scDAEVarsNeqEqs, _countPlace, nDeclaredVars, nNL + nODE + nTF);
    if (!DeclarationReader<T>(_s, _used, &_records).buildDeclarations(naming, model, level) ||
        !_entry.initRndGensAndStats(naming, model, level))
        return false;
    // The loader gives a dynamic main model t and dT; a dynamic child is made only with both.
    TD_ASSERT(data.results.indexOfTParam >= 0);
    TD_ASSERT(data.results.indexOfDeltaTParam >= 0);
    // checkDAECounts also stores nEquations, which sizes the reserves below.
    if (!checkDAECounts(nNL))
        return false;
    const td::UINT4 nEquations = data.results.nEquations;
    data.stores.equations.reserve(nEquations);
    data.stores.jacobian.reserve(cEntriesPerEquation * nEquations);

    // row and nonZeros run on through all three groups, so each group's rows follow those of the
    // group before; row must end at nEquations.
    td::UINT4 row = 0, nonZeros = 0;
    data.currentSection = static_cast<td::BYTE>(ErrorSection::TFs);
    if (!tfs.expandTransferFunctions(_records.tfs, row, nonZeros) || !expandODEs(model, level, row, nonZeros))
        return false;
    data.currentSection = static_cast<td::BYTE>(ErrorSection::NLEqs);
    if (!EquationReader<T>(_s, _used).buildEquations(model, Group::NLEs, level, nNL, row, nonZeros, cNLEquation,
                                                     msg::csNLEsError))
        return false;
    TD_ASSERT(row == nEquations);
    data.keyLine = data.keyColumn = 0;
    return SectionReader<T>(_s, _used).buildProcSections(naming, model, level);
}

template <typename T> void DAEReader<T>::initIntegrationMethod(const sc::TokenizedModel& model, sc::ModelLevel level)
{
    const bool main = level == sc::ModelLevel::Main;
    const Iterator line = modelLine(model, level);
    const td::PoolString* pWord = line.findAttrib(sc::AttribID::Method);
    // Without a method attribute the method already in the results stays. An unknown word is
    // warned of with the main-model or submodel key and keeps it too.
    if (!pWord)
        return;
    if (const DAEMethodRow* pMethod = findDAEMethod(pWord->c_str()))
        _s.data().results.IntegrationMethod = pMethod->method;
    else
        _s.lineWarning(main ? msg::scWrongDAEMethod : msg::scWrongDAEMethodSM, attribPlace(line, sc::AttribID::Method));
}

template <typename T> void DAEReader<T>::warnOfODEType(const sc::TokenizedModel& model, sc::ModelLevel level)
{
    constexpr td::BYTE cODE = 2;
    // Only a model typed as ODE is warned of, with the DAE method it gets, or "?" when that method
    // has no row.
    if (model.getModelInfo(level).type != cODE)
        return;
    const DAEMethodRow* pMethod = daeMethodRow(_s.data().results.IntegrationMethod);
    _s.lineWarning(msg::scODEModelByDAEMethod, modelAttribPlace(model, sc::AttribID::Type, level),
                   pMethod ? pMethod->word : "?");
}

template <typename T> bool DAEReader<T>::readODEStates(const sc::TokenizedModel& model, sc::ModelLevel level)
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::ODEqs);
    const td::UINT4 nODE = model.getNumberOfExpressions(Group::ODEs, level);
    // Per variable, where its ODE stands (line 0: none); visited in order they give the
    // states sorted.
    cnt::SafeFullVector<sc::TextPlace> odeLine(_s.getNumVariables());
    const ODEReader<T> odes(_s, _used);
    Iterator it = model.getGroup(Group::ODEs, level);
    ++it;
    for (td::UINT4 i = 0; i < nODE && !it.atEnd(); ++i, ++it)
    {
        td::UINT4 headLength = 0;
        bool isIntegral = false;
        // checkODEFormat gives the state variable's index, negative when the ODE's format is
        // refused. A second ODE for the same state is refused at the second one.
        const td::INT4 state = odes.checkODEFormat(it, headLength, isIntegral);
        // A second ODE for a state would leave another variable without an equation.
        if (state < 0 || odeLine[static_cast<td::UINT4>(state)].line != 0)
            return _s.lineError(msg::scODENotOK, it);
        odeLine[static_cast<td::UINT4>(state)] = placeOf(it);
    }
    // A transfer function's output has its equations from the function already.
    for (std::size_t i = 0; i < _records.tfs.size(); ++i)
    {
        const td::UINT4 y = static_cast<td::UINT4>(_records.tfs[i].tf.output);
        // The refusal stands at the ODE's place, not at the transfer function.
        if (odeLine[y].line != 0)
            return _s.lineError(msg::scODENotOK, odeLine[y]);
    }
    _records.stateVars.reserve(nODE);
    _records.stateLines.reserve(nODE);
    td::UINT4 n = 0;
    // Example: ODEs for variable 4 and then variable 1 give stateVars 1, 4, each with its ODE's
    // place.
    for (td::UINT4 v = 0; v < odeLine.size(); ++v)
    {
        if (odeLine[v].line == 0)
            continue;
        _records.stateVars[n] = static_cast<td::INT4>(v);
        _records.stateLines[n++] = odeLine[v];
    }
    TD_ASSERT(n == nODE);
    d.nDAEStates = nODE;
    return true;
}

template <typename T> bool DAEReader<T>::checkDAECounts(td::UINT4 nNL)
{
    const td::UINT2 s = _s.getNumberOfStages();
    // Each state gives one equation plus one per stage, and each algebraic equation gives one.
    // With 2 stages, 3 states and 2 algebraic equations give 3*3+2 = 11. A transfer function with
    // 2 states and 3 equations adds 2*3+1 = 7. The total must match all variables, generated ones
    // included.
    td::UINT4 n = static_cast<td::UINT4>(_records.stateVars.size()) * (s + 1u) + nNL;
    for (std::size_t i = 0; i < _records.tfs.size(); ++i)
    {
        const TransferFunction& tf = _records.tfs[i].tf;
        n += tf.stateCount() * (s + 1u) + (tf.equationCount() - tf.stateCount());
    }
    _s.data().results.nEquations = n;
    if (n != _s.getNumVariables())
        return _s.countError(msg::scDAEEqsNeqVars, _countPlace, _s.getNumVariables(), n);
    return true;
}

// Where the counts do not match, the statement that makes them so is looked for: an ODE's
// right side or an algebraic equation that does not compile (two statements joined, one
// split in two) is refused at its place. True when one is.
template <typename T> bool DAEReader<T>::refusesAStatement(const sc::TokenizedModel& model, sc::ModelLevel level)
{
    SolverData<T>& d = _s.data();
    const ODEReader<T> odes(_s, _used);
    for (Group g : {Group::ODEs, Group::NLEs})
    {
        Iterator it = model.getGroup(g, level);
        for (++it; !it.atEnd(); ++it)
        {
            // Statements that start with a reserved word are skipped; only plain statements are
            // compiled.
            if (reservedWord(it) >= 0)
                continue;
            td::UINT4 first = 0;
            bool integral = false;
            // A head that fails the ODE format check refuses the statement; otherwise compilation
            // starts one token past the head.
            if (g == Group::ODEs && odes.checkODEFormat(it, first, integral) < 0)
                return true;
            if (g == Group::ODEs)
                ++first;
            // Before the declarations pass: nothing is collected.
            Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
            _s.parser.clearTokens();
            _used.collect(false);
            td::BYTE kind = 0;
            bool built = false;
            if (g == Group::ODEs)
            {
                const typename RPNParser<T>::NoAssignment rightSide(_s.parser);
                built = _s.compileInto(tree, it, first, kind, msg::scCannotCrODEExpTree);
            }
            else
                built = _s.compileInto(tree, it, first, kind, msg::scCannotMakeExpressionTree);
            const bool refused = !built || _s.refusesComparison(tree);
            // Each statement's tree and pools are given back before the next one, so only one
            // statement's nodes live at a time.
            tree.reset(d.treeOption != 0);
            _s.releaseTrees();
            if (refused)
                return true;
        }
    }
    return false;
}

// A DAE model's equations stand in three groups: its count is told at the algebraic
// equations, which complete it, else at the ODEs, else at the transfer functions.
template <typename T> sc::TextPlace DAEReader<T>::countPlace(const sc::TokenizedModel& model, sc::ModelLevel level)
{
    // The first group whose place is set wins; a model with none of the three gives the model
    // line.
    for (Group g : {Group::NLEs, Group::ODEs, Group::TFs})
    {
        const sc::TextPlace at = model.getGroupPlace(g, level);
        if (at.isSet())
            return at;
    }
    return modelPlace(model, level);
}

template <typename T> bool DAEReader<T>::expandODEs(const sc::TokenizedModel& model, sc::ModelLevel level,
                                                    td::UINT4& row, td::UINT4& nonZeros)
{
    SolverData<T>& d = _s.data();
    d.currentSection = static_cast<td::BYTE>(ErrorSection::ODEqs);
    const td::UINT4 nODE = model.getNumberOfExpressions(Group::ODEs, level);
    // The failure key for a row tells whether the method has stages.
    const bool stages = _s.getNumberOfStages() > 0;
    ODEReader<T> odes(_s, _used);
    DAERows<T> rowsOfODEs(_s, _used);
    Tree tree;
    Iterator it = model.getGroup(Group::ODEs, level);
    ++it;
    for (td::UINT4 i = 0; i < nODE && !it.atEnd(); ++i, ++it)
    {
        tree.reset(d.treeOption != 0);
        typename Tree::Node* pIntegral = nullptr;
        // A negative state refuses the ODE at its statement before any row is made.
        const td::INT4 state = odes.buildODEExpression(it, tree, pIntegral, i, 0);
        if (state < 0)
            return _s.lineError(msg::scDAEEqError, it);
        // The discretization fills at most cMaxDAEStages + 1 rows, each compiled at the next row
        // number.
        typename Tree::Node* rows[cMaxDAEStages + 1] = {};
        td::UINT4 nRows = 0;
        const sc::TextPlace at = placeOf(it);
        d.keyLine = at.line;
        d.keyColumn = at.column;
        // Every failure clears the key place before its line error.
        auto fail = [&](const char* key) {
            d.keyLine = d.keyColumn = 0;
            return _s.lineError(key, it);
        };
        if (!rowsOfODEs.discretize(tree, pIntegral, static_cast<td::UINT4>(state), row, rows, nRows))
            return fail(msg::scDAEEqExp0Error);
        for (td::UINT4 k = 0; k < nRows; ++k)
        {
            if (!rowsOfODEs.compileRow(rows[k], row++, nonZeros))
                return fail(stages ? msg::scDAEEqExpDiffError : msg::scDAEEqExp0DiffError);
        }
        d.keyLine = d.keyColumn = 0;
        // The tree and pools are given back after each ODE, so the next one starts from empty
        // pools.
        tree.reset(d.treeOption != 0);
        _s.releaseTrees();
    }
    return true;
}

template class DAEReader<double>;
template class DAEReader<std::complex<double>>;
} // namespace sl
