// Equality constraints of a least-squares model: a constraint that those before it give is
// refused at its line, never solved to a point that is not the estimate (random sets against
// an exact rank and a dense estimate), and many constraints met to rounding converge.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SolverSupport.h"
#include "matrix/MatrixSupport.h"
#include "support/TextPlaces.h"

namespace
{
using sc::Solution;
using test::BuiltSolver;
using test::Cmplx;
using test::lineOf;
using test::num;

template <typename T> using WLS = BuiltSolver<T, sl::WLSSolver<T>>;

template <typename T> class WLSConstraints : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(WLSConstraints, Builds);

std::string modelLine(bool complex)
{
    return std::string("Model [type = WLS, eps = 1e-10") + (complex ? ", domain = cmplx" : "") + "]:\n";
}

// The one message of a refused solve, at a line, column 1.
template <typename T> void expectRefusedAt(WLS<T>& s, td::UINT4 line, const std::string& what)
{
    ASSERT_EQ(s.log.messages.size(), 1u) << s.keys();
    const test::RecordingLog::Message& m = s.log.messages.front();
    EXPECT_EQ(m.text, "@SC.WLSDependentConstraint");
    EXPECT_EQ(m.line, line) << what;
    EXPECT_EQ(m.col, 1u) << what;
}

TYPED_TEST(WLSConstraints, AConstraintThatThoseBeforeItGiveIsRefusedAtItsLine)
{
    const bool complex = sl::ValueTraits<TypeParam>::isComplex;
    const std::string head = "Header:\nmaxIter = 50\nend\n" + modelLine(complex) +
                             "Vars:\nx0 = 1\nx1 = 1\nx2 = 1\nx3 = 1\nWLSEs:\n3 = 5*x3 + 1*x2\n6 = 2*x1 + 5*x2\n"
                             "5 = 1*x0 + 3*x2\nECs:\n";
    const struct
    {
        const char* constraints;
        const char* dependent;
    } cases[] = {
        // The sum of the two before it (consistent: the estimate would exist, not unique
        // multipliers); without its line the estimate is (-1.6923, -0.6538, 1.4615, -0.3846).
        {"0 = 3*x2 + 2*x0 - 1\n0 = 2*x2 + 5*x3 - 1\n0 = 3*x2 + 2*x0 + 2*x2 + 5*x3 - 2\n",
         "0 = 3*x2 + 2*x0 + 2*x2 + 5*x3 - 2"},
        // The sum of three, and the same constraint scaled: each the first that the others give.
        {"0 = x0 - 1\n0 = x1 + x2\n0 = x3 - x2\n0 = x0 + x1 + x3 - 1\n", "0 = x0 + x1 + x3 - 1"},
        {"0 = 2*x0 - x1\n0 = -4*x0 + 2*x1\n0 = x3\n", "0 = -4*x0 + 2*x1"},
        // Given before the ones it is the sum of: the last of those is what the others give.
        {"0 = x0 + x1 - 3\n0 = x0 - 1\n0 = x1 - 2\n", "0 = x1 - 2"},
        // A constraint that reads no variable has no rank at all.
        {"0 = x0 - 1\n0 = 0*x1 + 2\n", "0 = 0*x1 + 2"},
    };
    for (const auto& c : cases)
    {
        const std::string text = head + c.constraints + "end\n";
        WLS<TypeParam> s;
        ASSERT_TRUE(s.build(text)) << s.keys();
        EXPECT_EQ(s.pSolver->solve(), Solution::SolutionError) << c.dependent;
        expectRefusedAt(s, lineOf(text, std::string("\n") + c.dependent + "\n") + 1, c.dependent);
        // Refused before any step: the variables stay at their start.
        EXPECT_EQ(s.value("x2"), TypeParam(1)) << c.dependent;
    }
}

// A constraint whose slope is not a number at the start says nothing of the rank: the
// system is refused as not finite, with the key alone.
TYPED_TEST(WLSConstraints, AConstraintWithoutANumberForItsSlopeIsNoDependentOne)
{
    const std::string text = "Header:\nmaxIter = 50\nend\n" + modelLine(sl::ValueTraits<TypeParam>::isComplex) +
                             "Vars:\nx0 = 1\nx1 = 1\nWLSEs:\nx0 = 2\nx1 = 3\nx0 + x1 = 4\nECs:\n"
                             "0 = log(x0*0) + x1\nend\n";
    WLS<TypeParam> s;
    ASSERT_TRUE(s.build(text)) << s.keys();
    EXPECT_EQ(s.pSolver->solve(), Solution::SolutionError);
    EXPECT_EQ(s.keys(), "@CE.WLSEErrorSolve\n");
}

// ---- random linear models against a dense oracle ----

// A linear model with small integer coefficients: measurements a*x = value with weights,
// constraints c*x = d.
struct LinearModel
{
    int n = 0;
    std::vector<std::vector<std::int64_t>> a, c;
    std::vector<std::int64_t> w, d;
    std::vector<double> value;
};

// The dense oracle of the matrix tests: a rank by full pivoting (exact for these small
// integer rows, each value exact in a double) and a solve by partial pivoting.
using Dense = test::Dense<double>;

Dense rowsOf(const std::vector<std::vector<std::int64_t>>& rows, std::size_t count, int cols)
{
    Dense d(static_cast<int>(count), cols);
    for (std::size_t r = 0; r < count; ++r)
        for (int q = 0; q < cols; ++q)
            d.at(static_cast<int>(r), q) = static_cast<double>(rows[r][static_cast<std::size_t>(q)]);
    return d;
}

// The first constraint that those before it give; -1 when each adds to the rank.
int firstDependent(const LinearModel& m)
{
    for (std::size_t k = 0; k < m.c.size(); ++k)
    {
        if (test::rankOf(rowsOf(m.c, k + 1, m.n)) <= static_cast<int>(k))
            return static_cast<int>(k);
    }
    return -1;
}

// The KKT system [A'WA C'; C 0] [x; l] = [A'W v; d].
struct Kkt
{
    Dense matrix{0, 0};
    std::vector<double> rhs;
};

Kkt kktOf(const LinearModel& m)
{
    const int n = m.n, k = static_cast<int>(m.c.size());
    Kkt s{Dense(n + k, n + k), std::vector<double>(static_cast<std::size_t>(n + k), 0.0)};
    for (std::size_t i = 0; i < m.a.size(); ++i)
    {
        for (int p = 0; p < n; ++p)
        {
            const auto ap = static_cast<double>(m.a[i][static_cast<std::size_t>(p)] * m.w[i]);
            s.rhs[static_cast<std::size_t>(p)] += ap * m.value[i];
            for (int q = 0; q < n; ++q)
                s.matrix.at(p, q) += ap * static_cast<double>(m.a[i][static_cast<std::size_t>(q)]);
        }
    }
    for (int j = 0; j < k; ++j)
    {
        for (int p = 0; p < n; ++p)
            s.matrix.at(n + j, p) = s.matrix.at(p, n + j) =
                static_cast<double>(m.c[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)]);
        s.rhs[static_cast<std::size_t>(n + j)] = static_cast<double>(m.d[static_cast<std::size_t>(j)]);
    }
    return s;
}

