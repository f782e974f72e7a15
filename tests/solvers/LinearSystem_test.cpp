// The results of a solver's linear system: each refusal of the sparse solver keeps why it
// was refused and maps to the status of the step refused, factorisation or solve; a column
// order gives the sparse solver the matrix in that order and answers by unknown.
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "LinearSystem.h"

namespace
{
using sc::Solution;
using sparse::Result;

template <typename T> class LinearResults : public ::testing::Test
{
};
using Builds = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(LinearResults, Builds);

void expectRefused(const sl::LinearResult& got, const Result& result, Solution status, const char* step)
{
    EXPECT_FALSE(got) << step;
    EXPECT_TRUE(got.result == result) << step << ": outcome " << int(got.result.outcome) << " column "
                                      << got.result.column;
    EXPECT_EQ(got.status, status) << step;
}

// A refused factorisation is FactorizationError and a refused solve SolutionError whatever
// the sparse solver found (a singular matrix at its column, a value not finite, nothing
// to factorise); a filled solve whose own factorisation is refused is a refused solve.
// Each refusal releases the sparse solver; a step done is OK.
TYPED_TEST(LinearResults, EachRefusalKeepsItsReasonAndMapsToTheStatusOfItsStep)
{
    using T = TypeParam;
    const T nan(std::numeric_limits<double>::quiet_NaN());
    sl::LinearSystem<T> system;
    system.define(2, 3, sl::SystemForm::Square, 0);
    // [a 1; 0 b] with the right-hand side (5, r).
    auto fill = [&system](T a, T b, T r = T(4)) {
        sparse::ISolver<T>& s = system.beginFill();
        const T one(1);
        s.put(0, 0, &a);
        s.put(0, 1, &one);
        s.put(1, 1, &b);
        s.putRHS(0, T(5));
        s.putRHS(1, r);
    };
    T x[2] = {};
    const T rhs[] = {T(5), T(4)};
    const T badRhs[] = {T(1), nan};

    fill(T(0), T(2));
    expectRefused(system.factorise(), Result::singular(0), Solution::FactorizationError, "singular factorise");
    EXPECT_FALSE(system.isHeld());
    fill(T(4), nan);
    expectRefused(system.factorise(), Result::nonFinite(1), Solution::FactorizationError, "non-finite factorise");
    EXPECT_FALSE(system.isHeld());

    fill(T(0), T(2));
    expectRefused(system.solveFilled(), Result::singular(0), Solution::SolutionError, "singular filled solve");
    EXPECT_FALSE(system.isHeld());
    fill(T(4), T(2), nan);
    expectRefused(system.solveFilled(), Result::nonFinite(), Solution::SolutionError, "non-finite filled solve");

    fill(T(4), T(2));
    const sl::LinearResult factorised = system.factorise();
    EXPECT_TRUE(factorised);
    EXPECT_TRUE(factorised.result == Result::done());
    EXPECT_EQ(factorised.status, Solution::OK);
    const sl::LinearResult kept = system.refactorise();
    EXPECT_TRUE(kept && kept.status == Solution::OK) << "the held factorisation serves";
    const sl::LinearResult solved = system.solve(rhs, x);
    EXPECT_TRUE(solved && solved.status == Solution::OK);
    EXPECT_EQ(x[0], T(0.75));
    expectRefused(system.solve(badRhs, x), Result::nonFinite(), Solution::SolutionError, "non-finite solve");
    EXPECT_FALSE(system.isHeld());
    EXPECT_TRUE(system.needsFactorisation());

    // A system that cannot be factorised (not square) is refused as a failed factorisation.
    fill(T(4), T(2));
    ASSERT_TRUE(system.isHeld());
    expectRefused(system.refuseFactorisation(), Result::failed(), Solution::FactorizationError, "refused");
    EXPECT_FALSE(system.isHeld());
    EXPECT_TRUE(system.needsFactorisation());
}

// A column order puts each unknown's cells into its column: the sparse solver gets the matrix
// filled in that order by hand, so the solution is that one's bit for bit, answered by
// unknown, and a singular matrix's column is told as its unknown.
TYPED_TEST(LinearResults, AColumnOrderSolvesTheMatrixFilledInThatOrder)
{
    using T = TypeParam;
    const std::vector<td::UINT4> columnOf = {2, 0, 1};
    // Row r, unknown i: a[r][i]; unknown 1 has no weight in the singular one.
    const double a[3][3] = {{4, 1, 0.5}, {1, 3, 0.25}, {0.5, 2, 5}};
    const T rhs[] = {T(1), T(2), T(3)};
    auto fill = [&a](sparse::IMatrixReceiver<T>& target, const std::vector<td::UINT4>& order, bool singular) {
        for (td::INT4 r = 0; r < 3; ++r)
        {
            for (td::UINT4 i = 0; i < 3; ++i)
            {
                const T v(singular && i == 1 ? 0.0 : a[r][i]);
                target.put(r, static_cast<td::INT4>(order.empty() ? i : order[i]), &v);
            }
        }
    };
    for (bool singular : {false, true})
    {
        sl::LinearSystem<T> ordered, byHand;
        ordered.define(3, 9, sl::SystemForm::Square, 0);
        byHand.define(3, 9, sl::SystemForm::Square, 0);
        ordered.orderColumns(columnOf);
        fill(ordered.beginSquareFill(), {}, singular);
        fill(byHand.beginSquareFill(), columnOf, singular);
        const sl::LinearResult o = ordered.factorise(), h = byHand.factorise();
        ASSERT_EQ(bool(o), !singular);
        ASSERT_EQ(bool(h), !singular);
        if (singular)
        {
            ASSERT_GE(h.result.column, 0);
            EXPECT_EQ(columnOf[static_cast<std::size_t>(o.result.column)], static_cast<td::UINT4>(h.result.column));
            EXPECT_EQ(o.result.column, 1);
            continue;
        }
        T x[3] = {}, byColumn[3] = {};
        ASSERT_TRUE(ordered.solve(rhs, x));
        ASSERT_TRUE(byHand.solve(rhs, byColumn));
        for (td::UINT4 i = 0; i < 3; ++i)
            EXPECT_EQ(std::memcmp(&x[i], &byColumn[columnOf[i]], sizeof(T)), 0) << i;
        // And it is the solution: row 0 of a x.
        EXPECT_NEAR(std::abs(T(a[0][0]) * x[0] + T(a[0][1]) * x[1] + T(a[0][2]) * x[2] - rhs[0]), 0, 1e-14);
    }
}
} // namespace
