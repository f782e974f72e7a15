// State estimations of power networks, as a control centre runs them: a generated network
// estimated from exact measurements returns its operating point, and the real network's
// estimation beside the benchmarks agrees with the independent estimate shipped with it.
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <sparse/ISolver.h>

#include "KluSolver.h"
#include "SolverSupport.h"
#include "models/StateEstimation.h"
#include "models/TransmissionGrid.h"

namespace
{
using sc::Solution;
using test::Cmplx;

template <typename T> using WLS = test::BuiltSolver<T, sl::WLSSolver<T>>;

template <typename T> class StateEstimation : public ::testing::Test
{
};
using Builds = ::testing::Types<double, Cmplx>;
TYPED_TEST_SUITE(StateEstimation, Builds);

std::string inDomain(std::string text, bool complex)
{
    const std::size_t at = text.find("Model [type = WLS");
    if (complex && at != std::string::npos)
        text.insert(at + 17, ", domain = cmplx");
    return text;
}

// Exact measurements of a network with zero-injection buses (constraints): the estimate is
// the operating point, and a repeat solve from the flat start is the first bit for bit.
TYPED_TEST(StateEstimation, ExactMeasurementsOfAGeneratedNetworkGiveItsOperatingPoint)
{
    using T = TypeParam;
    const bench::TransmissionGrid grid = bench::TransmissionGrid::generate(400);
    bench::StateEstimationPlan plan;
    plan.noise = 0.0;
    bench::StateEstimationCounts counts;
    const std::string text = inDomain(bench::stateEstimationText(grid, plan, counts), sl::ValueTraits<T>::isComplex);
    ASSERT_GT(counts.constraints, 0);
    WLS<T> s;
    ASSERT_TRUE(s.build(text)) << s.keys();
    const td::UINT4 n = s.pSolver->getNumberOfVariables();
    const std::vector<T> start(s.pSolver->getVariableValuesPtr(), s.pSolver->getVariableValuesPtr() + n);
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.keys();
    const std::vector<T> first(s.pSolver->getVariableValuesPtr(), s.pSolver->getVariableValuesPtr() + n);
    const std::vector<double> truth = grid.solution();
    for (int i = 1; i < grid.buses(); ++i)
    {
        EXPECT_NEAR(std::abs(s.value(("V" + std::to_string(i)).c_str()) - T(grid.magnitudeAt(i))), 0.0, 1e-8) << i;
    }
    for (td::UINT4 i = 0; i < n; ++i)
        s.pSolver->setVariableValue(static_cast<td::INT4>(i), start[i]);
    ASSERT_EQ(s.pSolver->solve(), Solution::OK);
    for (td::UINT4 i = 0; i < n; ++i)
        EXPECT_TRUE(test::sameBits(first[i], s.pSolver->getVariableValuesPtr()[i])) << i;
}

// The constrained system of an estimation of 2,000 buses: its factors (the saddle point
// ordered with each zero diagonal after a neighbour of its own) fill a quarter less than
// those of the same matrix under the sparse LU's own ordering; the gap widens with the size
// of the network (some 40 % at 10,000 buses: the benchmark's figures).
TEST(StateEstimation, TheConstrainedSystemFillsLessThanUnderTheSparseLUsOwnOrdering)
{
    const bench::TransmissionGrid grid = bench::TransmissionGrid::generate(2000);
    bench::StateEstimationCounts counts;
    const std::string text = bench::stateEstimationText(grid, bench::StateEstimationPlan(), counts);
    WLS<double> s;
    ASSERT_TRUE(s.build(text)) << s.keys();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.keys();
    const auto* pHeld = dynamic_cast<const sparse::KluSolver<double>*>(s.pSolver->getSystem().held());
    ASSERT_NE(pHeld, nullptr);
    const sparse::Assembler<double>& kkt = pHeld->filled();
    sparse::ISolver<double>* pGeneral =
        sparse::createSolver<double>(kkt.cols(), kkt.nonZeros(), sparse::Symmetry::General, sparse::SolverType::LU,
                                     sparse::Pivoting::Threshold, sparse::Ordering::AMD);
    for (td::INT4 c = 0; c < kkt.cols(); ++c)
        for (td::INT4 k = kkt.colStart()[c]; k < kkt.colStart()[c + 1]; ++k)
            pGeneral->put(kkt.rowIndex()[k], c, kkt.values() + k);
    ASSERT_TRUE(pGeneral->factorise());
    EXPECT_LT(s.pSolver->getFactorStats().factorEntries, 0.85 * pGeneral->getStats().factorEntries);
    pGeneral->release();
}

// The estimation folder beside the project's (where the benchmark reads it), or where
// EQNKIT_STATEESTIMATION_DATA says; empty when the file is not there.
std::string shipped(const std::string& file)
{
    const char* pDir = std::getenv("EQNKIT_STATEESTIMATION_DATA");
    std::string dir = pDir ? pDir : std::string(__FILE__);
    if (!pDir)
        dir = dir.substr(0, dir.find_last_of('/') + 1) + "../../../shared/data/stateestimation";
    std::ifstream in(dir + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real network (2,869 buses, 1,736 constraints, measurements with noise) from the flat
// start: the independent Gauss-Newton estimate to 1e-9, in its count of iterations within one.
TEST(StateEstimation, TheRealNetworkAgreesWithItsIndependentEstimate)
{
    const std::string text = shipped("case2869pegase_se.model");
    const std::string json = shipped("case2869pegase_se_estimate.json");
    if (text.empty() || json.empty())
        GTEST_SKIP() << "case2869pegase_se not found";
    const std::map<std::string, double> estimate = bench::estimateByName(json);
    WLS<double> s;
    ASSERT_TRUE(s.build(text)) << s.keys();
    ASSERT_EQ(s.pSolver->solve(), Solution::OK) << s.keys();
    ASSERT_EQ(estimate.size(), s.pSolver->getNumberOfVariables());
    double difference = 0;
    for (const auto& [name, value] : estimate)
        difference = std::fmax(difference, std::fabs(s.value(name.c_str()) - value));
    EXPECT_LE(difference, 1e-9);
    const std::size_t at = json.find("\"iterations\"");
    ASSERT_NE(at, std::string::npos);
    const double iterations = std::strtod(json.c_str() + json.find(':', at) + 1, nullptr);
    EXPECT_NEAR(s.value("nIt"), iterations, 1.0);
}
} // namespace
