// Row 4: a sensitivity run against the plain run and against 1 + numSens
// plain runs (forward differences), at each of its tolerances. A case
// whose runs fail is shown as failed, and the other cases still run.
#include "rows.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace bench {

namespace {

// Timing comes first, through the module; counting follows in the direct driver and is done only
// if the sensitivity runs succeeded. The two sets of arguments differ in one flag, so the time
// ratio reflects the sensitivities alone.
void sensitivityCase(Bench& b, double reltol, double abstol) {
  const Config& c = b.c;
  const std::vector<double> times = grid(0, c.span4, c.dt4);
  ModuleArguments plain = b.moduleArgs(times, reltol, abstol);
  ModuleArguments sens = plain;
  sens.sensitivities = true;

  Line l;
  l.row = "4";
  l.measure = "sensitivity run (all " + std::to_string(numParams) + " parameters and " +
              std::to_string(numStates) + " initial values) / plain run, / " + std::to_string(1 + numSens) +
              " plain runs";
  l.inputs = "wren fixture; " + gridText(c.dt4, c.span4, times.size()) + ", before the upstroke at 0.2 s); " +
             tolText(reltol, abstol);
  l.reps = "sensitivity " + std::to_string(c.repsSens) + ", plain " + std::to_string(c.repsPlain4) +
           ", finite-difference batch " + std::to_string(c.repsFd);

  std::vector<double> tSens, tPlain, tFd;
  size_t sensRows = 0;
  std::string failed;  // what the first failing run said
  // The three kinds of run are interleaved, so that a slow phase of the machine does not fall on
  // one kind only. Each takes part until its own count is reached: with counts 3, 5 and 1, rounds
  // 0 to 2 include a sensitivity run, rounds 0 to 4 a plain one, and round 0 the batch.
  for (int r = 0; r < std::max({c.repsSens, c.repsPlain4, c.repsFd}); ++r) {
    // After the first failure no more sensitivity runs are tried, but the plain runs and batches
    // go on, since the failed line still reports their times.
    if (r < c.repsSens && failed.empty()) {
      try {
        ModuleRun run = callModule(b.wren, sens);
        tSens.push_back(run.seconds);
        sensRows = run.sensitivities.size() / times.size();
      } catch (const std::exception& e) {
        failed = failureText(e);
      }
    }
    if (r < c.repsPlain4) tPlain.push_back(callModule(b.wren, plain).seconds);
    if (r < c.repsFd) {
      // The base run and one run per sensitivity parameter, moved forward.
      double total = callModule(b.wren, plain).seconds;
      // The index covers the parameters first and then the initial values, so s = numParams moves
      // y0[0]. Only the run times are summed; no differences are formed from the results.
      for (int s = 0; s < numSens; ++s) {
        ModuleArguments moved = plain;
        double& value =
            s < numParams ? moved.p[static_cast<size_t>(s)] : moved.y0[static_cast<size_t>(s - numParams)];
        // The absolute value makes the step go upward for negative values too: 2 becomes 2.000002
        // and -2 becomes -1.999998. A zero has no relative step and is moved by 1e-6 itself.
        value += value != 0 ? 1e-6 * std::fabs(value) : 1e-6;
        total += callModule(b.wren, moved).seconds;
      }
      tFd.push_back(total);
    }
  }
  const std::string fdText = std::to_string(1 + numSens) + " plain runs " + fmtTime(median(tFd));
  if (!failed.empty()) {
    l.median = "sensitivity run FAILED; plain " + fmtTime(median(tPlain)) + ", " + fdText;
    l.ratio = "failed";
    l.note = "the sensitivity run through the module ended with: " + failed;
    b.lines.push_back(l);
    return;
  }
  // One row is expected for each pair of state and sensitivity parameter, at every output time.
  if (sensRows != static_cast<size_t>(numStates) * numSens)
    b.fail("row 4: the sensitivity output has " + std::to_string(sensRows) + " rows");

  // Where the time goes: the same two integrations in the direct driver,
  // counted, and checked against the module's outputs.
  DirectSettings counted{Driver::library, reltol, abstol, true, false};
  const DirectRun plainStats = runDirect(wren::rhs, numStates, times, b.fixture.y0, b.fixture.p, counted);
  counted.sensitivities = true;
  DirectRun sensStats;
  bool same = false;
  // An exception from either run leaves `same` false, so it is reported below as a difference,
  // with its message added.
  try {
    sensStats = runDirect(wren::rhs, numStates, times, b.fixture.y0, b.fixture.p, counted);
    const ModuleRun sensRun = callModule(b.wren, sens);
    same = sameBits(sensRun.states, sensStats.states) &&
           sameBits(sensRun.sensitivities, sensStats.sensitivities);
  } catch (const std::exception& e) {
    failed = failureText(e);
  }
  if (!same)
    b.fail("row 4 at " + tolText(reltol, abstol) +
           ": module and direct driver differ in the sensitivity run" +
           (failed.empty() ? "" : " (the direct driver failed: " + failed + ")"));
  l.median = "sensitivity " + fmtTime(median(tSens)) + ", plain " + fmtTime(median(tPlain)) + ", " + fdText;
  // Below 1, toFd means that the sensitivity run beats the batch. With 6 s against 0.1 s plain and
  // 9 s for the batch, the line reads 60 × plain and 0.67 × finite differences.
  const double toPlain = ratioOfMedians(tSens, tPlain), toFd = ratioOfMedians(tSens, tFd);
  l.ratio = fmt("%.0f", toPlain) + " × plain; " + fmt("%.2f", toFd) + " × finite differences";
  l.note =
      "finite differences: the base run and one run per sensitivity parameter moved by 1e-6 relative, "
      "same span and tolerances, all through the module. Counts (direct driver, identical settings; "
      "module outputs bit-identical to it: " +
      std::string(same ? "yes" : "NO") + "): sensitivity run " + std::to_string(sensStats.steps) +
      " steps, " + std::to_string(sensStats.rhsCalls) + " RHS evaluations (" +
      std::to_string(sensStats.rhsForSensitivities) +
      " for the DQ sensitivity "
      "right-hand sides); plain run " +
      std::to_string(plainStats.steps) + " steps, " + std::to_string(plainStats.rhsCalls) +
      " RHS evaluations";
  b.lines.push_back(l);
  b.chartRatios.push_back({"sens / FD runs at " + num(reltol), toFd});
}

}  // namespace

// A case whose sensitivity run fails in the module returns normally, so the next tolerance still
// gets its turn.
void rowSensitivities(Bench& b) {
  for (const auto& tol : b.c.tolerances4) sensitivityCase(b, tol.first, tol.second);
}

}  // namespace bench
