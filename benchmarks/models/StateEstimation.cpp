/*
 * Turns a power-flow grid into the text of a weighted-least-squares estimation model, and reads
 * estimated values back from an estimate file. stateEstimationText uses one seeded generator both
 * to choose which measurements to take and to draw their Gaussian noise. It gathers parameter,
 * measurement and constraint lines into separate strings, then wraps them with the unknowns at
 * flat start. estimateByName scans the text for name-number pairs.
 */
#include "StateEstimation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace bench
{
namespace
{
// Per-unit sigmas: the first for voltage magnitudes, the second for injections and flows.
constexpr double cSigmaV = 0.004;
constexpr double cSigma = 0.01;

// The model text's groups, written apart and joined at the end.
struct Sections
{
    std::string params, measurements, constraints;
};
} // namespace

std::map<std::string, double> estimateByName(const std::string& json)
{
    std::map<std::string, double> estimate;
    std::size_t at = json.find("\"estimate\"");
    // Without an "estimate" key, or without a brace after it, the result is empty.
    if (at == std::string::npos || (at = json.find('{', at)) == std::string::npos)
        return estimate;
    const std::size_t end = json.find('}', at);
    // Each step takes a quoted name and the number after its colon, then moves to the next comma.
    // With no comma left, at becomes npos and the loop ends. The first '}' ends the scan, so only
    // a flat object is read fully.
    while (at < end)
    {
        const std::size_t open = json.find('"', at);
        if (open == std::string::npos || open > end)
            break;
        const std::size_t close = json.find('"', open + 1);
        const std::size_t colon = json.find(':', close);
        if (close == std::string::npos || colon == std::string::npos)
            break;
        // strtod skips the whitespace after the colon. A name that appears twice keeps its last
        // value.
        estimate[json.substr(open + 1, close - open - 1)] = std::strtod(json.c_str() + colon + 1, nullptr);
        at = json.find(',', colon);
    }
    return estimate;
}

template <typename TEntry> std::string stateEstimationText(const PolarPowerFlow<TEntry>& grid,
                                                           const StateEstimationPlan& plan,
                                                           StateEstimationCounts& counts)
{
    using Grid = PolarPowerFlow<TEntry>;
    const int n = grid.buses();
    // Bus choices, pair choices and noise all draw from this one generator. For a fixed seed,
    // reordering draws or measurements changes every later value.
    std::mt19937 rng(plan.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // n magnitudes plus n-1 angles, since the slack's angle is the parameter th0; for example, 4
    // buses give 7 unknowns.
    counts = StateEstimationCounts{2 * n - 1, 0, 0};
    Sections s;
    auto measure = [&](const std::string& name, double value, double sigma, const std::string& function) {
        // Exact value plus noise times sigma times a standard normal draw, so noise 0 writes the
        // operating point's value. The weight is 1/sigma^2, for example 1/0.01^2 = 10,000.
        s.params += name + " = " + Grid::numberText(value + plan.noise * sigma * gauss(rng)) + "\n";
        s.measurements += name + " = " + function + " [w = " + Grid::numberText(1.0 / (sigma * sigma)) + "]\n";
        ++counts.measurements;
    };
    auto measureFlow = [&](int i, const TEntry& entry, const char* end, int pair) {
        const typename Grid::Injection flow = grid.flowAt(i, entry);
        const std::string suffix = std::string(end) + std::to_string(pair);
        measure("zP" + suffix, flow.p, cSigma, grid.flowText(i, entry, false));
        measure("zQ" + suffix, flow.q, cSigma, grid.flowText(i, entry, true));
    };

    for (int i = 0; i < n; ++i)
    {
        const std::string si = std::to_string(i);
        // Each bus takes at most one branch. Only load buses with nonzero injection draw the coin.
        if (i == 0 || grid.isGenerator(i))
            measure("zV" + si, grid.magnitudeAt(i), cSigmaV, "V" + si);
        else if (grid.isZeroInjection(i))
        {
            s.constraints += "0 = " + grid.balanceText(i, false) + "\n0 = " + grid.balanceText(i, true) + "\n";
            counts.constraints += 2;
        }
        else if (unit(rng) < 0.5)
        {
            const typename Grid::Injection injection = grid.injectionAt(i);
            measure("zP" + si, injection.p, cSigma, grid.balanceText(i, false));
            measure("zQ" + si, injection.q, cSigma, grid.balanceText(i, true));
        }
    }

    // The pairs of a spanning tree from the slack, breadth first.
    std::vector<char> reached(static_cast<std::size_t>(n), 0);
    std::vector<std::pair<int, int>> tree;
    std::vector<int> queue{0};
    reached[0] = 1;
    // The queue grows while head walks it, giving breadth-first order. Pairs are stored lower bus
    // first so that the lookup below matches them.
    for (std::size_t head = 0; head < queue.size(); ++head)
    {
        const int i = queue[head];
        for (const TEntry& entry : grid.neighbours(i))
        {
            if (reached[static_cast<std::size_t>(entry.bus)])
                continue;
            reached[static_cast<std::size_t>(entry.bus)] = 1;
            queue.push_back(entry.bus);
            tree.emplace_back(std::min(i, entry.bus), std::max(i, entry.bus));
        }
    }
    std::sort(tree.begin(), tree.end());

    // Each pair once, from its lower bus: both ends of a third, the from end of a tree pair.
    int pair = 0;
    for (int i = 0; i < n; ++i)
    {
        for (const TEntry& entry : grid.neighbours(i))
        {
            // Skips the pair seen from its higher bus, so each pair is handled once.
            if (entry.bus < i)
                continue;
            // Counts every pair, measured or not, so a flow's name suffix is its pair's index from
            // 1.
            ++pair;
            const bool both = unit(rng) < 1.0 / 3.0;
            // A pair drawn for both ends is measured even when it is not in the tree. Otherwise
            // only tree pairs are measured, and only at their from end.
            if (!both && !std::binary_search(tree.begin(), tree.end(), std::make_pair(i, entry.bus)))
                continue;
            measureFlow(i, entry, "f", pair);
            if (!both)
                continue;
            // The to end is the entry in the other bus's row that points back at i.
            for (const TEntry& back : grid.neighbours(entry.bus))
            {
                if (back.bus == i)
                    measureFlow(entry.bus, back, "t", pair);
            }
        }
    }

    std::string t = "Header:\nmaxIter = " + std::to_string(plan.maxIter) + "\nend\n";
    t += "Model [type = WLS, eps = " + Grid::numberText(plan.eps) + "]:\nVars [out = true]:\n";
    // Angles start at bus 1 because th0 is written as a parameter.
    for (int i = 1; i < n; ++i)
        t += "th" + std::to_string(i) + " = 0\n";
    for (int i = 0; i < n; ++i)
        t += "V" + std::to_string(i) + " = 1\n";
    t += "Params:\nth0 = 0\nnIt = 0\n" + s.params;
    t += "WLSEs:\n" + s.measurements;
    if (!s.constraints.empty())
        t += "ECs:\n" + s.constraints;
    t += "PostProc:\nnIt = totIter#\nend\n";
    return t;
}

template std::string stateEstimationText(const PolarPowerFlow<AdmittanceEntry>&, const StateEstimationPlan&,
                                         StateEstimationCounts&);
template std::string stateEstimationText(const PolarPowerFlow<ShiftedAdmittanceEntry>&, const StateEstimationPlan&,
                                         StateEstimationCounts&);
} // namespace bench
