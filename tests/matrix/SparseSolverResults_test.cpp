// What the sparse solver says it did: a singular matrix refused at its failing column, each
// refusal by what it refuses, and a regular matrix done with a dense solve's solution.
#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sparse/ISolver.h>

#include "MatrixSupport.h"

namespace
{
using sparse::Outcome;
using sparse::Result;
using test::Cells;
using test::Cmplx;
using test::SolverHandle;
using test::SparseSolver;
using test::val;

using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(SparseSolver, Builds);

// The cells of a dense matrix, zeros left out, in row order.
template <typename T> Cells<T> cellsOf(const std::vector<std::vector<T>>& rows)
{
    Cells<T> cells;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            if (rows[i][j] != T(0))
                cells.add(static_cast<int>(i), static_cast<int>(j), rows[i][j]);
    return cells;
}

// The failing column c of a singular A (n x n) is one whose removal leaves the other
// columns independent: A is of rank below n, A without column c of rank n - 1.
template <typename T>
void expectFailingColumn(const Cells<T>& cells, int n, const Result& result, const std::string& what)
{
    ASSERT_EQ(result.outcome, Outcome::Singular) << what << ": " << testing::PrintToString(result);
    ASSERT_GE(result.column, 0) << what;
    ASSERT_LT(result.column, n) << what;
    const test::Dense<T> a = cells.toDense(n, n);
    EXPECT_LT(test::rankOf(a), n) << what;
    EXPECT_EQ(test::rankOf(test::withoutColumn(a, result.column)), n - 1) << what << " at column " << result.column;
}

// A singular matrix is refused as Singular at the column whose pivot is zero, as the
// matrix was filled (whatever the ordering and pivoting chose), by a first factorisation,
// by a refactorisation over kept pivots, and by a filled solve, which hands on the
// factorisation's result. Where the column is one alone the check names it.
TYPED_TEST(SparseSolver, ASingularMatrixIsRefusedAtItsFailingColumn)
{
    using T = TypeParam;
    const T z = val<T>(0);
    struct Case
    {
        std::string name;
        int n;
        Cells<T> cells;
        // The one failing column, or -1 where several would do.
        int column;
    };
    std::vector<Case> cases = {
        {"empty column", 3,
         cellsOf<T>({{val<T>(1), z, val<T>(3)}, {val<T>(4), z, val<T>(6)}, {val<T>(7), z, val<T>(9)}}), 1},
        {"equal rows", 3,
         cellsOf<T>({{val<T>(1), val<T>(2), val<T>(3, 1)},
                     {val<T>(4), val<T>(5), val<T>(6)},
                     {val<T>(1), val<T>(2), val<T>(3, 1)}}),
         -1},
        {"a column twice another", 3,
         cellsOf<T>({{val<T>(1, 1), val<T>(2, 2), val<T>(3)},
                     {val<T>(2), val<T>(4), val<T>(7)},
                     {val<T>(3), val<T>(6), val<T>(1)}}),
         -1},
    };
    {
        // A cell of value zero keeps column 1 in the pattern and out of the rank.
        Case c{"cells of value zero", 3, cellsOf<T>({{val<T>(1), z, z}, {z, z, z}, {z, z, val<T>(1)}}), 1};
        c.cells.add(1, 1, z);
        cases.push_back(c);
    }
    {
        // Lower bidiagonal with a zero on the diagonal: blocks of one, the fourth singular.
        Case c{"zero pivot of a triangular block", 5, {}, 3};
        for (int i = 0; i < 5; ++i)
        {
            c.cells.add(i, i, i == 3 ? z : val<T>(i + 2.0, i));
            if (i + 1 < 5)
                c.cells.add(i + 1, i, val<T>(1, -1));
        }
        cases.push_back(c);
    }
    std::mt19937 rng(29);
    for (const int column : {0, 37, 119})
    {
        // Column `column` of a random system with its cells kept at zero, then without them.
        Case zeroed{"random with column " + std::to_string(column) + " zero", 120, test::randomSystem<T>(120, 3, rng),
                    column};
        Case empty = zeroed;
        empty.name = "random without column " + std::to_string(column);
        for (auto& cell : zeroed.cells.list)
            if (cell.col == column)
                cell.value = z;
        empty.cells.list.erase(std::remove_if(empty.cells.list.begin(), empty.cells.list.end(),
                                              [column](const auto& cell) { return cell.col == column; }),
                               empty.cells.list.end());
        cases.push_back(zeroed);
        cases.push_back(empty);
    }

    for (const Case& c : cases)
    {
        for (const sparse::Pivoting pivoting : {sparse::Pivoting::Threshold, sparse::Pivoting::Partial})
        {
            for (const sparse::Ordering ordering : {sparse::Ordering::AMD, sparse::Ordering::COLAMD})
            {
                const std::string what = c.name + " pivoting " + std::to_string(int(pivoting)) + " ordering " +
                                         std::to_string(int(ordering));
                SolverHandle<T> solver(c.n, pivoting, ordering);
                c.cells.putInto(*solver);
                const Result result = solver->factorise();
                expectFailingColumn(c.cells, c.n, result, what);
                if (c.column >= 0)
                {
                    EXPECT_EQ(result, Result::singular(c.column)) << what;
                }
                EXPECT_FALSE(solver->isFactorised()) << what;
                EXPECT_EQ(solver->solve(), result) << what << ": a filled solve";
            }
        }
    }

    // Regular values factorised first, then the same cells with a column zero: the kept
    // pivots meet the zero, and the fresh factorisation after them finds its column.
    for (const int column : {5, 44})
    {
        const int n = 60;
        const Cells<T> regular = test::randomSystem<T>(n, 4, rng);
        Cells<T> singular = regular;
        for (auto& cell : singular.list)
            if (cell.col == column)
                cell.value = z;
        SolverHandle<T> solver(n);
        regular.putInto(*solver);
        ASSERT_EQ(solver->factorise(), Result::done());
        singular.putInto(*solver);
        EXPECT_EQ(solver->factorise(), Result::singular(column));
        EXPECT_EQ(solver->getStats().analyses, 1u) << "the analysis is kept";
        regular.putInto(*solver);
        EXPECT_EQ(solver->factorise(), Result::done()) << "regular again";
    }
}

// A value that is not finite, in the matrix or in a solution, is refused as NonFinite (a
// matrix's with the first column that holds one); a solve without a factorisation and a
// system without unknowns fail, a system of unknowns without cells is singular from its
// first column: each refusal says which it is.
TYPED_TEST(SparseSolver, EachRefusalSaysWhatWasRefused)
{
    using T = TypeParam;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const T z = val<T>(0), one = val<T>(1);
    std::vector<std::tuple<std::string, Cells<T>, td::INT4>> matrices = {
        {"NaN cell", cellsOf<T>({{one, z, z}, {z, val<T>(nan), z}, {z, z, one}}), 1},
        {"infinite cell", cellsOf<T>({{one, z, z}, {z, one, val<T>(inf)}, {z, z, one}}), 2},
        // The first row's is in a later column than the second's.
        {"two, told by column", cellsOf<T>({{one, z, val<T>(-inf)}, {z, val<T>(nan), z}, {z, z, one}}), 1},
        // Singular as well: the values are looked at before any pivot.
        {"NaN in a singular matrix", cellsOf<T>({{one, z, z}, {one, val<T>(nan), z}, {one, z, z}}), 1},
    };
    if constexpr (!std::is_same_v<T, double>)
        matrices.push_back({"NaN imaginary part", cellsOf<T>({{one, z, z}, {z, z, val<T>(1, nan)}, {z, z, one}}), 2});
    const std::vector<T> rhs{val<T>(1), val<T>(2), val<T>(3)};
    for (const auto& [name, cells, column] : matrices)
    {
        SolverHandle<T> solver(3);
        cells.putInto(*solver);
        EXPECT_EQ(solver->factorise(), Result::nonFinite(column)) << name;
        std::vector<T> x(3);
        EXPECT_EQ(solver->solve(rhs.data(), x.data()), Result::failed()) << name << ": nothing to solve with";
        EXPECT_EQ(solver->solve(), Result::nonFinite(column)) << name << ": a filled solve";
    }

    // A tiny pivot: a solution that overflows, and one of a NaN right-hand side.
    SolverHandle<T> solver(2);
    const T tiny = val<T>(1e-300);
    solver->put(0, 0, &tiny);
    solver->put(1, 1, &one);
    for (const std::vector<T>& b : {std::vector<T>{val<T>(1e300), one}, std::vector<T>{one, val<T>(nan)}})
    {
        ASSERT_EQ(solver->factorise(), Result::done());
        std::vector<T> x(2);
        EXPECT_EQ(solver->solve(b.data(), x.data()), Result::nonFinite());
        EXPECT_EQ(solver->solve(b.data(), x.data()), Result::failed()) << "the factorisation was dropped";
    }
    solver->putRHS(0, val<T>(1e300));
    EXPECT_EQ(solver->solve(), Result::nonFinite());
    solver->putRHS(0, val<T>(1e-300));
    EXPECT_EQ(solver->solve(), Result::done());

    SolverHandle<T> noCells(2), noUnknowns(0);
    EXPECT_EQ(noCells->factorise(), Result::singular(0));
    EXPECT_EQ(noCells->solve(), Result::singular(0));
    EXPECT_EQ(noUnknowns->factorise(), Result::failed());
    EXPECT_EQ(noUnknowns->solve(), Result::failed());
}

// A regular matrix is Done, with no column, through every call, and its solutions are
// those of a dense elimination of the same matrix.
TYPED_TEST(SparseSolver, ARegularMatrixIsDoneWithTheSolutionOfADenseSolve)
{
    using T = TypeParam;
    std::mt19937 rng(31);
    for (const sparse::Pivoting pivoting : {sparse::Pivoting::Threshold, sparse::Pivoting::Partial})
    {
        for (const int n : {1, 7, 80})
        {
            const Cells<T> cells = test::randomSystem<T>(n, 3, rng);
            const std::vector<T> b = test::randomVector<T>(n, rng);
            const std::vector<T> expected = test::solveDense(cells.toDense(n, n), b);
            const std::string what = std::to_string(n) + " pivoting " + std::to_string(int(pivoting));
            SolverHandle<T> solver(n, pivoting);
            cells.putInto(*solver);
            ASSERT_EQ(solver->factorise(), Result::done()) << what;
            std::vector<T> x(static_cast<std::size_t>(n));
            ASSERT_EQ(solver->solve(b.data(), x.data()), Result::done()) << what;
            EXPECT_LE(test::relativeError(x, expected), 1e-12) << what;
            for (int i = 0; i < n; ++i)
                solver->putRHS(i, b[static_cast<std::size_t>(i)]);
            ASSERT_EQ(solver->solve(), Result::done()) << what;
            EXPECT_LE(test::relativeError(std::vector<T>(solver->getSolution(0), solver->getSolution(0) + n), expected),
                      1e-12)
                << what;
        }
    }
}
} // namespace
