// The weighted-least-squares solver on state estimations of power networks: the real
// network's estimation read from its files (its estimate checked against the independent one
// shipped beside it) and estimations of the generated network shaped like real transmission
// networks. Per network: the build, the solve from the flat start with its iterations, a
// repeat solve after values set from outside (bit for bit the first?), one iteration's time,
// the KKT system's size and its factor's, and KLU's own refactor+solve of the same matrix,
// with the settings of the solver and with KLU's defaults beside them.
// Usage: wlsSolverBenchmarks [network names or bus counts...] (default case2869pegase_se
// 10000). A name is read from the folder of real estimations (EQNKIT_STATEESTIMATION_DATA,
// else the one named at build time) and skipped with a note where its files are not there.
// wlsSolverBenchmarks --text N prints the generated estimation of N buses as a model text
// (for a host that solves it otherwise).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <klu.h>

#include <sc/Naming.h>
#include <sc/SCLib.h>
#include <sc/SolverFactories.h>
#include <sc/TokenizedModel.h>

#include "BenchSupport.h"
#include "KluSolver.h"
#include "SaddleOrdering.h"
#include "WLSSolver.h"
#include "models/StateEstimation.h"
#include "models/TransmissionGrid.h"

namespace
{
using bench::Best;
using bench::Clock;
using bench::keepKey;
using bench::msSince;
constexpr int cReps = 10;
// The estimate of a real network against its independent one.
constexpr double cAgreement = 1e-9;

std::string dataDirectory()
{
#ifdef EQNKIT_STATEESTIMATION_DATA_DIR
    return bench::dataDirectory("EQNKIT_STATEESTIMATION_DATA", EQNKIT_STATEESTIMATION_DATA_DIR);
#else
    return bench::dataDirectory("EQNKIT_STATEESTIMATION_DATA", ".");
#endif
}

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

// KLU's own refactor+solve of a matrix with given settings: the factor's entries, the time
// and the relative residual |b - Ax| / (|A| |x| + |b|) of the solution (largest absolute
// values).
struct KluFigures
{
    double ms = 0;
    long factorEntries = 0;
    double residual = 0;
};

KluFigures timeKlu(const sparse::Assembler<double>& a, const std::vector<double>& b, int ordering, double tol)
{
    // KLU's code of an order given: the solver's order of a saddle point.
    constexpr int cGiven = 2;
    const int n = a.cols();
    std::vector<int> ap(a.colStart(), a.colStart() + n + 1), ai(a.rowIndex(), a.rowIndex() + a.nonZeros());
    std::vector<double> ax(a.values(), a.values() + a.nonZeros()), x(b);
    klu_common common;
    klu_defaults(&common);
    common.ordering = ordering;
    common.tol = tol;
    std::vector<int> order = ordering == cGiven ? sparse::saddleOrder(n, ap.data(), ai.data()) : std::vector<int>();
    klu_symbolic* pSymbolic = ordering == cGiven
                                  ? klu_analyze_given(n, ap.data(), ai.data(), order.data(), order.data(), &common)
                                  : klu_analyze(n, ap.data(), ai.data(), &common);
    klu_numeric* pNumeric = pSymbolic ? klu_factor(ap.data(), ai.data(), ax.data(), pSymbolic, &common) : nullptr;
    KluFigures figures;
    if (!pNumeric)
    {
        figures.ms = std::numeric_limits<double>::quiet_NaN();
        klu_free_symbolic(&pSymbolic, &common);
        return figures;
    }
    figures.factorEntries = pNumeric->lnz + pNumeric->unz + pNumeric->nzoff;
    Best best;
    for (int r = 0; r < cReps; ++r)
    {
        best.time([&] {
            klu_refactor(ap.data(), ai.data(), ax.data(), pSymbolic, pNumeric, &common);
            std::copy(b.begin(), b.end(), x.begin());
            klu_solve(pSymbolic, pNumeric, n, 1, x.data(), &common);
        });
    }
    figures.ms = best.ms;
    std::vector<double> r(b);
    double normA = 0, normX = 0, normB = 0;
    for (int c = 0; c < n; ++c)
    {
        for (int s = ap[c]; s < ap[c + 1]; ++s)
        {
            r[ai[s]] -= ax[s] * x[c];
            normA = std::fmax(normA, std::fabs(ax[s]));
        }
        normX = std::fmax(normX, std::fabs(x[c]));
        normB = std::fmax(normB, std::fabs(b[c]));
    }
    double normR = 0;
    for (double v : r)
        normR = std::fmax(normR, std::fabs(v));
    figures.residual = normR / (normA * normX + normB);
    klu_free_numeric(&pNumeric, &common);
    klu_free_symbolic(&pSymbolic, &common);
    return figures;
}

// One estimation: false when it does not load, build or solve, or a real network's estimate
// differs from the independent one.
bool run(const std::string& name, const std::string& text, const std::map<std::string, double>& reference)
{
    auto t0 = Clock::now();
    cnt::SafeFullVector<td::Variant> header;
    sc::Naming naming;
    auto* pModel = new sc::TokenizedModel(nullptr, header, keepKey, naming, 0);
    if (!pModel->loadFromString(td::String(text.c_str())))
    {
        std::fprintf(stderr, "%s: the model does not load\n", name.c_str());
        return false;
    }
    auto* pSolver = static_cast<sl::WLSSolver<double>*>(sc::createDblWLSSolver(nullptr, 100));
    const bool built = pSolver->init(&naming, *pModel, true);
    delete pModel;
    const double buildMs = msSince(t0);
    if (!built)
    {
        std::fprintf(stderr, "%s: the model does not build\n", name.c_str());
        pSolver->release();
        return false;
    }
    const td::UINT4 n = pSolver->getNumberOfVariables();
    const std::vector<double> start(pSolver->getVariableValuesPtr(), pSolver->getVariableValuesPtr() + n);

    t0 = Clock::now();
    const sc::Solution status = pSolver->solve();
    const double solveMs = msSince(t0);
    const td::UINT4 iterations = std::max<td::UINT4>(pSolver->getNumberOfIterations(), 1);
    const std::vector<double> first(pSolver->getVariableValuesPtr(), pSolver->getVariableValuesPtr() + n);
    const sparse::FactorStats stats = pSolver->getFactorStats();

    double difference = 0;
    for (td::UINT4 i = 0; i < n && !reference.empty(); ++i)
    {
        const auto it = reference.find(pSolver->getVariableName(static_cast<td::INT4>(i)));
        difference = std::fmax(difference, it == reference.end() ? std::numeric_limits<double>::infinity()
                                                                 : std::fabs(first[i] - it->second));
    }

    // Repeat solves from the flat start, set from outside.
    Best repeat;
    bool same = true;
    for (int r = 0; r < cReps / 2; ++r)
    {
        for (td::UINT4 i = 0; i < n; ++i)
            pSolver->setVariableValue(i, start[i]);
        repeat.time([&] { same = pSolver->solve() == status && same; });
        same = same && std::memcmp(first.data(), pSolver->getVariableValuesPtr(), n * sizeof(double)) == 0;
    }
    const double iterationMs = repeat.ms / iterations;

    // KLU alone on the system of the last iteration.
    const auto* pKlu = dynamic_cast<const sparse::KluSolver<double>*>(pSolver->getSystem().held());
    if (!pKlu)
    {
        std::fprintf(stderr, "%s: no sparse solver held after the solve\n", name.c_str());
        pSolver->release();
        return false;
    }
    const sparse::Assembler<double>& kkt = pKlu->filled();
    const sl::LinearSystem<double>& system = pSolver->getSystem();
    const KluFigures own = timeKlu(kkt, pKlu->filledRHS(), pKlu->kluOrdering(),
                                   system.pivotingRule() == sparse::Pivoting::Partial ? 1.0 : 0.001);
    const KluFigures defaults = timeKlu(kkt, pKlu->filledRHS(), 0, 0.001);

    std::printf("\n== %s: %u unknowns, %u measurements, %u constraints; KKT system %d unknowns, %d entries\n",
                name.c_str(), n, pSolver->getNumberOfMeasurements(), pSolver->getNumberOfConstraints(), kkt.cols(),
                kkt.nonZeros());
    std::printf("build %.0f ms; solve from the flat start: status %d, %u iterations, %.1f ms%s", buildMs,
                static_cast<int>(status), iterations, solveMs, reference.empty() ? "\n" : "");
    if (!reference.empty())
        std::printf(", estimate within %.1e of the independent one\n", difference);
    std::printf("repeat solve (best of %d): %.1f ms, %.2f ms an iteration; %s the first\n", cReps / 2, repeat.ms,
                iterationMs, same ? "bit for bit" : "differs from");
    std::printf("factor: %u entries; analyses %u, factorisations %u, refactorisations %u\n", stats.factorEntries,
                stats.analyses, stats.factorisations, stats.refactorisations);
    std::printf("KLU refactor+solve of the same matrix (best of %d): as the solver orders and pivots %.2f ms, %ld "
                "factor entries, relative residual %.1e; KLU's defaults %.2f ms, %ld entries, residual %.1e\n",
                cReps, own.ms, own.factorEntries, own.residual, defaults.ms, defaults.factorEntries, defaults.residual);
    std::printf("ratios: iteration / KLU refactor+solve %.2f\n", iterationMs / own.ms);
    std::printf("summary: network=%s iterations=%u iteration_ms=%.3f klu_ms=%.3f iteration_klu=%.3f "
                "factor_entries=%u klu_default_ms=%.3f klu_default_entries=%ld difference=%.3e same=%d\n",
                name.c_str(), iterations, iterationMs, own.ms, iterationMs / own.ms, stats.factorEntries, defaults.ms,
                defaults.factorEntries, difference, same ? 1 : 0);
    pSolver->release();
    const bool agrees = reference.empty() || difference <= cAgreement;
    if (!agrees)
        std::fprintf(stderr, "%s: FAILED: the estimate differs from the independent one by %.1e\n", name.c_str(),
                     difference);
    return status == sc::Solution::OK && agrees;
}

bool isSize(const std::string& word)
{
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos && std::atoi(word.c_str()) >= 16;
}

int runNetwork(const std::string& network)
{
    if (isSize(network))
    {
        const bench::TransmissionGrid grid = bench::TransmissionGrid::generate(std::atoi(network.c_str()));
        bench::StateEstimationCounts counts;
        const std::string text = bench::stateEstimationText(grid, bench::StateEstimationPlan(), counts);
        return run("irregular-" + network, text, {}) ? 0 : 1;
    }
    const std::string base = dataDirectory() + "/" + network;
    std::string text, estimate;
    if (!readFile(base + ".model", text))
    {
        std::printf("\n%s: data not found at %s, skipped\n", network.c_str(), dataDirectory().c_str());
        return 0;
    }
    const std::map<std::string, double> reference =
        readFile(base + "_estimate.json", estimate) ? bench::estimateByName(estimate) : std::map<std::string, double>();
    return run(network, text, reference) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    sc::reserveNamings(1);
    sc::setDefaultDataForAllNamings();
    sc::setDefaultDataForNaming(0);
    if (argc == 3 && std::string(argv[1]) == "--text" && isSize(argv[2]))
    {
        bench::StateEstimationCounts counts;
        std::fputs(bench::stateEstimationText(bench::TransmissionGrid::generate(std::atoi(argv[2])),
                                              bench::StateEstimationPlan(), counts)
                       .c_str(),
                   stdout);
        return 0;
    }
    std::vector<std::string> networks(argv + 1, argv + argc);
    if (networks.empty())
        networks = {"case2869pegase_se", "10000"};
    int failed = 0;
    for (const std::string& network : networks)
        failed |= runNetwork(network);
    return failed;
}
