// A sparse linear system of n unknowns solved by LU factorisation: filled cell by cell,
// factorised, and solved for one or more right-hand sides.
#pragma once

// For whoever implements a sparse solver (the one of this library is KluSolver, made by
// createSolver in Matrix/src/SolverFactory.cpp; its calls of the LU library for each value
// type stand in KluTraits):
//
// - Ownership: createSolver makes it with new and hands it to the caller, who ends it with
//   release (delete this); the destructor is protected. It owns its cells, right-hand side,
//   solution, factorisations and analysis; an analysis it hands out (takeAnalysis) belongs
//   to the taker, one it is given (giveAnalysis) to it, ended by release either way.
// - put, begin, refill, refillFirst, putRHS: the fill as described at the class. A cell out of 0..n-1
//   is a fault of the caller (an assertion), never a result; so are the finishing
//   operations of the receiver, which belong to a sparse matrix.
// - factorise: a Result, nothing thrown. Done with a factorisation held; otherwise no
//   factorisation is held and the Result says why:
//     Singular  a pivot is zero; column is the failing column of the matrix as filled
//               where the LU library tells it (KLU's singular_col), else cNoColumn;
//     NonFinite a value filled is infinite or NaN (checked before any factorisation);
//               column is the first column that holds one;
//     Failed    nothing to factorise (no unknowns) or the library refused (memory, size).
//   Unknowns without a single cell put are Singular at column 0.
// - solve(): factorise first when a value changed since the last factorisation or none is
//   held, and return its Result when it is not Done; then solve into the solution.
// - solve(rhs, x): Failed without a factorisation (x untouched); else solve.
// - Both solves: NonFinite when a solution value is infinite or NaN, Failed when the
//   library's solve fails; either drops the factorisation (isFactorised false until the
//   next factorise is Done). Done with every solution value finite.
// - The values: a refactorisation, a handed-on analysis or a fresh choice of pivots gives
//   bit for bit what a new solver filled alike gives (the class comment says when).
// - The counters of getStats, isSymbolicReused and isFactorised as stated at each call.
// - The status a solve of the solver library reports is not chosen here: LinearSystem
//   (EqnKitStatic/src/solvers) maps each Result to it, once for every solver kind.

#include <complex>

#include <matrix/IMatrixReceiver.h>
#include <matrix/MatrixAPI.h>
#include <sparse/Analysis.h>
#include <sparse/Result.h>
#include <sparse/Types.h>
#include <td/Types.h>

