// Row 8: distance from the limit. A plain run's wall time against the time
// that its right-hand-side evaluations alone take: as many evaluations as
// the direct driver's counting wrapper counts (every call, those for the
// difference-quotient Jacobian included), on the fixture state as row 3
// times one. The two are timed in alternation, so that a slow phase of the
// shared machine falls on both; row 3's cost of one evaluation gives the
// same figure from separate measurements. What is over 1 is the
// integrator's own work.
#include "gateway/user_data.h"
#include "rows.h"

#include <nvector/nvector_serial.h>

#include <stdexcept>
#include <string>

namespace bench {

namespace {

// `count` evaluations of wren::rhs on the fixture state.
class Evaluations {
 public:
  explicit Evaluations(const Fixture& f) : y0_(f.y0), p_(f.p) {
    if (SUNContext_Create(nullptr, &context_) != 0) throw std::runtime_error("SUNContext_Create failed");
    y_ = N_VMake_Serial(numStates, y0_.data(), context_);
    ydot_ = N_VNew_Serial(numStates, context_);
  }
  ~Evaluations() {
    N_VDestroy(ydot_);
    N_VDestroy(y_);
    SUNContext_Free(&context_);
  }
  Evaluations(const Evaluations&) = delete;
  Evaluations& operator=(const Evaluations&) = delete;

  double seconds(long count) {
    UserData data{&u_, p_.data()};
    return timeIt([&] {
      for (long i = 0; i < count; ++i) wren::rhs(0.0, y_, ydot_, &data);
    });
  }

 private:
  std::vector<double> y0_, p_;
  double u_ = 0;
  SUNContext context_ = nullptr;
  N_Vector y_ = nullptr, ydot_ = nullptr;
};

}  // namespace

void rowLimitDistance(Bench& b) {
  const std::vector<double> times = grid(0, b.c.span12, b.c.dt);
  const RhsCost& cost = b.rhsCost();
  Evaluations evaluations(b.fixture);
  for (const auto& tol : b.c.tolerances12) {
    const double reltol = tol.first, abstol = tol.second;
    const DirectRun counted = runDirect(wren::rhs, numStates, times, b.fixture.y0, b.fixture.p,
                                        {Driver::library, reltol, abstol, true, false});
    const ModuleArguments args = b.moduleArgs(times, reltol, abstol);
    if (!b.c.smoke) {  // warm-up
      callModule(b.wren, args);
      evaluations.seconds(counted.rhsCalls);
    }
    std::vector<double> tRun, tRhs;
    ModuleRun run;
    for (int r = 0; r < b.c.reps12; ++r) {
      for (int k = 0; k < 2; ++k) {
        if ((r + k) % 2 == 0) {
          run = callModule(b.wren, args);
          tRun.push_back(run.seconds);
        } else {
          tRhs.push_back(evaluations.seconds(counted.rhsCalls));
        }
      }
    }
    const bool same = sameBits(run.states, counted.states);
    if (!same) b.fail("row 8 at " + tolText(reltol, abstol) + ": module and direct driver differ");
    const double distance = pairedRatio(tRun, tRhs);
    const double fromRow3 =
        median(tRun) / (static_cast<double>(counted.rhsCalls) * cost.timing.rhs.medianNs * 1e-9);
    Line l;
    l.row = "8";
    l.measure = "distance from the limit: plain run / its RHS evaluations alone";
    l.inputs = "the run of row 1: wren fixture; " + gridText(b.c.dt, b.c.span12, times.size()) + "); " +
               tolText(reltol, abstol) + "; and as many RHS evaluations as it makes, on the fixture state";
    l.reps = std::to_string(b.c.reps12) + " each, alternating";
    l.median = "run " + fmtTime(median(tRun)) + "; its " + std::to_string(counted.rhsCalls) +
               " RHS evaluations alone " + fmtTime(median(tRhs)) + " (" +
               fmt("%.0f", median(tRhs) / static_cast<double>(counted.rhsCalls) * 1e9) + " ns each)";
    l.ratio = fmt("%.2f", distance);
    if (reltol == b.c.tolerances12.front().first)
      l.ratio += distance <= 2.5 ? " (goal ≤ 2.5: met)" : " (goal ≤ 2.5: NOT met)";
    l.note = "the rest, " + fmt("%.0f", 100 * (1 - 1 / distance)) +
             " % of the run, is the integrator's own work and the module's; with row 3's cost of one "
             "evaluation (" +
             fmt("%.0f", cost.timing.rhs.medianNs) + " ns) instead: " + fmt("%.2f", fromRow3) +
             "; evaluations counted by the direct driver's wrapper (" + std::to_string(counted.rhsJacobian) +
             " of them for the DQ Jacobian), module output bit-identical to it: " + (same ? "yes" : "NO") +
             "; ratio: median of per-pair ratios";
    b.lines.push_back(l);
    b.chartRatios.push_back({"run / RHS at " + num(reltol), distance});
  }
}

}  // namespace bench
