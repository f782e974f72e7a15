// How an evaluator runs on the stack machine: the value of a record of any type, a
// statement executed on its target, and a conditional matrix entry's chosen branch.
#pragma once

#include <complex>

#include <matrix/IMatrixReceiver.h>
#include <td/Types.h>

#include "Evaluator.h"
#include "ValueTraits.h"

namespace sl
{
template <typename T> class CU;

// The records are the caller's; a run reads them and writes the values, statistics and
// signals of the machine's solver.
template <typename T> class EvaluatorRun
{
public:
    using E = Evaluator<T>;

    // The value of record e: a shortcut's value, its code run on cu, or the value of the
    // branch or case a conditional chooses (zero for none), conditions followed in a loop.
    static T evaluate(const E& e, CU<T>& cu);
    // Runs statement e and applies it to its target; false for a failed statement. A
    // conditional sends the chosen branch's signal and runs its statements in order.
    static bool execute(const E& e, CU<T>& cu);

    // The matrix walks of a conditional entry: the chosen branch goes into the receiver at
    // row, each record at its own target column.
    static void applyIfThenElse(const E& e, CU<T>& cu, td::UINT4 row, sparse::IMatrixReceiver<T>& receiver);
    static void applySwitch(const E& e, CU<T>& cu, td::UINT4 row, sparse::IMatrixReceiver<T>& receiver);
    // The runs of a conditional entry's record, in the order the walks meet them (an if's
    // branch before its else, a switch's cases in order, a nested conditional's runs in its
    // place): their count, the run the conditions choose now (null for none, its length in n
    // and its position in run), the run at a position of a record of the same shape, and a
    // run put into the receiver at row as the walks above put it.
    static td::UINT4 countRuns(const E& e);
    static const E* chosenRun(const E& e, CU<T>& cu, td::UINT4& n, td::UINT4& run);
    static const E* runAt(const E& e, td::UINT4 run, td::UINT4& n);
    static void putRun(CU<T>& cu, const E* p, td::UINT4 n, td::UINT4 row, sparse::IMatrixReceiver<T>& receiver);

private:
    // The case of a switch chain that a walk takes; null when none matches.
    static const E* chosenCase(const E& e, CU<T>& cu);
    // The run of records an IfThenElse takes, its length in n; null for an absent or empty
    // branch.
    static const E* chosenBranch(const E& e, CU<T>& cu, td::UINT4& n);
    static bool runStatements(CU<T>& cu, const E* p, td::UINT4 n);
    static void sendSignal(CU<T>& cu, td::BYTE code);
    static bool assign(const E& e, CU<T>& cu, const T& value);
    static bool assignParent(const E& e, CU<T>& cu, const T& value, ValuePart part);
    static void updatePartner(CU<T>& cu, td::INT4 i);
    // A branch's run (p, n) in a conditional entry: a lone if within an if, or a lone if or
    // switch within a switch's case, is nested; its conditional record or null.
    static const E* nested(const E* p, td::UINT4 n, bool inSwitch);
    // The number of runs in a branch's run (p, n): 0 for none, a nested record's, else 1.
    static td::UINT4 runsIn(const E* p, td::UINT4 n, bool inSwitch);
};

extern template class EvaluatorRun<double>;
extern template class EvaluatorRun<std::complex<double>>;
} // namespace sl
