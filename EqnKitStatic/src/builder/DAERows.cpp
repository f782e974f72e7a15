/*
 * Turns a DAE model's equations into compiled rows of its time step. discretize yields one Euler
 * or trapezoidal residual, built by mapDAEVarHistory over the state's history parameter, or the s
 * + 1 rows of a Butcher-tableau stage method. realiseTransferFunction sends each state equation of
 * a transfer function's state-space form through discretize, compiles those rows and the algebraic
 * rows with compileRow, and records where the function's reset entry sits. compileRow refills the
 * used-variable set it shares with the Jacobian builder, so rows are compiled one at a time.
 */
#include "DAERows.h"

#include <vector>

#include <matrix/Butcher.h>
#include <sc/MessageKeys.h>

#include "BuildState.h"
#include "DAEStages.h"
#include "ETNodeKinds.h"
#include "TFStateSpace.h"
#include "TreeWalk.h"
#include "UsedVariables.h"

namespace sl
{
namespace
{
// Every variable a row reads: its own-model symbols below nVars and the variables of the
// arguments of its lim calls (which live in the limit records, not in the tree).
template <typename T>
void collectRowVariables(const ETNode<T>* pRoot, const FnLimits<T>* pLimits, td::UINT4 nVars, cnt::FixNumSet& out)
{
    using namespace nodes;
    // The walk always descends, so every node is visited, including the operands of lim calls.
    visitPreorder(pRoot, [&](const ETNode<T>* p) {
        const Token<T>& t = *p->pToken;
        if (isOwnVariable(t, nVars))
            out.insert(t.index);
        else if (pLimits && isFunction(p, C::LIMIT))
        {
            // The limit record's id is the low 32 bits of the word packed in the call token's
            // value; an id of zero or above the record count reads no record.
            const td::UINT4 id = static_cast<td::UINT4>(unpackLimitWord(realPart(t.value)) & 0xFFFFFFFFu);
            if (id > 0 && id <= pLimits->size())
            {
                const auto& derivs = (*pLimits)[id]._derivEvaluators;
                for (std::size_t k = 0; k < derivs.size(); ++k)
                {
                    if (derivs[k].varIndex < nVars)
                        out.insert(derivs[k].varIndex);
                }
            }
        }
        return WalkStep::Descend;
    });
}
} // namespace

template <typename T> DAEStageContext DAERows<T>::stageContext(td::UINT4 state) const
{
    const SolverData<T>& d = _s.data();
    DAEStageContext ctx;
    ctx.pVarRecords = &d.stores.daeVarRecords;
    ctx.state = state;
    // Parameter symbols follow the variables, so a parameter's symbol index is the variable count
    // plus its parameter index: with 10 variables and the step parameter at 2, deltaT is 12.
    ctx.deltaT = _s.getNumVariables() + static_cast<td::UINT4>(d.results.indexOfDeltaTParam);
    ctx.time = static_cast<td::INT4>(_s.getNumVariables()) + d.results.indexOfTParam;
    return ctx;
}

template <typename T> bool DAERows<T>::discretize(Tree& tree, Node* pIntegral, td::UINT4 state, td::UINT4 eqNo,
                                                  Node** pRows, td::UINT4& nRows)
{
    // With no stages the method is Euler or trapezoidal and gives one row; otherwise pRows needs
    // room for s + 1 rows, so a three-stage method fills four.
    const td::UINT2 s = _s.getNumberOfStages();
    if (s == 0)
    {
        if (!mapDAEVarHistory(tree, pIntegral, state, eqNo))
            return false;
        pRows[0] = tree.getRoot();
        nRows = 1;
        return true;
    }
    // A method of stage variables steps by its Butcher tableau, of as many stages.
    matrix::Butcher tableau;
    tableau.init(static_cast<td::BYTE>(daeMethodRow(_s.data().results.IntegrationMethod)->tableau));
    // The tableau must have exactly the stage count that DAESymbols used when it gave each state
    // its stage variables.
    TD_ASSERT(tableau.stages() == s);
    if (!DAEStages<T>(tree).expandDAEStages(pIntegral, stageContext(state), tableau, pRows))
        return reportDiscretizeFailure(state, eqNo);
    nRows = s + 1u;
    return true;
}

template <typename T> bool DAERows<T>::mapDAEVarHistory(Tree& tree, Node* pIntegral, td::UINT4 variable, td::UINT4 eqNo)
{
    const SolverData<T>& d = _s.data();
    TD_ASSERT(variable < d.stores.daeVarRecords.size());
    // histParam counts from the first parameter, not from the first symbol; the asserts keep it
    // inside the declared parameters.
    const td::INT4 history = d.stores.daeVarRecords[variable].histParam;
    TD_ASSERT(history >= 0);
    TD_ASSERT(static_cast<td::UINT4>(history) < _s.getNumParameters());
    const DAEStageContext ctx = stageContext(variable);
    DAEStages<T> stages(tree);
    const DAEMethodRow* pMethod = daeMethodRow(d.results.IntegrationMethod);
    // Only an ImplicitEuler tableau selects Euler; any other method row, or none found, is
    // discretised trapezoidally.
    const bool done = pMethod && pMethod->tableau == DAETableau::ImplicitEuler
                          ? stages.discretizeEuler(pIntegral, ctx)
                          : stages.discretizeTrapezoidal(pIntegral, ctx);
    // reportDiscretizeFailure always returns false, so a failed step logs and then returns false.
    return done || reportDiscretizeFailure(variable, eqNo);
}

template <typename T> bool DAERows<T>::reportDiscretizeFailure(td::UINT4 variable, td::UINT4 eqNo) const
{
    const SolverData<T>& d = _s.data();
    d.itemLocationText(eqNo, 16);
    if (d.pErrorLog)
        appendSubstituted(*d.pErrorLog, sc::msg::txtCannotDiscretize, d.getSymbolName(variable));
    return false;
}

template <typename T> bool DAERows<T>::compileRow(Node* pRoot, td::UINT4 row, td::UINT4& nonZeros)
{
    SolverData<T>& d = _s.data();
    Tree tree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
    tree.pushRoot(pRoot);
    cnt::FixNumSet& used = _used.variables();
    // The builder holds the same UsedVariables, so the set is cleared and refilled with this row's
    // variables before makeJacobianEntry; otherwise the previous row's variables would remain.
    used.clear();
    collectRowVariables<T>(pRoot, tree.getLimits(), _s.getNumVariables(), used);
    return _jacobian.makeJacobianEntry(tree, row, nonZeros, cNLEquation);
}

template <typename T> TFFailure DAERows<T>::realiseTransferFunction(Tree& fTree, const TransferFunction& tf,
                                                                    const sc::TextPlace& at, td::UINT4& row,
                                                                    td::UINT4& nonZeros, td::INT4& position)
{
    SolverData<T>& d = _s.data();
    const td::UINT2 s = _s.getNumberOfStages();
    std::vector<Node*> denom(tf.denomOrder + 1u, nullptr), nom(tf.nomOrder + 1u, nullptr);
    std::vector<Node*> eqs(tf.equationCount(), nullptr);
    TFStateSpace<T> realisation(fTree);
    if (!realisation.getTFPolynomials(denom.data(), nom.data(), tf))
        return TFFailure::Polynomials;
    // A non-negative position is a coefficient that still holds s; the denominator is checked
    // first.
    if ((position = TFStateSpace<T>::findCoeffWithLaplace(denom.data(), tf.denomOrder)) >= 0)
        return TFFailure::DenomLaplace;
    if ((position = TFStateSpace<T>::findCoeffWithLaplace(nom.data(), tf.nomOrder)) >= 0)
        return TFFailure::NomLaplace;
    if (!realisation.makeTFStateSpace(eqs.data(), denom.data(), nom.data(), tf, s))
        return TFFailure::StateSpace;
    // Equation k below the states is the derivative of state slot k; the rest are
    // algebraic rows.
    for (td::UINT2 k = 0; k < tf.stateCount(); ++k)
    {
        Tree stateTree(&d, nullptr, _s.getNumVariables(), d.treeOption != 0);
        stateTree.pushRoot(eqs[k]);
        Node* rows[cMaxDAEStages + 1] = {};
        td::UINT4 nRows = 0;
        // The current row number serves as the equation number for error entries; with no integral
        // node the state equation's root is discretised.
        if (!discretize(stateTree, nullptr, tf.slot(k, s), row, rows, nRows))
            return TFFailure::Discretize;
        for (td::UINT4 r = 0; r < nRows; ++r)
        {
            if (!compileRow(rows[r], row++, nonZeros))
                return TFFailure::StateRows;
        }
    }
    // The last algebraic row reads the first state: a reset solves that state from it.
    EvaluatorSparseMatrix<T>& jacobian = d.stores.jacobian;
    // firstEntry is read before each algebraic row, so after the loop findEntry searches only the
    // last row's entries; with no algebraic rows it is the size after the state rows.
    td::UINT4 firstEntry = jacobian.size();
    for (td::UINT2 k = tf.stateCount(); k < tf.equationCount(); ++k)
    {
        firstEntry = jacobian.size();
        if (!compileRow(eqs[k], row++, nonZeros))
            return TFFailure::OutputRows;
    }
    TFStart start;
    start.row = row - 1;
    start.firstState = static_cast<td::UINT4>(tf.firstState);
    start.nVariables = tf.variableCount(s);
    start.entry = jacobian.findEntry(start.row, start.firstState, firstEntry);
    // A search that reaches the end finds no entry for the first state, so cNoEntry is stored.
    if (start.entry == jacobian.size())
        start.entry = TFStart::cNoEntry;
    start.line = at.line;
    start.column = at.column;
    d.stores.tfStarts.push(start);
    return TFFailure::None;
}

template class DAERows<double>;
template class DAERows<std::complex<double>>;
} // namespace sl
