// Row 7: the modules linked against our build of the integrator library
// (--modules) against the same modules linked against Debian's
// libsundials (--debian-modules): every module's fixture runs compared bit
// for bit, and cellsim_wren's plain and sensitivity runs timed, the two
// builds alternating. Without the Debian-linked modules the row is skipped.
#include "rows.h"
#include "variants/finch.h"
#include "variants/heron.h"
#include "variants/lark.h"
#include "variants/robin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <string>

namespace bench {

namespace {

struct Model {
  std::string name;
  size_t numStates, numParams;
};

// wren must stay first: rowLibraryBuild keeps this order and takes the front pair as the one to
// time. The names also form the module file names and select the fixtures.
const Model models[] = {{"wren", wren::numStates, wren::numParams},
                        {"lark", lark::numStates, lark::numParams},
                        {"finch", finch::numStates, finch::numParams},
                        {"heron", heron::numStates, heron::numParams},
                        {"robin", robin::numStates, robin::numParams}};

// One model's module from each build, with its fixture.
struct Pair {
  std::string name;
  Fixture fixture;
  // Held by pointer because a LoadedModule can be neither copied nor moved, while a Pair has to
  // move into a vector.
  std::unique_ptr<LoadedModule> ours, debian;
};

// A run's outputs, or what it failed with.
struct Outcome {
  ModuleRun run;
  std::string error;
};

// Turns a throw into text, so that one failing module does not end the row. After a failure, run
// keeps its defaults: empty vectors and 0 seconds.
Outcome tryCall(const LoadedModule& module, const ModuleArguments& args) {
  Outcome o;
  try {
    o.run = callModule(module, args);
  } catch (const std::exception& e) {
    o.error = failureText(e);
  }
  return o;
}

// Two runs that fail with the same message count as equal, so a caller that needs completed runs
// must check the errors as well. A failure against a completed run differs, because its message is
// compared with an empty one.
bool sameOutputs(const Outcome& a, const Outcome& b) {
  if (!a.error.empty() || !b.error.empty()) return a.error == b.error;
  return sameBits(a.run.times, b.run.times) && sameBits(a.run.states, b.run.states) &&
         sameBits(a.run.sensitivities, b.run.sensitivities);
}

// Per-module verdicts: "cellsim_wren yes, cellsim_lark NO, ..."; `all` is false on any NO.
struct Verdicts {
  std::string text;
  bool all = true;
  // Adding a with true and then b with false gives "a yes, b NO"; from then on all stays false,
  // whatever is added later.
  void add(const std::string& name, bool same, const std::string& failedWith = "") {
    text += (text.empty() ? "" : ", ") + name + " " + (same ? "yes" : "NO");
    if (!failedWith.empty()) text += " (both failed: " + failedWith + ")";
    all = all && same;
  }
};

// Alternating runs of the two builds; the first of each pair alternates too.
struct Timed {
  std::vector<double> ours, debian;
  Outcome lastOurs, lastDebian;
};

// Each repetition adds one time to both vectors, so equal indexes form a pair. Repetition 0 runs
// ours then Debian's, repetition 1 Debian's then ours, so that neither build keeps the advantage
// of one position. A failed run adds 0 seconds, so the times mean something only when the runs
// completed.
Timed timeInterleaved(const Pair& module, const ModuleArguments& args, int reps, bool warmUp) {
  Timed t;
  if (warmUp) {
    tryCall(*module.ours, args);
    tryCall(*module.debian, args);
  }
  for (int r = 0; r < reps; ++r) {
    for (int k = 0; k < 2; ++k) {
      if ((r + k) % 2 == 0) {
        t.lastOurs = tryCall(*module.ours, args);
        t.ours.push_back(t.lastOurs.run.seconds);
      } else {
        t.lastDebian = tryCall(*module.debian, args);
        t.debian.push_back(t.lastDebian.run.seconds);
      }
    }
  }
  return t;
}

std::string goal(double ratio) {
  return fmt("%.3f", ratio) + (ratio <= 0.5 ? " (goal ≤ 0.5: met)" : " (goal ≤ 0.5: NOT met)");
}

bool isDirectory(const std::string& path) {
  struct stat s;
  return !path.empty() && stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

void rowLibraryBuild(Bench& b) {
  const Config& c = b.c;
  Line l;
  l.row = "7";
  l.measure = "library build: modules on our CVODES build / on Debian's libsundials";
  // Without the folder the row still gets a line that says why it was skipped, and no failure is
  // recorded.
  if (!isDirectory(b.o.debianModules)) {
    l.note = "Debian's library build not available: row skipped" +
             (b.o.debianModules.empty() ? std::string(" (no --debian-modules)")
                                        : " (no folder " + b.o.debianModules + ")");
    b.lines.push_back(l);
    return;
  }
  std::vector<Pair> pairs;
  for (const Model& m : models) {
    const std::string file = "/cellsim_" + m.name + ".mexa64";
    // An unreadable Debian-linked module is reported and left out while the others go on. Our own
    // module has no such test: if it cannot be loaded, the exception leaves this function.
    if (access((b.o.debianModules + file).c_str(), R_OK) != 0) {
      b.fail("row 7: no " + b.o.debianModules + file);
      continue;
    }
    Pair p;
    p.name = "cellsim_" + m.name;
    p.fixture = readFixture(b.o.data, m.name, m.numParams, m.numStates);
    p.ours = std::make_unique<LoadedModule>(b.o.modules + file);
    p.debian = std::make_unique<LoadedModule>(b.o.debianModules + file);
    pairs.push_back(std::move(p));
  }
  // Since wren heads the model list, its pair is at the front whenever its file was readable;
  // another name there means that it was left out above.
  if (pairs.empty() || pairs.front().name != "cellsim_wren") {
    l.note = "Debian's library build not available: row skipped (no Debian-linked cellsim_wren in " +
             b.o.debianModules + ")";
    b.lines.push_back(l);
    return;
  }
  // The reference stays valid because pairs does not grow after this point.
  const Pair& wrenPair = pairs.front();
  const std::string where = "ours: " + b.o.modules + ", Debian's: " + b.o.debianModules;

  // Plain runs: every module's fixture compared, cellsim_wren timed.
  const std::vector<double> shortTimes = grid(0, c.span7, c.dt);
  const std::vector<double> longTimes = grid(0, c.span12, c.dt);
  for (const auto& tol : c.tolerances12) {
    const double reltol = tol.first, abstol = tol.second;
    Verdicts same;
    for (const Pair& p : pairs) {
      const ModuleArguments args = fixtureArguments(p.fixture, shortTimes, reltol, abstol);
      const Outcome ours = tryCall(*p.ours, args), debian = tryCall(*p.debian, args);
      // The message is passed on only when both errors agree; for two completed runs it is empty
      // and adds nothing to the text.
      same.add(p.name, sameOutputs(ours, debian), ours.error == debian.error ? ours.error : "");
      // Needed beside the comparison, because the same failure in both builds counts as identical
      // output.
      if (!ours.error.empty() || !debian.error.empty())
        b.fail("row 7: a plain run of " + p.name + " failed (" + ours.error + debian.error + ")");
    }
    // The untimed warm-up pair is left out in smoke mode.
    const Timed t =
        timeInterleaved(wrenPair, fixtureArguments(wrenPair.fixture, longTimes, reltol, abstol), c.reps7, !c.smoke);
    // Compares the last outcome of each build. The error test is there because two equal failures
    // would otherwise pass as a match.
    const bool timedSame = sameOutputs(t.lastOurs, t.lastDebian) && t.lastOurs.error.empty();
    if (!same.all || !timedSame)
      b.fail("row 7 at " + tolText(reltol, abstol) + ": outputs differ from the Debian-linked build");
    // Each result line starts as a copy of l, which carries the row number and the measure and has
    // no note at this point.
    Line p = l;
    p.inputs = "plain runs, fixture of each module; " + tolText(reltol, abstol) +
               "; timed: cellsim_wren, " + gridText(c.dt, c.span12, longTimes.size()) +
               ", as row 1); compared: all five, 0:" + fmt("%g", c.dt * 1e3) +
               " ms:" + fmt("%g", c.span7) + " s, and the timed runs";
    p.reps = std::to_string(c.reps7) + " each, alternating";
    p.median = "ours " + fmtTime(median(t.ours)) + ", Debian's " + fmtTime(median(t.debian));
    const double ratio = pairedRatio(t.ours, t.debian);
    p.ratio = goal(ratio);
    p.note = "outputs bit-identical to the Debian-linked build: " + same.text + "; timed cellsim_wren runs " +
             (timedSame ? "yes" : "NO") + "; ratio: median of per-pair ratios; " + where;
    b.lines.push_back(p);
    b.chartRatios.push_back({"ours / Debian's at " + num(reltol), ratio});
  }

  // A short sensitivity run, likewise.
  const std::vector<double> sensTimes = grid(0, c.span7Sens, c.dt7Sens);
  // A fresh verdict for the sensitivity runs; the one in the loop above belonged to a single
  // tolerance pair.
  Verdicts same;
  for (const Pair& p : pairs) {
    ModuleArguments args = fixtureArguments(p.fixture, sensTimes, c.reltol7Sens, c.abstol7Sens);
    args.sensitivities = true;
    const Outcome ours = tryCall(*p.ours, args), debian = tryCall(*p.debian, args);
    same.add(p.name, sameOutputs(ours, debian), ours.error == debian.error ? ours.error : "");
  }
  ModuleArguments args = fixtureArguments(wrenPair.fixture, sensTimes, c.reltol7Sens, c.abstol7Sens);
  args.sensitivities = true;
  // No warm-up here, so the first timed pair includes any first-call cost of this mode.
  const Timed t = timeInterleaved(wrenPair, args, c.reps7Sens, false);
  // A failure shared by both builds is not a difference between them, so it goes into the report
  // line and not through b.fail.
  const bool failed = !t.lastOurs.error.empty() || !t.lastDebian.error.empty();
  if (!same.all) b.fail("row 7, sensitivity run: outputs differ from the Debian-linked build");
  Line s = l;
  s.inputs = "sensitivity runs (all parameters and initial values), fixture of each module; " +
             gridText(c.dt7Sens, c.span7Sens, sensTimes.size()) + "); " + tolText(c.reltol7Sens, c.abstol7Sens) +
             "; timed: cellsim_wren";
  s.reps = std::to_string(c.reps7Sens) + " each, alternating";
  if (failed) {
    auto said = [](const Outcome& o) {
      return o.error.empty() ? std::string("completed") : "failed: " + o.error;
    };
    s.median = "cellsim_wren: ours " + said(t.lastOurs) + "; Debian's " + said(t.lastDebian);
    s.ratio = "failed";
  } else {
    s.median = "ours " + fmtTime(median(t.ours)) + ", Debian's " + fmtTime(median(t.debian));
    // Taken only when the last runs completed, so a failed run's 0 seconds from that pair cannot
    // enter the ratio or the chart.
    const double ratio = pairedRatio(t.ours, t.debian);
    s.ratio = fmt("%.3f", ratio);
    b.chartRatios.push_back({"ours / Debian's, sens", ratio});
  }
  s.note = "states and sensitivities bit-identical to the Debian-linked build: " + same.text + "; " + where;
  b.lines.push_back(s);
}

}  // namespace bench
