// The systems of least squares in the sparse solver: a saddle point (the constrained
// normal equations) ordered with each zero diagonal after a neighbour of its own, and the
// solutions of those systems refined where the factorisation lost accuracy.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sparse/ISolver.h>

#include "MatrixSupport.h"
#include "SaddleOrdering.h"

namespace
{
using test::Cells;
using test::Cmplx;
using test::Dense;

template <typename T> class LeastSquaresSystems : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(LeastSquaresSystems, Builds);

// A saddle point: the normal equations of a band of unknowns (each coupled to the next
// three: positive definite) bordered by constraints, each on two neighbouring unknowns (a
// constraint has fewer neighbours than an unknown: a minimum-degree order of the pattern
// alone would take it first, at its zero diagonal).
template <typename T> Cells<T> bandSaddlePoint(int nUnknowns, int nConstraints, std::mt19937& rng, int& n)
{
    n = nUnknowns + nConstraints;
    Cells<T> cells;
    for (int i = 0; i < nUnknowns; ++i)
    {
        cells.add(i, i, test::val<T>(8) + test::randomValue<T>(rng) * 0.1);
        for (int j = i + 1; j <= i + 3 && j < nUnknowns; ++j)
        {
            const T v = test::val<T>(-1) + test::randomValue<T>(rng) * 0.1;
            cells.add(i, j, v);
            cells.add(j, i, test::conjOf(v));
        }
    }
    for (int k = 0; k < nConstraints; ++k)
    {
        for (int j : {4 * k, 4 * k + 1})
        {
            const T v = test::val<T>(1) + test::randomValue<T>(rng) * 0.2;
            cells.add(nUnknowns + k, j, v);
            cells.add(j, nUnknowns + k, test::conjOf(v));
        }
    }
    return cells;
}

TYPED_TEST(LeastSquaresSystems, ASaddlePointIsOrderedWithEachZeroDiagonalAfterANeighbourAndPivotsOnIt)
{
    using T = TypeParam;
    std::mt19937 rng(11);
    int n = 0;
    const Cells<T> cells = bandSaddlePoint<T>(200, 50, rng, n);

    // The order of the pattern: a permutation in which each constraint follows right after
    // an unknown of its own row, which has a diagonal.
    const Dense<T> dense = cells.toDense(n, n);
    std::vector<td::INT4> colStart{0}, rowIndex;
    for (int c = 0; c < n; ++c)
    {
        for (int r = 0; r < n; ++r)
            if (dense.at(r, c) != T(0))
                rowIndex.push_back(r);
        colStart.push_back(static_cast<td::INT4>(rowIndex.size()));
    }
    const std::vector<td::INT4> order = sparse::saddleOrder(n, colStart.data(), rowIndex.data());
    ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
    std::vector<td::INT4> sorted(order);
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(sorted[static_cast<std::size_t>(k)], k);
    int paired = 0;
    for (std::size_t k = 1; k < order.size(); ++k)
    {
        const td::INT4 j = order[k], before = order[k - 1];
        if (dense.at(j, j) == T(0) && dense.at(before, j) != T(0) && dense.at(before, before) != T(0))
            ++paired;
    }
    EXPECT_EQ(paired, 50);

    // The saddle point's solver (Indefinite) takes its pivots on the diagonal as ordered
    // and solves the system to rounding.
    std::vector<T> xTrue(static_cast<std::size_t>(n));
    for (T& v : xTrue)
        v = test::randomValue<T>(rng);
    const std::vector<T> b = dense.times(xTrue);
    sparse::ISolver<T>* solver =
        sparse::createSolver<T>(n, 4 * n, sparse::Symmetry::Indefinite, sparse::SolverType::LDLT,
                                sparse::Pivoting::Threshold, sparse::Ordering::AMD);
    solver->begin();
    cells.putInto(*solver);
    for (int i = 0; i < n; ++i)
        solver->putRHS(i, b[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(solver->solve());
    const std::vector<T> x(solver->getSolution(0), solver->getSolution(0) + n);
    EXPECT_LE(test::backwardError(dense, x, b), 1e-15);
    EXPECT_EQ(solver->getStats().offDiagonalPivots, 0u);
    solver->release();
}

// The matrix of greatest growth under partial pivoting (1 on the diagonal, -1 below it, 1
// in the last column): a factorisation of 30 unknowns loses some 1e-8 of its accuracy. The
// systems of least squares get their solutions refined to rounding; a general one, as a
// Newton step's, is left as solved.
TYPED_TEST(LeastSquaresSystems, ASolutionIsRefinedToRoundingWhereTheFactorisationGrows)
{
    using T = TypeParam;
    constexpr int n = 30;
    Cells<T> cells;
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < i; ++j)
            cells.add(i, j, test::val<T>(-1));
        if (i < n - 1)
            cells.add(i, i, test::val<T>(1));
        cells.add(i, n - 1, test::val<T>(1));
    }
    const Dense<T> dense = cells.toDense(n, n);
    std::vector<T> b(n);
    for (int i = 0; i < n; ++i)
        b[static_cast<std::size_t>(i)] = test::val<T>(std::sin(i + 1.0), std::cos(i + 1.0));
    double errors[3] = {};
    const sparse::Symmetry kinds[] = {sparse::Symmetry::PositiveDefinite, sparse::Symmetry::Indefinite,
                                      sparse::Symmetry::General};
    for (int k = 0; k < 3; ++k)
    {
        sparse::ISolver<T>* solver = sparse::createSolver<T>(n, n * n, kinds[k], sparse::SolverType::LU,
                                                             sparse::Pivoting::Partial, sparse::Ordering::AMD);
        solver->begin();
        cells.putInto(*solver);
        for (int i = 0; i < n; ++i)
            solver->putRHS(i, b[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(solver->solve()) << k;
        errors[k] = test::backwardError(dense, std::vector<T>(solver->getSolution(0), solver->getSolution(0) + n), b);
        solver->release();
    }
    EXPECT_LE(errors[0], 1e-15);
    EXPECT_LE(errors[1], 1e-15);
    EXPECT_GE(errors[2], 1e-11);
}
} // namespace