std::string termsText(const std::vector<std::int64_t>& coefficients)
{
    std::string t;
    for (std::size_t p = 0; p < coefficients.size(); ++p)
        t += (p ? " + " : "") + std::to_string(coefficients[p]) + "*x" + std::to_string(p);
    return t;
}

// A model of 3 to 6 unknowns, at least as many measurements, and 1 to n - 1 constraints;
// with dependent, one of them (placed anywhere) is the sum of two or three others.
LinearModel randomModel(std::mt19937& rng, bool dependent)
{
    std::uniform_int_distribution<int> coefficient(-3, 3), weight(1, 3);
    LinearModel m;
    // A dependent set needs three constraints, fewer than the unknowns.
    m.n = std::uniform_int_distribution<int>(dependent ? 4 : 3, 6)(rng);
    const int nConstraints = std::uniform_int_distribution<int>(dependent ? 3 : 1, m.n - 1)(rng);
    const int nMeasurements = m.n + std::uniform_int_distribution<int>(0, 3)(rng);
    auto row = [&] {
        std::vector<std::int64_t> r(static_cast<std::size_t>(m.n));
        for (std::int64_t& v : r)
            v = coefficient(rng);
        return r;
    };
    for (int i = 0; i < nMeasurements; ++i)
    {
        m.a.push_back(row());
        m.w.push_back(weight(rng));
        m.value.push_back(std::uniform_int_distribution<int>(-20, 20)(rng) / 4.0);
    }
    const int nIndependent = dependent ? nConstraints - 1 : nConstraints;
    for (int j = 0; j < nIndependent; ++j)
    {
        m.c.push_back(row());
        m.d.push_back(coefficient(rng));
    }
    if (dependent)
    {
        std::vector<std::int64_t> sum(static_cast<std::size_t>(m.n), 0);
        std::int64_t d = 0;
        const int parts = std::min(nIndependent, std::uniform_int_distribution<int>(2, 3)(rng));
        for (int j = 0; j < parts; ++j)
        {
            for (int p = 0; p < m.n; ++p)
                sum[static_cast<std::size_t>(p)] += m.c[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)];
            d += m.d[static_cast<std::size_t>(j)];
        }
        const auto at = static_cast<std::ptrdiff_t>(std::uniform_int_distribution<int>(0, nIndependent)(rng));
        m.c.insert(m.c.begin() + at, sum);
        m.d.insert(m.d.begin() + at, d);
    }
    return m;
}

