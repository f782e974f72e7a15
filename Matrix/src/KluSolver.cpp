#include "KluSolver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include <td/Assert.h>

#include "KluTraits.h"

namespace sparse
{
namespace
{
static_assert(sizeof(int) == sizeof(td::INT4), "KLU takes the index arrays as int");

// Pivot tolerance of KLU: 1 takes the largest entry of a column, KLU's default 0.001
// prefers the diagonal unless it is a thousand times smaller.
double pivotTolerance(Pivoting pivoting) { return pivoting == Pivoting::Partial ? 1.0 : 0.001; }

// Kept pivots serve while the crude reciprocal condition estimate (smallest over largest
// diagonal of U) stays within this factor of its value when the pivots were chosen.
constexpr double cPivotDecay = 1e-3;

// Refinement of a solution: at most this many steps, none while the backward error is below
// cRefinedError (a factorisation that kept its accuracy, as one of well-chosen pivots does,
// pays for the check alone).
constexpr int cRefinements = 3;
constexpr double cRefinedError = 1e-13;

int* klu(const td::INT4* p) { return const_cast<int*>(p); }
} // namespace

template <typename T>
KluSolver<T>::KluSolver(td::INT4 n, td::INT4 nonZeroEstimate, Symmetry symmetry, Pivoting pivoting, Ordering ordering)
    : _matrix(n, n, nonZeroEstimate), _rhs(static_cast<std::size_t>(n), T(0)),
      _solution(static_cast<std::size_t>(n), T(0)), _n(n), _refine(symmetry != Symmetry::General)
{
    TD_ASSERT(pivoting == Pivoting::Partial || pivoting == Pivoting::Threshold);
    TD_ASSERT(ordering == Ordering::AMD || ordering == Ordering::COLAMD);
    klu_defaults(&_common);
    _common.tol = pivotTolerance(pivoting);
    _common.ordering = ordering == Ordering::AMD ? 0 : 1;
    // A saddle point's zero diagonals are ordered each after a neighbour of its own.
    if (symmetry == Symmetry::Indefinite)
        _common.ordering = KluAnalysis<T>::cSaddleOrdering;
}

template <typename T> KluSolver<T>::~KluSolver() { releaseNumeric(); }

template <typename T> void KluSolver<T>::put(td::INT4 row, td::INT4 col, const T* value)
{
    TD_ASSERT(value);
    _matrix.put(row, col, *value);
    _valuesChanged = true;
}

template <typename T> void KluSolver<T>::begin()
{
    _matrix.begin();
    std::fill(_rhs.begin(), _rhs.end(), T(0));
    _valuesChanged = true;
}

template <typename T> bool KluSolver<T>::refill(const T* values, td::INT4 n)
{
    if (n < 0 || !_matrix.refill(values, static_cast<std::size_t>(n)))
        return false;
    std::fill(_rhs.begin(), _rhs.end(), T(0));
    _valuesChanged = true;
    return true;
}

template <typename T> bool KluSolver<T>::refillFirst(const T* values, td::INT4 n)
{
    if (n < 0 || !_matrix.refillFirst(values, static_cast<std::size_t>(n)))
        return false;
    _valuesChanged = true;
    return true;
}

template <typename T>
void KluSolver<T>::finishMeasurements(const dense::DiagMatrix<double>&, const dense::Matrix<T>&, ISolver<T>&)
{
    TD_ASSERT(!"a sparse solver has no measurement rows to finish");
}

template <typename T> void KluSolver<T>::finishConstraints(td::UINT4, const dense::Matrix<T>&, ISolver<T>&)
{
    TD_ASSERT(!"a sparse solver has no constraint rows to finish");
}

template <typename T> void KluSolver<T>::putRHS(td::INT4 row, const T& value)
{
    TD_ASSERT(row >= 0 && row < _n);
    _rhs[static_cast<std::size_t>(row)] = value;
}

template <typename T> const T* KluSolver<T>::getSolution(td::INT4 i) const
{
    TD_ASSERT(i >= 0 && i < _n);
    return &_solution[static_cast<std::size_t>(i)];
}

template <typename T> Result KluSolver<T>::factorise()
{
    const bool patternGrew = _matrix.endFill();
    _valuesChanged = false;
    _symbolicReused = false;
    if (!valuesFinite())
    {
        releaseNumeric();
        return Result::nonFinite(firstNonFiniteColumn());
    }
    checkAnalysis(patternGrew);
    const bool keepSymbolic = _pAnalysis != nullptr;
    if (!keepSymbolic)
    {
        if (const Result analysed = analyse(); !analysed)
            return analysed;
    }
    // Pivots chosen afresh at the very values filled are those a fresh choice makes now, and
    // the factorisation at those values is the one that choice makes.
    const bool afresh = _pivotAfresh;
    _pivotAfresh = false;
    _useAtPivots = false;
    const bool served = _pNumeric && (afresh ? valuesOfPivots() && useFactorAtPivots() : refactorKeepingPivots());
    if (served)
    {
        ++(afresh ? _stats.factorisations : _stats.refactorisations);
        _symbolicReused = keepSymbolic;
        return Result::done();
    }
    releaseNumeric();
    if (!factorFresh())
        return refusedFactor();
    ++_stats.factorisations;
    _symbolicReused = keepSymbolic;
    return Result::done();
}

template <typename T> void KluSolver<T>::checkAnalysis(bool patternGrew)
{
    if (!_pAnalysis)
        return;
    if (_analysisOwn ? !patternGrew : _pAnalysis->fits(_n, _matrix.colStart(), _matrix.rowIndex(), _common))
    {
        if (!_analysisOwn)
            ++_stats.analysesAdopted;
        _analysisOwn = true;
        return;
    }
    releaseNumeric();
    _pAnalysis.reset();
}

template <typename T> Analysis<T> KluSolver<T>::takeAnalysis()
{
    releaseNumeric();
    _analysisOwn = false;
    return Analysis<T>(std::move(_pAnalysis));
}

template <typename T> void KluSolver<T>::giveAnalysis(Analysis<T> analysis)
{
    releaseNumeric();
    _analysisOwn = false;
    _pAnalysis.reset(dynamic_cast<KluAnalysis<T>*>(analysis.get()));
    // Anything but an analysis of this layer is ended with its owner.
    if (_pAnalysis)
        analysis.release();
}

// A value is finite unless its exponent bits are all set (infinity, NaN), and only then
// does adding one to its exponent carry into the top bit: the sums of all are merged
// without a branch, so that the scan runs at the speed of memory.
template <typename T> bool KluSolver<T>::valuesFinite() const
{
    constexpr std::uint64_t cExponent = 0x7FF0000000000000ull, cExponentOne = 0x0010000000000000ull;
    const auto* p = reinterpret_cast<const unsigned char*>(_matrix.values());
    const std::size_t nDoubles = static_cast<std::size_t>(_matrix.nonZeros()) * (sizeof(T) / sizeof(double));
    std::uint64_t merged = 0;
    for (std::size_t i = 0; i < nDoubles; ++i)
    {
        std::uint64_t bits;
        std::memcpy(&bits, p + i * sizeof(double), sizeof(bits));
        merged |= (bits & cExponent) + cExponentOne;
    }
    return (merged >> 63) == 0;
}

// Once the scan found one, the column of the first value that is infinite or NaN.
template <typename T> td::INT4 KluSolver<T>::firstNonFiniteColumn() const
{
    const td::INT4* colStart = _matrix.colStart();
    const T* values = _matrix.values();
    for (td::INT4 j = 0; j < _n; ++j)
    {
        for (td::INT4 k = colStart[j]; k < colStart[j + 1]; ++k)
        {
            if (!KluTraits<T>::isFinite(values[k]))
                return j;
        }
    }
    return Result::cNoColumn;
}

// An empty system has nothing to analyse: no unknowns fail, unknowns without a cell are
// singular from the first column on.
template <typename T> Result KluSolver<T>::analyse()
{
    if (_n == 0)
        return Result::failed();
    if (_matrix.nonZeros() == 0)
        return Result::singular(0);
    _pAnalysis = KluAnalysis<T>::analyse(_n, _matrix.colStart(), _matrix.rowIndex(), _common);
    if (!_pAnalysis)
        return Result::failed();
    _analysisOwn = true;
    ++_stats.analyses;
    return Result::done();
}

// KLU tells a zero pivot by a warning status and the column of the matrix as filled whose
// pivot it is (n when it found none, -1 when it did not look).
template <typename T> Result KluSolver<T>::refusedFactor() const
{
    if (_common.status != KLU_SINGULAR)
        return Result::failed();
    const td::INT4 column = _common.singular_col;
    return Result::singular(column >= 0 && column < _n ? column : Result::cNoColumn);
}

template <typename T> klu_numeric* KluSolver<T>::factorFilled()
{
    klu_numeric* pNumeric = KluTraits<T>::factor(klu(_matrix.colStart()), klu(_matrix.rowIndex()),
                                                 KluTraits<T>::raw(_matrix.values()), symbolic(), &_common);
    if (pNumeric && _common.status != KLU_OK)
        KluTraits<T>::freeNumeric(&pNumeric, &_common);
    return pNumeric;
}

template <typename T> bool KluSolver<T>::factorFresh()
{
    _pNumeric = factorFilled();
    if (!_pNumeric)
        return false;
    _rcondOfPivots = KluTraits<T>::rcond(symbolic(), _pNumeric, &_common) ? _common.rcond : 0.0;
    _stats.factorEntries = static_cast<td::UINT4>(_pNumeric->lnz + _pNumeric->unz + _pNumeric->nzoff);
    _stats.offDiagonalPivots = static_cast<td::UINT4>(_common.noffdiag);
    _pivotValues.assign(_matrix.values(), _matrix.values() + _matrix.nonZeros());
    return true;
}

template <typename T> bool KluSolver<T>::valuesOfPivots() const
{
    const auto n = static_cast<std::size_t>(_matrix.nonZeros());
    return _pivotValues.size() == n && std::memcmp(_pivotValues.data(), _matrix.values(), n * sizeof(T)) == 0;
}

// The working factorisation keeps the pivots of this choice for the refactorisations after
// it; the one at the values of the pivots is made by KLU's own factor, as a new solver's.
template <typename T> bool KluSolver<T>::useFactorAtPivots()
{
    if (_pAtPivots)
        ++_stats.factorisationsKept;
    else
        _pAtPivots = factorFilled();
    _useAtPivots = _pAtPivots != nullptr;
    return _useAtPivots;
}

// False when the kept pivots meet a zero or have decayed; the caller then pivots afresh.
template <typename T> bool KluSolver<T>::refactorKeepingPivots()
{
    if (!KluTraits<T>::refactor(klu(_matrix.colStart()), klu(_matrix.rowIndex()), KluTraits<T>::raw(_matrix.values()),
                                symbolic(), _pNumeric, &_common))
        return false;
    if (_common.status != KLU_OK || !KluTraits<T>::rcond(symbolic(), _pNumeric, &_common))
        return false;
    return _common.rcond >= cPivotDecay * _rcondOfPivots;
}

template <typename T> Result KluSolver<T>::solve()
{
    if (_valuesChanged || !_pNumeric)
    {
        if (const Result factorised = factorise(); !factorised)
            return factorised;
    }
    std::copy(_rhs.begin(), _rhs.end(), _solution.begin());
    const Result solved = solveInPlace(_solution.data());
    if (solved && _refine)
        refine();
    return solved;
}

// The backward error of x with each row measured by its own scale: the largest
// |b - Ax|_i / (max_j |a_ij| * max_j |x_j| + |b_i|), with the residual b - Ax into r. Rows of
// a least-squares system differ in scale by orders (the normal equations, the constraints),
// so each is measured against its own; a componentwise measure would weigh rows whose
// terms cancel. A row without a cell or a right-hand side counts where its residual is not
// zero.
template <typename T> double KluSolver<T>::backwardError(const std::vector<T>& x, std::vector<T>& r)
{
    r = _rhs;
    _scale.assign(_rhs.size(), 0.0);
    const td::INT4* colStart = _matrix.colStart();
    const td::INT4* rowIndex = _matrix.rowIndex();
    const T* values = _matrix.values();
    double xSize = 0.0;
    for (td::INT4 c = 0; c < _n; ++c)
    {
        const T xc = x[static_cast<std::size_t>(c)];
        xSize = std::max(xSize, std::abs(xc));
        for (td::INT4 s = colStart[c]; s < colStart[c + 1]; ++s)
        {
            const auto row = static_cast<std::size_t>(rowIndex[s]);
            r[row] -= values[s] * xc;
            _scale[row] = std::max(_scale[row], std::abs(values[s]));
        }
    }
    double error = 0.0;
    for (std::size_t i = 0; i < r.size(); ++i)
    {
        const double size = std::abs(r[i]);
        if (size == 0.0)
            continue;
        const double scale = _scale[i] * xSize + std::abs(_rhs[i]);
        const double relative = scale > 0.0 ? size / scale : std::numeric_limits<double>::infinity();
        // NaN stays the largest.
        if (!(relative <= error))
            error = relative;
    }
    return error;
}

// Iterative refinement of the solution: the residual of the matrix as filled, solved with the
// factorisation and added, while that lowers the backward error by half at least and it is
// above cRefinedError. Every step is taken or dropped whole, so the solution stays one the
// steps made, bit for bit alike from one run to the next.
template <typename T> void KluSolver<T>::refine()
{
    double error = backwardError(_solution, _residual);
    for (int k = 0; k < cRefinements && error > cRefinedError; ++k)
    {
        _candidate = _residual;
        if (!KluTraits<T>::solve(symbolic(), numeric(), _n, KluTraits<T>::raw(_candidate.data()), &_common))
            return;
        for (std::size_t i = 0; i < _candidate.size(); ++i)
            _candidate[i] += _solution[i];
        const double next = backwardError(_candidate, _correction);
        if (!(next <= 0.5 * error))
            return;
        _solution.swap(_candidate);
        _residual.swap(_correction);
        error = next;
    }
}

template <typename T> Result KluSolver<T>::solve(const T* rhs, T* x)
{
    if (!_pNumeric)
        return Result::failed();
    TD_ASSERT(rhs && x);
    if (x != rhs)
        std::copy(rhs, rhs + _n, x);
    return solveInPlace(x);
}

template <typename T> Result KluSolver<T>::solveInPlace(T* x)
{
    const bool solved =
        KluTraits<T>::solve(symbolic(), numeric(), _n, KluTraits<T>::raw(x), &_common) && _common.status == KLU_OK;
    if (solved && std::all_of(x, x + _n, [](const T& v) { return KluTraits<T>::isFinite(v); }))
        return Result::done();
    releaseNumeric();
    return solved ? Result::nonFinite() : Result::failed();
}

template <typename T> void KluSolver<T>::releaseNumeric()
{
    if (_pNumeric)
        KluTraits<T>::freeNumeric(&_pNumeric, &_common);
    _pNumeric = nullptr;
    if (_pAtPivots)
        KluTraits<T>::freeNumeric(&_pAtPivots, &_common);
    _pAtPivots = nullptr;
    _useAtPivots = false;
}

template class KluSolver<double>;
template class KluSolver<std::complex<double>>;
} // namespace sparse
