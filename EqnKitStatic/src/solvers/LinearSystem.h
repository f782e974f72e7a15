// The sparse linear system of a solver's iterations: the sparse solver made with the one
// pivoting rule, filled or refilled, factorised or refactorised, solved and released.
#pragma once

#include <complex>
#include <vector>

#include <sc/SolverTypes.h>
#include <sparse/ISolver.h>
#include <td/Types.h>

namespace sl
{
// What a factorisation or a solve of a linear system came to: the sparse solver's result
// (why it was refused, the failing column of a singular matrix) and the status a solver
// reports for it, OK when done. A plain value that tests true when done.
struct LinearResult
{
    sparse::Result result;
    sc::Solution status = sc::Solution::OK;

    explicit operator bool() const { return result.isDone(); }
};

// What a system is, which tells the sparse solver what its matrix is.
enum class SystemForm : td::BYTE
{
    // As many equations as unknowns: a Jacobian.
    Square,
    // The weighted normal equations of measurements: symmetric positive definite.
    Normal,
    // The normal equations bordered by constraint rows: symmetric indefinite.
    Constrained
};

// Owns the one sparse solver of its system: made by the first fill after a define or a
// release, kept across fills and factorisations while it serves, ended by release, by a
// failed factorisation or solve, by define and with the object. Every sparse solver of a
// solver kind is made and ended here; it cannot be copied.
//
// The symbolic analysis of the last pattern outlives a release: the next sparse solver
// takes it and uses it when its first fill has exactly that pattern (the ordering depends
// on the pattern alone, so the values come out bit for bit as after an analysis of its
// own). It belongs to this system, which forgets it with define and clear.
template <typename T> class LinearSystem
{
public:
    // The one pivoting rule: partial pivoting for a square system whose model asks for it
    // (pivot flag 1), else threshold pivoting (the diagonal while it is not too small).
    static sparse::Pivoting pivoting(SystemForm form, td::BYTE pivotFlag);

    LinearSystem() = default;
    LinearSystem(const LinearSystem&) = delete;
    LinearSystem& operator=(const LinearSystem&) = delete;
    ~LinearSystem() { release(); }

    // The system the next sparse solver is made for: n unknowns, nEntries cells a fill
    // puts (the solver's first pattern is sized for half as many again), its form and the
    // model's pivot flag. A held sparse solver is released and its analysis forgotten.
    void define(td::UINT4 n, td::UINT4 nEntries, SystemForm form, td::BYTE pivotFlag);

    // Opens a fill (every cell and right-hand side value zero), making the sparse solver
    // when none is held; the cells go to the solver returned, which serves as the target
    // of a sparse matrix's finishing operations too.
    sparse::ISolver<T>& beginFill();
    // The column of the sparse solver's matrix that each unknown takes (a permutation of
    // 0..n-1; empty: unknown i is column i), until clear or define. Two builds whose
    // unknowns stand in another order give the sparse solver the same matrix so, and their
    // solves agree bit for bit.
    void orderColumns(std::vector<td::UINT4> columnOf);
    // Opens a fill as beginFill does, of a square system by unknowns: each cell goes to
    // the column of its unknown.
    sparse::IMatrixReceiver<T>& beginSquareFill();
    // Opens a fill that puts the cells of the last fill again in the same order with
    // values[0..n); false, with nothing changed, without a sparse solver or when the last
    // fill cannot be repeated so (sparse::ISolver::refill): the caller then fills.
    bool refill(const T* values, td::UINT4 n);
    // The results below are mapped to a solver's status here alone: whatever refuses a
    // factorisation is FactorizationError, whatever refuses a solve (the factorisation a
    // filled solve makes first included) SolutionError; the sparse result keeps why.

    // Factorises the values of the fill; the sparse solver keeps its symbolic analysis
    // while the pattern stays. Refused, with the sparse solver released, when it fails; a
    // singular matrix's column is told as its unknown.
    LinearResult factorise();
    // The held factorisation serves while it is not stale; otherwise factorise.
    LinearResult refactorise();
    // A system that cannot be factorised (its equations do not match its unknowns): the
    // sparse solver released and the factorisation refused as failed.
    LinearResult refuseFactorisation();
    // Solves with the held factorisation for rhs into x (n values each, x by unknown; they
    // may be the same array). Refused, with the sparse solver released, when it fails.
    LinearResult solve(const T* rhs, T* x);
    // Solves the filled system for the right-hand side of its fill, factorising it when
    // needed; the solution is read with solution(i). Refused, released, when it fails.
    LinearResult solveFilled();
    const T& solution(td::UINT4 i) const;
    // Ends the sparse solver, keeping its analysis; the next fill makes a new one.
    void release();
    // Ends the sparse solver and forgets its analysis and its column order: the next build
    // may be another model.
    void clear();
    // The next factorisation chooses its pivots afresh, as a new sparse solver's first
    // would, over the analysis kept while the pattern stays: for values set from outside.
    void startAfresh();

    // The held factorisation, if any, is not of the values the next solve is for.
    void markStale() { _stale = true; }
    bool isStale() const { return _stale; }
    // No sparse solver is held, or its factorisation is stale.
    bool needsFactorisation() const { return !_pSolver || _stale; }
    bool isHeld() const { return _pSolver != nullptr; }
    bool isFactorised() const { return _pSolver && _pSolver->isFactorised(); }
    // The held sparse solver's counts; zero without one.
    sparse::FactorStats getStats() const;
    // The sparse solver held, if any, and how it orders and pivots.
    const sparse::ISolver<T>* held() const { return _pSolver; }
    sparse::Ordering ordering() const { return _ordering; }
    sparse::Pivoting pivotingRule() const { return _pivoting; }

private:
    // Puts each cell of a fill into the column of its unknown.
    class OrderedFill final : public sparse::IMatrixReceiver<T>
    {
    public:
        explicit OrderedFill(LinearSystem& system) : _system(system) {}
        void put(td::INT4 row, td::INT4 col, const T* value) override;
        void begin() override;
        void finishMeasurements(const dense::DiagMatrix<double>&, const dense::Matrix<T>&,
                                sparse::ISolver<T>&) override;
        void finishConstraints(td::UINT4, const dense::Matrix<T>&, sparse::ISolver<T>&) override;

    private:
        LinearSystem& _system;
    };

    sparse::ISolver<T>* _pSolver = nullptr;
    // The analysis of the last sparse solver released, for the next one.
    sparse::Analysis<T> _analysis;
    td::UINT4 _n = 0;
    td::UINT4 _nEntries = 0;
    SystemForm _form = SystemForm::Square;
    sparse::Pivoting _pivoting = sparse::Pivoting::Threshold;
    sparse::Ordering _ordering = sparse::Ordering::AMD;
    bool _stale = true;
    // The column of each unknown and the unknown of each column; empty in their own order.
    std::vector<td::UINT4> _columnOf;
    std::vector<td::UINT4> _unknownOf;
    // A solution by column, before it is put in the order of the unknowns.
    std::vector<T> _byColumn;
    OrderedFill _orderedFill{*this};
};

extern template class LinearSystem<double>;
extern template class LinearSystem<std::complex<double>>;
} // namespace sl

namespace slDbl
{
using LinearSystem = sl::LinearSystem<double>;
}

namespace slCmplx
{
using LinearSystem = sl::LinearSystem<std::complex<double>>;
}