std::string modelText(const LinearModel& m, bool complex)
{
    std::string t = "Header:\nmaxIter = 50\nend\n" + modelLine(complex) + "Vars:\n";
    for (int p = 0; p < m.n; ++p)
        t += "x" + std::to_string(p) + " = 1\n";
    t += "WLSEs:\n";
    for (std::size_t i = 0; i < m.a.size(); ++i)
        t += std::to_string(m.value[i]) + " = " + termsText(m.a[i]) + " [w = " + std::to_string(m.w[i]) + "]\n";
    t += "ECs:\n";
    for (std::size_t j = 0; j < m.c.size(); ++j)
        t += "0 = " + termsText(m.c[j]) + " - " + std::to_string(m.d[j]) + "\n";
    return t + "end\n";
}

// Sixty models with a constraint that is the sum of others and sixty without: the first end
// SolutionError at the line of the first constraint that those before it give (a dense rank
// says which), the others OK at the estimate of a dense elimination. None ends OK at a
// point that is not the estimate.
TYPED_TEST(WLSConstraints, RandomConstraintSetsEndAtTheEstimateOrAtTheirFirstDependentLine)
{
    const bool complex = sl::ValueTraits<TypeParam>::isComplex;
    std::mt19937 rng(20261213);
    int dependentSeen = 0, solvedSeen = 0;
    while (dependentSeen < 60 || solvedSeen < 60)
    {
        const LinearModel m = randomModel(rng, dependentSeen < 60);
        const int dependent = firstDependent(m);
        const Kkt kkt = kktOf(m);
        // A draw whose measurements do not fix the unknowns the constraints leave free is
        // another refusal (a variable named), tested elsewhere.
        if (dependent < 0 && test::rankOf(kkt.matrix) < kkt.matrix.rows)
            continue;
        if ((dependent >= 0 ? dependentSeen : solvedSeen) >= 60)
            continue;
        ++(dependent >= 0 ? dependentSeen : solvedSeen);
        const std::string text = modelText(m, complex);
        WLS<TypeParam> s;
        ASSERT_TRUE(s.build(text)) << s.keys() << text;
        const Solution status = s.pSolver->solve();
        if (dependent >= 0)
        {
            ASSERT_EQ(status, Solution::SolutionError) << text;
            expectRefusedAt(s, lineOf(text, "ECs:") + 1 + static_cast<td::UINT4>(dependent), text);
            continue;
        }
        ASSERT_EQ(status, Solution::OK) << s.keys() << text;
        const std::vector<double> x = test::solveDense(kkt.matrix, kkt.rhs);
        for (int p = 0; p < m.n; ++p)
        {
            const TypeParam got = s.value(("x" + std::to_string(p)).c_str());
            const double expected = x[static_cast<std::size_t>(p)];
            EXPECT_NEAR(std::abs(got - TypeParam(expected)), 0.0, 1e-9 * (1.0 + std::fabs(expected)))
                << "x" << p << "\n"
                << text;
        }
    }
}

// 19,999 chained constraints over 20,000 measured unknowns whose values reach 7,400: each
// holds to rounding (some 1e-12), their sum would not; the largest against 10 eps converges.
TYPED_TEST(WLSConstraints, ManyConstraintsMetToRoundingConverge)
{
    const bool complex = sl::ValueTraits<TypeParam>::isComplex;
    constexpr int n = 20000;
    std::string text = "Header:\nmaxIter = 50\nend\n" + modelLine(complex) + "Vars:\n";
    std::string measurements = "WLSEs:\n", constraints = "ECs:\n";
    double offset = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::string x = "x" + std::to_string(i);
        const double value = 0.37 * i + 0.1 * std::sin(i);
        text += x + " = 0\n";
        measurements += x + " = " + num(value) + "\n";
        if (i > 0)
            constraints += "0 = (" + x + " - x" + std::to_string(i - 1) + ") - 0.37\n";
        offset += value - 0.37 * i;
    }
    text += measurements + constraints + "end\n";
    WLS<TypeParam> s;
    ASSERT_TRUE(s.build(text)) << s.keys();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.keys();
    // The estimate: x0 is the mean of the measured values less their chain, the rest follow.
    EXPECT_NEAR(std::abs(s.value("x0") - TypeParam(offset / n)), 0.0, 1e-9);
    EXPECT_NEAR(std::abs(s.value("x19999") - TypeParam(offset / n + 0.37 * 19999)), 0.0, 1e-8);
}
} // namespace
