// Row 8: distance from the limit. A plain run's wall time against the time
// that its right-hand-side evaluations alone take: the count from the
// direct driver's counting wrapper (every call, those for the
// difference-quotient Jacobian included) times the cost of one evaluation
// from row 3. What is left over is the integrator's own work.
#include "rows.h"

#include <string>

namespace bench {

void rowLimitDistance(Bench& b) {
  const std::vector<double> times = grid(0, b.c.span12, b.c.dt);
  const RhsCost& cost = b.rhsCost();
  const double rhsSeconds = cost.timing.rhs.medianNs * 1e-9;
  for (const auto& tol : b.c.tolerances12) {
    const double reltol = tol.first, abstol = tol.second;
    const FixedTimesRuns& r = b.fixedTimes(reltol, abstol);
    const double run = median(r.tModule);
    const double evaluations = static_cast<double>(r.counted.rhsCalls) * rhsSeconds;
    const double distance = run / evaluations;
    Line l;
    l.row = "8";
    l.measure = "distance from the limit: plain run / its RHS evaluations alone";
    l.inputs = "the runs of row 1: wren fixture; fixed times 0:" + fmt("%g", b.c.dt * 1e3) +
               " ms:" + fmt("%g", b.c.span12) + " s (" + std::to_string(times.size()) + " points); " +
               tolText(reltol, abstol);
    l.reps = std::to_string(b.c.reps12) + " runs (row 1), " + std::to_string(cost.timing.rhs.repetitions) +
             " RHS timings (row 3)";
    l.median = "run " + fmtTime(run) + "; " + std::to_string(r.counted.rhsCalls) + " RHS evaluations × " +
               fmt("%.0f", cost.timing.rhs.medianNs) + " ns = " + fmtTime(evaluations);
    l.ratio = fmt("%.2f", distance);
    if (reltol == 1e-6) l.ratio += distance <= 2.5 ? " (goal ≤ 2.5: met)" : " (goal ≤ 2.5: NOT met)";
    l.note =
        "the rest, " + fmtTime(run - evaluations) + " (" + fmt("%.0f", 100 * (run - evaluations) / run) +
        " % of the run), is the integrator's own work and the module's; evaluations counted by the "
        "direct driver's wrapper (" +
        std::to_string(r.counted.rhsJacobian) +
        " of them for the DQ Jacobian), module output bit-identical to it: " + (r.moduleSame ? "yes" : "NO") +
        "; one evaluation timed in a hot loop on the fixture state (row 3)";
    b.lines.push_back(l);
    b.chartRatios.push_back({"run / RHS at " + num(reltol), distance});
  }
}

}  // namespace bench