namespace sparse
{
// Made by createSolver (or createDblSolver / createCmplxSolver) and owned by the caller,
// who ends it with release(); it cannot be deleted directly.
//
// A fill sets cells with put. The first fill teaches the solver its pattern (the cells
// put); later fills that put the same cells write straight into their places, and
// factorise then keeps the symbolic analysis and refactors numerically. A fill that
// puts a cell outside the pattern widens it and the next factorise analyses afresh.
// Cells of the pattern that a fill does not put keep their values, unless the fill was
// opened with begin, which zeroes them.
//
// A failed factorisation or solve drops the numeric factorisation: solving with the
// last factorisation is then refused until factorise succeeds again.
//
// A refactorisation keeps the pivots of the last factorisation while they serve, so its
// values depend on the fills before it; pivotAfresh makes the next factorise choose them
// as a new solver's first does. The symbolic analysis can be taken out of a solver and
// given to a new one: it serves a factorise whose pattern is exactly the one analysed.
// Either way the factorisation gives, bit for bit, the values of a new solver filled alike.
// A fresh choice at exactly the values of the last one keeps the factorisation at those
// values from then on, and later fresh choices at them solve with it without factorising.
//
// The finishing operations of the receiver belong to a sparse matrix (IMatrix); called
// on a solver they fail an assertion.
template <typename T> class ISolver : public IMatrixReceiver<T>
{
public:
    // Opens a fill and puts the cells of the last fill again, in the same order, with
    // values[0..n): as begin followed by those puts, without finding their places. False,
    // with nothing changed, unless the last fill put exactly n cells and was factorised
    // (and no fill has been opened since); the caller then fills cell by cell.
    virtual bool refill(const T* values, td::INT4 n) = 0;
    // Into a fill opened by begin before any put: the first n cells of the last fill again,
    // in the same order, with values[0..n), without finding their places; the fill goes on
    // with the put of the cell after them. For a caller whose fills begin with the same n
    // cells each time (the normal equations before the constraint rows). False, with
    // nothing changed, unless the last fill put at least n cells and was factorised and
    // nothing has been put since; the caller then puts them.
    virtual bool refillFirst(const T* values, td::INT4 n) = 0;
    // Number of unknowns (and of rows and columns).
    virtual td::INT4 size() const = 0;
    // Sets entry row of the right-hand side used by solve(); begin zeroes it.
    virtual void putRHS(td::INT4 row, const T& value) = 0;
    // Address of the i-th value of the last solution of solve().
    virtual const T* getSolution(td::INT4 i) const = 0;

    // Factorises the values filled so far. NonFinite for a matrix that holds a value that
    // is not finite, Singular (with its column) for a singular one, Failed for no unknowns.
    virtual Result factorise() = 0;
    // Solves the filled system for the right-hand side given by putRHS, factorising first
    // when the values changed since the last factorisation: that factorisation's Result
    // when it is refused, NonFinite when a solution value is not finite.
    virtual Result solve() = 0;
    // Solves with the last factorisation for rhs into x (both n values; they may be the
    // same array). Failed without a factorisation, NonFinite when a solution value is not
    // finite.
    virtual Result solve(const T* rhs, T* x) = 0;

    // A factorisation is held and may be solved with.
    virtual bool isFactorised() const = 0;
    // The last successful factorise kept the symbolic analysis of an earlier one.
    virtual bool isSymbolicReused() const = 0;
    virtual const FactorStats& getStats() const = 0;

    // The next factorise chooses its pivots afresh (and keeps the analysis while the
    // pattern stays).
    virtual void pivotAfresh() = 0;
    // Hands out the symbolic analysis held (null when none), and drops the factorisation
    // with it: the next factorise analyses afresh unless it is given an analysis again.
    virtual Analysis<T> takeAnalysis() = 0;
    // Takes an analysis for the next factorise in place of the one held (and drops the
    // factorisation): it is used when the pattern then filled is exactly the one analysed
    // (same size, same cells) and the solver orders as the one that made it; otherwise it
    // is ended and the pattern analysed afresh. Null drops the analysis held.
    virtual void giveAnalysis(Analysis<T> analysis) = 0;

    // Ends the solver.
    virtual void release() = 0;

protected:
    ~ISolver() = default;
};

// n >= 0 unknowns; nonZeroEstimate sizes the first pattern. Never null.
template <typename T> MATRIX_API ISolver<T>* createSolver(td::INT4 n, td::INT4 nonZeroEstimate, Symmetry symmetry,
                                                          SolverType type, Pivoting pivoting, Ordering ordering);

extern template ISolver<double>* createSolver<double>(td::INT4, td::INT4, Symmetry, SolverType, Pivoting, Ordering);
extern template ISolver<std::complex<double>>* createSolver<std::complex<double>>(td::INT4, td::INT4, Symmetry,
                                                                                  SolverType, Pivoting, Ordering);

inline ISolver<double>* createDblSolver(td::INT4 n, td::INT4 nonZeroEstimate, Symmetry symmetry, SolverType type,
                                        Pivoting pivoting, Ordering ordering)
{
    return createSolver<double>(n, nonZeroEstimate, symmetry, type, pivoting, ordering);
}

inline ISolver<std::complex<double>>* createCmplxSolver(td::INT4 n, td::INT4 nonZeroEstimate, Symmetry symmetry,
                                                        SolverType type, Pivoting pivoting, Ordering ordering)
{
    return createSolver<std::complex<double>>(n, nonZeroEstimate, symmetry, type, pivoting, ordering);
}
} // namespace sparse
