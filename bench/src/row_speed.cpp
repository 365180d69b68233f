// Row 1: cellsim_wren's wall time per model second in the stand-in host,
// with the steps and evaluations behind it.
#include "rows.h"

#include <string>

namespace bench {

// Timings and counts both come from b.fixedTimes, one result per tolerance pair. The steps and
// evaluations were counted in a direct driver run, not in the timed module runs, and carry over
// only because the two outputs are compared bit by bit.
void rowSpeed(Bench& b) {
  const std::vector<double> times = grid(0, b.c.span12, b.c.dt);
  const std::string inputs = "wren fixture; " + gridText(b.c.dt, b.c.span12, times.size()) + "); ";
  for (const auto& tol : b.c.tolerances12) {
    const FixedTimesRuns& r = b.fixedTimes(tol.first, tol.second);
    const DirectRun& stats = r.counted;
    Line l;
    l.row = "1";
    l.measure = "cellsim_wren, wall time per model second (stand-in host)";
    l.inputs = inputs + tolText(tol.first, tol.second);
    l.reps = std::to_string(b.c.reps12);
    // Dividing by the span makes runs of different length comparable: 50 ms for 10 model seconds
    // is 5 ms per model second.
    l.median =
        fmtTime(median(r.tModule) / b.c.span12) + " per model s (" + fmtTime(median(r.tModule)) + " per run)";
    l.note = "steps " + std::to_string(stats.steps) + ", RHS evaluations " + std::to_string(stats.rhsCalls) +
             " (" + std::to_string(stats.rhsJacobian) +
             " of them for the DQ Jacobian), Jacobian evaluations " + std::to_string(stats.jacobians) +
             "; counted in the direct driver (counting wrapper, CVodeGetNum*) " +
             "at identical settings; module output bit-identical to it: " + (r.moduleSame ? "yes" : "NO") +
             ", so the counts are the module's";
    b.lines.push_back(l);
  }
}

}  // namespace bench
