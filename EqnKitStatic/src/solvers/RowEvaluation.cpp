// The evaluation of a list of equations with their Jacobian entries, by rows or apart.
#include "RowEvaluation.h"

namespace sl
{
template <typename T> void RowEvaluation<T>::prepare(T* out)
{
    // Drops the previous build's values; when the rows do not serve, _values stays empty, so
    // decide never chooses the rows.
    _values.reserve(0);
    _fresh = false;
    if (!_rows.isUsable(_equations, _jacobian))
        return;
    _values.reserve(_jacobian.size());
    double norm = 0;
    // This walk fills no entries, and its norm is discarded.
    _rows.evaluate(_equations, out, T(-1.0), &norm, nullptr);
}

template <typename T> void RowEvaluation<T>::decide()
{
    // The rows serve only when prepare sized _values to the Jacobian and the rows still cover it.
    _useRows = _values.size() == _jacobian.size() && _rows.isUsable(_equations, _jacobian);
    _fresh = false;
}

template <typename T> double RowEvaluation<T>::evaluate(T* out, bool withEntries)
{
    double norm = 0;
    // The values are fresh only when a rows' walk produces the entries at this very point.
    _fresh = _useRows && withEntries;
    if (!_useRows)
    {
        _equations.evaluateScaledMaxAbs(out, T(-1.0), &norm);
        return norm;
    }
    _rows.evaluate(_equations, out, T(-1.0), &norm, withEntries ? _values.data() : nullptr);
    if (withEntries)
        _jacobian.takeValuesAtBounds(_values.data());
    return norm;
}

template <typename T> void RowEvaluation<T>::fill(sparse::IMatrixReceiver<T>& receiver)
{
    if (_fresh)
        _jacobian.put(_values.data(), receiver);
    else
        _jacobian.evaluate(receiver);
    _fresh = false;
}

template <typename T> template <typename Target> bool RowEvaluation<T>::refillInto(Target& target)
{
    // A Jacobian that is not plain, or a target that refuses the values, leaves _fresh set, so
    // fill can still use them.
    if (!_fresh || !_jacobian.isPlain() || !target.refill(_values.data(), _jacobian.size()))
        return false;
    _fresh = false;
    return true;
}

template <typename T> bool RowEvaluation<T>::refill(LinearSystem<T>& system) { return refillInto(system); }

template <typename T> void RowEvaluation<T>::fillMatrix(sparse::IMatrix<T>& matrix)
{
    if (refillInto(matrix))
        return;
    // The matrix is opened afresh before the full fill.
    matrix.begin();
    fill(matrix);
}

template class RowEvaluation<double>;
template class RowEvaluation<std::complex<double>>;
} // namespace sl
