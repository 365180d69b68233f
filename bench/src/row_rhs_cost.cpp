// Row 3: one right-hand side against the exp/log/pow/sqrt calls it makes.
#include "rows.h"

#include <string>

namespace bench {

// Nothing is timed directly here: b.rhsCost() supplies the measurements, and rowLimitDistance uses
// the same call for its cross-check.
void rowRhsCost(Bench& b) {
  const RhsCost& cost = b.rhsCost();
  const RhsBenchResult& r = cost.timing;
  Line l;
  l.row = "3";
  l.measure = "one RHS evaluation / its exp, log, pow, sqrt calls alone";
  l.inputs =
      "wren::rhs on the fixture state (N_Vectors, linked from cellsim_model); math only: " + cost.counts +
      " per evaluation (" + std::to_string(cost.calls) +
      " calls), on the arguments the RHS passes "
      "at the fixture state, in 16 rotating copies moved by up to 1.5e-6 relative";
  l.reps = std::to_string(r.rhs.repetitions) + " alternating pairs of Google Benchmark runs of ≥ " +
           fmt("%g", b.c.minTime3) + " s (" + std::to_string(r.rhs.iterations) + " / " +
           std::to_string(r.math.iterations) + " iterations)";
  l.median = "RHS " + fmt("%.0f", r.rhs.medianNs) + " ns, math only " + fmt("%.0f", r.math.medianNs) + " ns";
  // This need not equal the quotient of the two medians printed above. Pairs of 100/50, 120/40 and
  // 110/60 ns have ratios 2, 3 and 1.83, so a median of 2, while the medians 110 and 50 give 2.2.
  l.ratio = fmt("%.2f", r.ratio) + " (median of per-pair ratios)";
  // The remainder is a difference of medians: 900 ns against 600 ns leaves 300 ns.
  l.note =
      "calls counted by an instrumented build of model/ (same sources, -fno-builtin, libm calls wrapped "
      "by the linker); sqrt is inlined in both timed loops as in the modules; the rest of the RHS "
      "(arithmetic, divisions, loads) costs " +
      fmt("%.0f", r.rhs.medianNs - r.math.medianNs) + " ns";
  b.lines.push_back(l);
  b.chartRatios.push_back({"RHS / math", r.ratio});
}

}  // namespace bench
