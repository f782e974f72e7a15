// A state estimation of a generated power-flow network, as a control centre's estimator
// makes one: measurements taken from the operating point with noise, as a WLS model text.
#pragma once

#include <map>
#include <string>

#include "PolarPowerFlow.h"

namespace bench
{
// The measurement set of the real network's estimation beside the benchmarks (per unit):
// - voltage magnitudes at the generators and the slack (sigma 0.004, weight 62,500);
// - active and reactive injections at about half the load buses, and active and reactive
//   flows at both ends of about a third of the bus pairs, at the from end of the pairs of
//   a spanning tree from the slack besides, so that every bus is observable (sigma 0.01,
//   weight 10,000);
// - zero active and reactive injection as equality constraints at every bus that neither
//   loads nor generates.
// Unknowns: th<k> of every bus but the slack (angle 0), V<k> of every bus; flat start;
// measured values as parameters z...; PostProc copies totIter# into nIt. A flow is that of
// PolarPowerFlow::flowAt, which leaves line charging out: the measurement functions have the
// shape of real ones, and the values are those functions at the operating point.
struct StateEstimationPlan
{
    unsigned seed = 20261213;
    // Noise on the measured values, in multiples of their sigma (0: the exact values).
    double noise = 1.0;
    double eps = 1e-10;
    int maxIter = 100;
};

// The counts of the text written.
struct StateEstimationCounts
{
    int unknowns = 0;
    int measurements = 0;
    int constraints = 0;
};

// The "estimate" object of an estimate file beside a real network's estimation (name to
// value); empty where the text holds none. Only the flat object of numbers is read.
std::map<std::string, double> estimateByName(const std::string& json);

template <typename TEntry> std::string stateEstimationText(const PolarPowerFlow<TEntry>& grid,
                                                           const StateEstimationPlan& plan,
                                                           StateEstimationCounts& counts);

extern template std::string stateEstimationText(const PolarPowerFlow<AdmittanceEntry>&, const StateEstimationPlan&,
                                                StateEstimationCounts&);
extern template std::string stateEstimationText(const PolarPowerFlow<ShiftedAdmittanceEntry>&,
                                                const StateEstimationPlan&, StateEstimationCounts&);
} // namespace bench
