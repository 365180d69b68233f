// Row 2: what the gateway and the host arrays cost, from the runs of row 1
// interleaved with the adapter alone and the library alone.
#include "rows.h"

#include <string>

namespace bench {

// Adds one report line, one group of chart times and one chart ratio for each tolerance pair.
void rowGatewayCost(Bench& b) {
  const std::vector<double> times = grid(0, b.c.span12, b.c.dt);
  const std::string inputs = "wren fixture; " + gridText(b.c.dt, b.c.span12, times.size()) + "); ";
  for (const auto& tol : b.c.tolerances12) {
    const double reltol = tol.first, abstol = tol.second;
    const FixedTimesRuns& r = b.fixedTimes(reltol, abstol);
    Line l;
    l.row = "2";
    l.measure = "gateway cost: module / direct library";
    l.inputs = inputs + tolText(reltol, abstol);
    l.reps = std::to_string(b.c.reps12) + " each, interleaved";
    l.median = "module " + fmtTime(median(r.tModule)) + ", library " + fmtTime(median(r.tLibrary)) +
               ", adapter " + fmtTime(median(r.tAdapter));
    // If the module takes 1.02 s and the library 1.00 s in each repetition, the ratio is 1.020 and
    // the goal is met; exactly 1.03 would still meet it.
    const double ratio = pairedRatio(r.tModule, r.tLibrary);
    l.ratio = fmt("%.3f", ratio) + (ratio <= 1.03 ? " (goal ≤ 1.03: met)" : " (goal ≤ 1.03: NOT met)");
    // Within one repetition the two parts multiply to module/library, as in 1.01 × 1.02 = 1.0302,
    // but their medians need not.
    l.note = "split: adapter/library " + fmt("%.3f", pairedRatio(r.tAdapter, r.tLibrary)) +
             ", module/adapter " + fmt("%.3f", pairedRatio(r.tModule, r.tAdapter)) +
             " (gateway and host arrays); ratios are medians of per-repetition ratios; adapter and library "
             "trajectories bit-identical: " +
             (r.adapterSame && r.librarySame ? "yes" : "NO");
    b.lines.push_back(l);
    // Dividing by the span gives run time per simulated second: 0.6 s for a span of 3 s is charted
    // as 0.2.
    b.chartTimes.push_back({num(reltol) + " / " + num(abstol), median(r.tModule) / b.c.span12,
                            median(r.tAdapter) / b.c.span12, median(r.tLibrary) / b.c.span12});
    b.chartRatios.push_back({"gateway at " + num(reltol), ratio});
  }
}

}  // namespace bench
