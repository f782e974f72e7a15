// The results of a solver's linear system: each refusal of the sparse solver keeps why it
// was refused and maps to the status of the step refused, factorisation or solve.
#include <complex>
#include <limits>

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
    expectRefused(system.factorise(), Result::nonFinite(), Solution::FactorizationError, "non-finite factorise");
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
} // namespace
