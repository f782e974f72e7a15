/*
 * Walks the evaluator records of the stack machine. evaluate reduces a record to one value: it
 * follows IfThenElse and Switch records in a loop down to a leaf, which it reads from the
 * machine's arrays or runs as code. execute runs statements: it feeds statistics, sends branch
 * signals and writes values back to variables, parameters or the parent solver. The matrix half
 * chooses the run of records that a conditional entry puts into a row. It numbers those runs so
 * that chosenRun and runAt agree on the positions the sparse matrix uses to index limit sets.
 */
#include "EvaluatorRun.h"

#include <cmath>

#include "CU.h"
#include "ISolverServices.h"
#include "StatisticsStore.h"

namespace sl
{
// A switch is a chain linked by _pElse, and the first record whose condition is absent or true
// wins. A record without a condition therefore acts as the default and shadows every case after
// it.
template <typename T> const Evaluator<T>* EvaluatorRun<T>::chosenCase(const E& e, CU<T>& cu)
{
    for (const E* pCase = &e; pCase; pCase = pCase->_pElse)
    {
        if (!pCase->_pCondition || isTrue(evaluate(*pCase->_pCondition, cu)))
            return pCase;
    }
    return nullptr;
}

template <typename T> const Evaluator<T>* EvaluatorRun<T>::chosenBranch(const E& e, CU<T>& cu, td::UINT4& n)
{
    TD_ASSERT(e._pCondition);
    const bool taken = isTrue(evaluate(*e._pCondition, cu));
    // The if record keeps its branch lengths in _nConsts for the then branch and _nVarRefs for the
    // else branch.
    n = taken ? e._nConsts : e._nVarRefs;
    const E* pBranch = taken ? e._pThen : e._pElse;
    // An empty branch gives null even when its pointer is set, so callers need only test the
    // pointer.
    return n > 0 ? pBranch : nullptr;
}

template <typename T> T EvaluatorRun<T>::evaluate(const E& record, CU<T>& cu)
{
    using Type = typename E::Type;
    const E* e = &record;
    for (;;)
    {
        // A shortcut record that cannot run yields a quiet NaN instead of any value.
        if (e->isShortcut() && !e->isRunnable())
            return quietNaN<T>();
        switch (e->_type)
        {
        case Type::Code: return cu.runCode(*e);
        case Type::Constant: return e->_constValue;
        case Type::Parameter:
        {
            const T* pParams = cu.getParameterValues();
            TD_ASSERT(pParams);
            return pParams[e->_symbolIndex];
        }
        case Type::Variable:
        {
            const T* pVars = cu.getVariableValues();
            TD_ASSERT(pVars);
            return pVars[e->_symbolIndex];
        }
        case Type::ParentValue:
        {
            const T* pParent = cu.getParentValues();
            TD_ASSERT(pParent);
            return pParent[e->_symbolIndex];
        }
        case Type::IfThenElse:
        {
            TD_ASSERT(e->_pCondition);
            // Only the first record of the chosen branch is followed. Continuing the loop instead
            // of recursing keeps deep if/switch nests from growing the stack. A missing branch
            // gives zero.
            const E* pNext = isTrue(evaluate(*e->_pCondition, cu)) ? e->_pThen : e->_pElse;
            if (!pNext)
                return T(0);
            e = pNext;
            continue;
        }
        case Type::Switch:
        {
            // As with the if, only the first body record of the matching case is followed; no
            // match or an empty case gives zero.
            const E* pCase = chosenCase(*e, cu);
            if (!pCase || !pCase->_pThen)
                return T(0);
            e = pCase->_pThen;
            continue;
        }
        default: TD_ASSERT(false); return T(0);
        }
    }
}

template <typename T> void EvaluatorRun<T>::sendSignal(CU<T>& cu, td::BYTE code)
{
    sc::ISignal* pSignal = cu.getSignalReceiver();
    // Nothing is sent for the cNoSignal code or when cu has no signal receiver.
    if (code != E::cNoSignal && pSignal)
        pSignal->signal(code);
}

template <typename T> bool EvaluatorRun<T>::runStatements(CU<T>& cu, const E* p, td::UINT4 n)
{
    // Stops at the first failing statement; the statements after it are not run, and the failure
    // passes up to the caller.
    for (td::UINT4 i = 0; i < n; ++i)
    {
        if (!execute(p[i], cu))
            return false;
    }
    return true;
}

template <typename T> bool EvaluatorRun<T>::execute(const E& e, CU<T>& cu)
{
    using Type = typename E::Type;
    switch (e._type)
    {
    // Feeds the real part of each of the _nConsts records under _pThen, in order, to the
    // statistics record at _varIndex. Complex values lose their imaginary part here.
    case Type::Statistics:
    {
        ISolverServices<T>* pSolver = cu.getSolver();
        TD_ASSERT(pSolver);
        StatisticsStore<T>* pStore = pSolver->getStatisticsStore();
        TD_ASSERT(pStore);
        TD_ASSERT(e._varIndex >= 0 && static_cast<td::UINT4>(e._varIndex) < pStore->size());
        StatisticsRecord& record = pStore->record(static_cast<td::UINT4>(e._varIndex));
        for (td::UINT4 i = 0; i < e._nConsts; ++i)
            record.feed(realPart(evaluate(e._pThen[i], cu)));
        return true;
    }
    case Type::IfThenElse:
    {
        td::UINT4 n = 0;
        const E* pBranch = chosenBranch(e, cu, n);
        if (!pBranch)
            return true;
        // The if takes its signal from the first record of the taken branch, while the switch
        // below takes it from the matching case record itself.
        sendSignal(cu, pBranch->_signal);
        return runStatements(cu, pBranch, n);
    }
    case Type::Switch:
    {
        const E* pCase = chosenCase(e, cu);
        if (!pCase)
            return true;
        sendSignal(cu, pCase->_signal);
        return pCase->_pThen ? runStatements(cu, pCase->_pThen, pCase->_nConsts) : true;
    }
    // A list evaluates its records only for their side effects on cu. Their values are dropped,
    // and a list never fails.
    case Type::List:
        if (e._enabled && e._pThen)
        {
            for (td::UINT4 i = 0; i < e._nConsts; ++i)
                evaluate(e._pThen[i], cu);
        }
        return true;
    case Type::Code:
    case Type::Constant:
    case Type::Parameter:
    case Type::Variable:
    case Type::ParentValue:
        // A leaf that is not runnable fails the statement, which also stops any runStatements
        // containing it.
        if (!e.isRunnable())
            return false;
        return assign(e, cu, evaluate(e, cu));
    }
    TD_ASSERT(false);
    return false;
}

namespace
{
// Applies op with the real part of value to one part of a complex target.
bool applyToPart(std::complex<double>& target, bool realPart, double value, char op)
{
    // The op is applied by the double applyAssignment to the chosen part alone, so the other part
    // keeps its value. On failure the target is left unchanged.
    double part = realPart ? target.real() : target.imag();
    if (!Evaluator<double>::applyAssignment(part, value, op))
        return false;
    if (realPart)
        target.real(part);
    else
        target.imag(part);
    return true;
}
} // namespace

template <typename T> void EvaluatorRun<T>::updatePartner(CU<T>& cu, td::INT4 i)
{
    // For double the body compiles away. With conjugate partners, variable i+1 mirrors variable i:
    // after a write to variable 4, variable 5 becomes the conjugate of variable 4. The range check
    // skips the mirror when i is the last variable.
    if constexpr (ValueTraits<T>::isComplex)
    {
        ISolverServices<T>* pSolver = cu.getSolver();
        if (!pSolver || !pSolver->hasConjugatePartners())
            return;
        if (static_cast<td::UINT4>(i) + 1 >= pSolver->getNumberOfVariables())
            return;
        T* pVars = cu.getVariableValues();
        pVars[i + 1] = std::conj(pVars[i]);
    }
}

template <typename T> bool EvaluatorRun<T>::assignParent(const E& e, CU<T>& cu, const T& value, ValuePart part)
{
    ISolverServices<T>* parentSolver = cu.getParentSolver();
    TD_ASSERT(parentSolver);
    // A division by a zero value (whole) or a zero real part (one part) fails before the parent
    // solver is touched.
    if (e._op == '/' && (part == ValuePart::Whole ? value == T(0) : realPart(value) == 0.0))
        return false;
    td::INT4 i = e._varIndex;
    if constexpr (ValueTraits<T>::isComplex)
    {
        // With conjugate partners on a complex parent, the index is doubled. For i = 3, variable 6
        // is updated with e._op and part, then variable 7 is overwritten as a whole with the
        // conjugate of the new variable 6. Without room for the partner, variable i itself is
        // updated below.
        td::INT4 partner = 2 * i + 1;
        if (parentSolver->hasConjugatePartners() &&
            static_cast<td::UINT4>(partner) < parentSolver->getNumberOfVariables())
        {
            parentSolver->updateSymbolValue(&value, 2 * i, e._op, part);
            T conjugate = std::conj(parentSolver->getVariableValuesPtr()[2 * i]);
            parentSolver->updateSymbolValue(&conjugate, partner, '=', ValuePart::Whole);
            return true;
        }
    }
    parentSolver->updateSymbolValue(&value, i, e._op, part);
    return true;
}

template <typename T> bool EvaluatorRun<T>::assign(const E& e, CU<T>& cu, const T& value)
{
    using K = typename E::TargetKind;
    const K kind = static_cast<K>(e._targetKind);
    // Any kind byte at or past None is rejected before the switches.
    if (kind == K::None || e._targetKind > static_cast<td::BYTE>(K::None))
        return false;
    TD_ASSERT(e._varIndex >= 0);
    switch (kind)
    {
    case K::Variable:
        // The conjugate partner is refreshed only after the op succeeds; a failed op leaves both
        // values as they were.
        if (!E::applyAssignment(cu.getVariableValues()[e._varIndex], value, e._op))
            return false;
        updatePartner(cu, e._varIndex);
        return true;
    case K::Parameter: return E::applyAssignment(cu.getParameterValues()[e._varIndex], value, e._op);
    case K::Parent: return assignParent(e, cu, value, ValuePart::Whole);
    default: break;
    }
    // The part kinds exist only for complex values; for double they fall through to false.
    if constexpr (ValueTraits<T>::isComplex)
    {
        switch (kind)
        {
        case K::ParentReal: return assignParent(e, cu, value, ValuePart::Real);
        case K::ParentImag: return assignParent(e, cu, value, ValuePart::Imag);
        case K::VariableReal:
        case K::VariableImag:
            // Only value.real() is applied, to the real or imaginary part that the kind names.
            if (!applyToPart(cu.getVariableValues()[e._varIndex], kind == K::VariableReal, value.real(), e._op))
                return false;
            updatePartner(cu, e._varIndex);
            return true;
        case K::ParameterReal:
        case K::ParameterImag:
            return applyToPart(cu.getParameterValues()[e._varIndex], kind == K::ParameterReal, value.real(), e._op);
        default: break;
        }
    }
    return false;
}

// ---- matrix walks ----

template <typename T>
void EvaluatorRun<T>::putRun(CU<T>& cu, const E* p, td::UINT4 n, td::UINT4 row, sparse::IMatrixReceiver<T>& receiver)
{
    // Each record goes to its own _varIndex column, and records are evaluated and put in order.
    for (td::UINT4 i = 0; i < n; ++i)
    {
        T v = evaluate(p[i], cu);
        receiver.put(static_cast<td::INT4>(row), p[i]._varIndex, &v);
    }
}

template <typename T>
void EvaluatorRun<T>::applyIfThenElse(const E& e, CU<T>& cu, td::UINT4 row, sparse::IMatrixReceiver<T>& receiver)
{
    TD_ASSERT(e._type == E::Type::IfThenElse);
    td::UINT4 n = 0;
    const E* pBranch = chosenBranch(e, cu, n);
    if (!pBranch)
        return;
    // A lone IfThenElse in a branch is entered, as nested() decides with inSwitch false. A lone
    // Switch there is put as one record, valued through its own chosen case.
    if (n == 1 && pBranch->_type == E::Type::IfThenElse)
        return applyIfThenElse(*pBranch, cu, row, receiver);
    putRun(cu, pBranch, n, row, receiver);
}

template <typename T>
void EvaluatorRun<T>::applySwitch(const E& e, CU<T>& cu, td::UINT4 row, sparse::IMatrixReceiver<T>& receiver)
{
    TD_ASSERT(e._type == E::Type::Switch);
    const E* pCase = chosenCase(e, cu);
    if (!pCase || !pCase->_pThen || pCase->_nConsts == 0)
        return;
    const E* pBody = pCase->_pThen;
    // Inside a switch case, a lone IfThenElse or a lone Switch is entered rather than put.
    if (pCase->_nConsts == 1 && pBody->_type == E::Type::IfThenElse)
        return applyIfThenElse(*pBody, cu, row, receiver);
    if (pCase->_nConsts == 1 && pBody->_type == E::Type::Switch)
        return applySwitch(*pBody, cu, row, receiver);
    putRun(cu, pBody, pCase->_nConsts, row, receiver);
}

// ---- the runs of a conditional entry ----

template <typename T> const Evaluator<T>* EvaluatorRun<T>::nested(const E* p, td::UINT4 n, bool inSwitch)
{
    // Only a branch of exactly one record can be nested. A lone Switch counts as nested only
    // inside a switch case, matching applyIfThenElse and applySwitch.
    if (!p || n != 1)
        return nullptr;
    return p->_type == E::Type::IfThenElse || (inSwitch && p->_type == E::Type::Switch) ? p : nullptr;
}

template <typename T> td::UINT4 EvaluatorRun<T>::runsIn(const E* p, td::UINT4 n, bool inSwitch)
{
    if (!p || n == 0)
        return 0;
    const E* pNested = nested(p, n, inSwitch);
    return pNested ? countRuns(*pNested) : 1;
}

template <typename T> td::UINT4 EvaluatorRun<T>::countRuns(const E& e)
{
    if (e._type == E::Type::IfThenElse)
        return runsIn(e._pThen, e._nConsts, false) + runsIn(e._pElse, e._nVarRefs, false);
    TD_ASSERT(e._type == E::Type::Switch);
    td::UINT4 runs = 0;
    // Each case body along the chain adds its runs, the default included; empty cases add nothing.
    for (const E* pCase = &e; pCase; pCase = pCase->_pElse)
        runs += runsIn(pCase->_pThen, pCase->_nConsts, true);
    return runs;
}

template <typename T>
const Evaluator<T>* EvaluatorRun<T>::chosenRun(const E& e, CU<T>& cu, td::UINT4& n, td::UINT4& run)
{
    const E* p = nullptr;
    bool inSwitch = false;
    if (e._type == E::Type::IfThenElse)
    {
        TD_ASSERT(e._pCondition);
        const bool taken = isTrue(evaluate(*e._pCondition, cu));
        // The runs skipped before the chosen branch are added to run. In the countRuns example, a
        // false outer and a true inner condition give run = 1 + 0 = 1.
        if (!taken)
            run += runsIn(e._pThen, e._nConsts, false);
        p = taken ? e._pThen : e._pElse;
        n = taken ? e._nConsts : e._nVarRefs;
    }
    else
    {
        TD_ASSERT(e._type == E::Type::Switch);
        const E* pCase = chosenCase(e, cu);
        // Each earlier case adds its runs. If no case matches, pCase is null, so the loop adds
        // every case's runs before null is returned.
        for (const E* pBefore = &e; pBefore != pCase; pBefore = pBefore->_pElse)
            run += runsIn(pBefore->_pThen, pBefore->_nConsts, true);
        p = pCase ? pCase->_pThen : nullptr;
        n = pCase ? pCase->_nConsts : 0;
        inSwitch = true;
    }
    if (!p || n == 0)
        return nullptr;
    const E* pNested = nested(p, n, inSwitch);
    // Recursing into a nested conditional keeps adding to run, so run ends as the chosen run's
    // position across the whole record.
    return pNested ? chosenRun(*pNested, cu, n, run) : p;
}

template <typename T> const Evaluator<T>* EvaluatorRun<T>::runAt(const E& e, td::UINT4 run, td::UINT4& n)
{
    const bool inSwitch = e._type == E::Type::Switch;
    // For an if the loop body runs once. For a switch it steps through the chain, and the second
    // slot is empty with zero runs.
    for (const E* pPart = &e; pPart; pPart = inSwitch ? pPart->_pElse : nullptr)
    {
        // An if's two branches; a switch's case, one a record of the chain.
        const E* parts[2] = {pPart->_pThen, inSwitch ? nullptr : pPart->_pElse};
        const td::UINT4 counts[2] = {pPart->_nConsts, inSwitch ? 0 : pPart->_nVarRefs};
        for (int i = 0; i < 2; ++i)
        {
            const td::UINT4 runs = runsIn(parts[i], counts[i], inSwitch);
            // Subtracts each part's run count until run falls inside one. In the countRuns
            // example, run 2 skips the outer then (1), leaving 1 inside the inner if. That skips
            // the inner then (1) and returns the inner else, with n set to its length.
            if (run >= runs)
            {
                run -= runs;
                continue;
            }
            if (const E* pNested = nested(parts[i], counts[i], inSwitch))
                return runAt(*pNested, run, n);
            n = counts[i];
            return parts[i];
        }
    }
    // A run past the last one gives null with n zero.
    n = 0;
    return nullptr;
}

// Only the double and complex instantiations are built, matching the extern declarations.
template class EvaluatorRun<double>;
template class EvaluatorRun<std::complex<double>>;
} // namespace sl
