// The first state of each transfer function solved from its output equation, which is
// linear in it: the equation at the state 0, divided by the state's Jacobian entry.
#include "TFStarts.h"

#include <sc/MessageKeys.h>

#include "CU.h"
#include "EvaluatorRun.h"
#include "ValueTraits.h"

namespace sl
{
template <typename T> void TFStarts<T>::solve(double eps, sc::ILog* pLog) const
{
    if (_s.tfStarts.size() == 0)
        return;
    // Until a step's walk, `lim` clamps its argument where it is evaluated.
    _s.fnLimits.restart();
    CU<T> cu(&_solver);
    T* x = _s.values.data();
    for (std::size_t i = 0; i < _s.tfStarts.size(); ++i)
    {
        const TFStart& f = _s.tfStarts[i];
        if (f.row >= _s.equations.size() || f.firstState >= _s.nVars)
            continue;
        const Evaluator<T>& equation = *_s.equations[f.row];
        if (normMagnitude(EvaluatorRun<T>::evaluate(equation, cu)) < eps)
            continue;
        const T weight = f.entry == TFStart::cNoEntry ? T(0) : _s.jacobian.evaluateEntry(f.entry);
        const T kept = x[f.firstState];
        x[f.firstState] = T(0);
        const T solved = -EvaluatorRun<T>::evaluate(equation, cu) / weight;
        if (isTrue(weight) && isFiniteValue(solved))
        {
            x[f.firstState] = solved;
            continue;
        }
        x[f.firstState] = kept;
        if (pLog)
            pLog->showKeyAt(sc::msg::scTFOutputCannotBeMet, f.line, f.column, sc::ILog::Warning);
    }
}

template class TFStarts<double>;
template class TFStarts<std::complex<double>>;
} // namespace sl
