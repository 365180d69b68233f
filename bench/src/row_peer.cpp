// Row 6: the peer at equal accuracy. cellsim_wren, and GNU Octave's ode15s
// and lsode on the benchmark's transcription of the model
// (bench/octave/wren_rhs.m), each over a ladder of tolerances on one beat;
// every run's error against one reference trajectory, and the speed ratio
// where the module's error equals a peer's. Writes peer_accuracy.dat for
// the plot (bench/peer.gp).
#include "child.h"
#include "gateway/user_data.h"
#include "rows.h"

#include <nvector/nvector_serial.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// Stands for a value that was not obtained. Comparisons with it are false, which the code below
// relies on: timeAtError skips such points, and the e == e tests print n/a.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One run of a ladder.
struct Point {
  double reltol = nan, abstol = nan;
  double seconds = nan;  // median of its repetitions
  double error = nan;
  int repeats = 0;
  std::string failed;  // what a failed run said
};

// The largest deviation of any state at any output time from the
// reference, each state's relative to the range of its reference
// trajectory (states column by column, as the module returns them).
class ErrorMeasure {
 public:
  // Only a reference to the vector is kept, so the caller's trajectory has to outlive this object.
  // At least one full column is needed, because the scan for lo and hi starts from the first
  // numStates values.
  explicit ErrorMeasure(const std::vector<double>& reference) : reference_(reference), range_(numStates) {
    const size_t columns = reference.size() / numStates;
    for (size_t i = 0; i < numStates; ++i) {
      double lo = reference[i], hi = reference[i];
      for (size_t k = 0; k < columns; ++k) {
        lo = std::min(lo, reference[k * numStates + i]);
        hi = std::max(hi, reference[k * numStates + i]);
      }
      // A state the reference holds constant: absolute error.
      range_[i] = hi > lo ? hi - lo : 1;
    }
  }
  // A trajectory of another length cannot be matched point by point and gives NaN. Otherwise j %
  // numStates finds the state behind a flat index: with 23 states, index 71 is state 2 at output
  // time 3, since 3 * 23 + 2 = 71.
  double operator()(const std::vector<double>& states) const {
    if (states.size() != reference_.size()) return nan;
    double worst = 0;
    for (size_t j = 0; j < states.size(); ++j)
      worst = std::max(worst, std::fabs(states[j] - reference_[j]) / range_[j % numStates]);
    return worst;
  }

 private:
  const std::vector<double>& reference_;
  std::vector<double> range_;
};

// The module's time at error `error` on its log-log curve: linear in
// log time against log error between the first two neighbouring ladder
// points that bracket it; NaN outside the curve. `between` names them.
double timeAtError(const std::vector<Point>& curve, double error, std::string* between) {
  for (size_t k = 0; k + 1 < curve.size(); ++k) {
    const Point &a = curve[k], &b = curve[k + 1];
    // Logarithms need positive values, and a NaN fails these tests as well. A bad point therefore
    // drops both pairs it belongs to, and the curve is not joined across the gap.
    if (!(a.error > 0 && b.error > 0 && a.seconds > 0 && b.seconds > 0)) continue;
    // The error may rise or fall along the ladder, hence min and max instead of a fixed order.
    if (std::min(a.error, b.error) <= error && error <= std::max(a.error, b.error)) {
      // Two equal errors would give 0 / 0, so f = 0 takes the first point's time. Example: with 1
      // s at error 1e-3 and 4 s at error 1e-5, an error of 1e-4 gives f = 0.5 and a time of
      // exp(0.5 * log 4) = 2 s.
      const double f = a.error == b.error
                           ? 0
                           : (std::log(error) - std::log(a.error)) / (std::log(b.error) - std::log(a.error));
      *between = "reltol " + num(a.reltol) + " and " + num(b.reltol);
      return std::exp(std::log(a.seconds) + f * (std::log(b.seconds) - std::log(a.seconds)));
    }
  }
  *between = "outside its ladder";
  // A NaN `error` also ends here, as it lies between no two points. The caller's ratio then
  // becomes NaN and is shown as n/a.
  return nan;
}

// States along the trajectory (every so many output points) and the
// model's derivatives there, for the Octave side to compare with; returns
// how many.
int writeTranscriptionCheck(const Bench& b, const ModuleRun& run) {
  const size_t columns = run.states.size() / numStates;
  // About 50 samples: 1001 columns give a stride of 20 and 51 states (0, 20, ..., 1000). Below 50
  // columns the division gives 0, and the lower bound of 1 keeps the loop moving.
  const size_t stride = std::max<size_t>(1, columns / 50);
  std::vector<double> states, derivs;
  SUNContext context = nullptr;
  SUNContext_Create(nullptr, &context);
  N_Vector ydot = N_VNew_Serial(numStates, context);
  // `b` is const here, so a local copy supplies the writable array that `data` points to. It must
  // live as long as the calls of wren::rhs.
  std::vector<double> p = b.fixture.p;
  double u = 0;
  UserData data{&u, p.data()};
  for (size_t k = 0; k < columns; k += stride) {
    std::vector<double> state(run.states.begin() + static_cast<long>(k * numStates),
                              run.states.begin() + static_cast<long>((k + 1) * numStates));
    // N_VMake_Serial wraps the array of `state` without copying it, and N_VDestroy then frees only
    // the wrapper. A new wrapper is made in each pass because `state` is a new vector each time.
    N_Vector y = N_VMake_Serial(numStates, state.data(), context);
    wren::rhs(0, y, ydot, &data);
    N_VDestroy(y);
    states.insert(states.end(), state.begin(), state.end());
    // The next pass overwrites ydot, so its values are copied out now. Both vectors grow together,
    // which keeps each state and its derivatives at the same position in the two files.
    derivs.insert(derivs.end(), N_VGetArrayPointer(ydot), N_VGetArrayPointer(ydot) + numStates);
  }
  // The vector was created in this context and has to go before the context does.
  N_VDestroy(ydot);
  SUNContext_Free(&context);
  writeMatrix(b.work + "/check_states.txt", states, numStates);
  writeMatrix(b.work + "/check_derivs.txt", derivs, numStates);
  return static_cast<int>(states.size() / numStates);
}

// Seventeen significant digits carry a double through text unchanged. That matters because rowPeer
// later looks up a peer's run by exact equality of reltol. An empty list gives an empty string.
std::string list(const std::vector<double>& values) {
  std::string s;
  for (double v : values) s += (s.empty() ? "" : ",") + fmt("%.17g", v);
  return s;
}

// "run SOLVER RELTOL ABSTOL SECONDS ERROR REPEATS [failed: MESSAGE]" lines.
std::vector<Point> runsOf(const std::string& output, const std::string& solver) {
  std::vector<Point> points;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    // The numbers are read as words and converted by std::stod, which accepts nan and inf;
    // extracting those directly into a double would fail and drop the line of a failed run.
    std::string tag, name, reltol, abstol, seconds, error, repeats;
    if (!(in >> tag >> name >> reltol >> abstol >> seconds >> error >> repeats) || tag != "run" ||
        name != solver)
      continue;
    Point p;
    p.reltol = std::stod(reltol);
    p.abstol = std::stod(abstol);
    p.seconds = std::stod(seconds);
    p.error = std::stod(error);
    p.repeats = std::stoi(repeats);
    // Whatever follows the seven fields is searched for the marker, whose length is 8. "run lsode
    // 1e-3 1e-6 NaN NaN 0 failed: too many steps" leaves "too many steps"; a line without the
    // marker leaves an empty string, which is how the rest of the code recognises a successful
    // run.
    std::getline(in, p.failed);
    const size_t at = p.failed.find("failed: ");
    p.failed = at == std::string::npos ? "" : p.failed.substr(at + 8);
    points.push_back(p);
  }
  return points;
}

std::string errorText(double e) { return e == e ? fmt("%.2e", e) : "n/a"; }

}  // namespace

// The module runs first, because its trajectory is the reference that the Octave process measures
// against. The child's output is then parsed into ladders, checked, and turned into one line per
// peer and requested tolerance, plus a table and a plot file with every run.
void rowPeer(Bench& b) {
  const Config& c = b.c;
  const std::vector<double> times = grid(0, c.span6, c.dt);
  const std::string span =
      "wren fixture; " + gridText(c.dt, c.span6, times.size()) + (c.span6 >= 1 ? ", one beat" : "") + ")";
  if (b.o.octave.empty()) {
    Line l;
    l.row = "6";
    l.measure = "peer at equal accuracy: Octave's ode15s and lsode / cellsim_wren";
    l.inputs = span;
    l.note = "skipped: octave-cli not found";
    b.lines.push_back(l);
    return;
  }
  const double factor = c.abstolFactor6;

  // The reference, and the run it is checked against.
  const ModuleRun reference =
      callModule(b.wren, b.moduleArgs(times, c.referenceReltol6, c.referenceReltol6 * factor));
  // Holds a reference to reference.states, so `reference` must stay alive and unchanged until the
  // last use of errorOf.
  const ErrorMeasure errorOf(reference.states);
  // The distance between the reference and the run at checkReltol6 estimates how far the reference
  // itself can be relied on. It is used twice below: against the peers' smallest error and to mark
  // table rows.
  const double checkError =
      errorOf(callModule(b.wren, b.moduleArgs(times, c.checkReltol6, c.checkReltol6 * factor)).states);

  // The module's ladder in the stand-in host.
  std::vector<Point> host;
  // The trajectory at the ladder's first tolerance, kept for the exact comparison with the one
  // Octave writes.
  std::vector<double> firstStates;
  for (double reltol : c.moduleLadder6) {
    Point p;
    p.reltol = reltol;
    p.abstol = reltol * factor;
    std::vector<double> seconds;
    ModuleRun run;
    double total = 0;
    // At least one run is made, so the median has a value. After that either limit ends the loop:
    // with 5 repetitions, a budget of 2 s and runs of 0.9 s, it stops after the third, at 2.7 s.
    do {
      run = callModule(b.wren, b.moduleArgs(times, p.reltol, p.abstol));
      seconds.push_back(run.seconds);
      total += run.seconds;
    } while (static_cast<int>(seconds.size()) < c.reps6 && total < c.budget6);
    p.seconds = median(seconds);
    p.repeats = static_cast<int>(seconds.size());
    p.error = errorOf(run.states);
    if (host.empty()) firstStates = run.states;
    host.push_back(p);
  }

  // These files must be complete before the child starts, as it is given only the folder b.work.
  writeMatrix(b.work + "/times.txt", times, 1);
  writeMatrix(b.work + "/reference.txt", reference.states, numStates);
  const int checkStates = writeTranscriptionCheck(b, reference);
  // The script receives these by position, so a change of order or number here needs the same
  // change in peer_accuracy.m. The two module arguments come last because they are optional.
  std::vector<std::string> argv = {b.o.octave,
                                   "--norc",
                                   "--no-gui",
                                   "--quiet",
                                   "--no-window-system",
                                   b.o.octaveScripts + "/peer_accuracy.m",
                                   b.o.data,
                                   b.work,
                                   std::to_string(c.reps6),
                                   fmt("%.17g", c.budget6),
                                   fmt("%.17g", factor),
                                   list(c.ode15sLadder6),
                                   list(c.lsodeLadder6),
                                   list(c.ratioAt6),
                                   std::to_string(c.ode15sRepeats6)};
  if (b.octaveModuleRuns()) {
    argv.push_back(b.o.octaveModules);
    argv.push_back(list(c.moduleLadder6));
  }
  const ChildResult oct = runChild(argv, b.o.out + "/octave.log");
  // Without a clean exit and the transcription figure there is nothing to compare, so the row ends
  // with an exception.
  if (oct.exitCode != 0 || valueOf(oct.output, "transcription_max_rel").empty())
    throw std::runtime_error("the Octave peer run failed; see octave.log");
  const double maxRel = std::stod(valueOf(oct.output, "transcription_max_rel"));
  // Written as a negation so that a NaN counts as a difference too.
  if (!(maxRel <= 1e-10))
    b.fail("row 6: the Octave transcription differs from model/ (" + fmt("%.3g", maxRel) + " relative)");

  const std::vector<Point> ode15s = runsOf(oct.output, "ode15s"), lsode = runsOf(oct.output, "lsode");
  std::vector<Point> octave;
  std::string moduleSide =
      "Octave for the peers and the stand-in host for cellsim_wren (from Octave: " + b.octaveSkipped() + ")";
  if (b.octaveModuleRuns()) {
    octave = runsOf(oct.output, "module");
    moduleSide = "Octave, the same process as the peers";
    // Both builds run the same machine code on the numbers.
    const std::vector<double> octaveStates = readValues(b.work + "/module_states.txt", firstStates.size());
    const size_t columns = times.size();
    for (size_t j = 0; j < octaveStates.size(); ++j)
      if (octaveStates[j] != firstStates[(j % columns) * numStates + j / columns]) {
        b.fail("row 6: cellsim_wren gives another trajectory in Octave than in the stand-in host");
        break;
      }
    if (octave.size() != host.size()) b.fail("row 6: cellsim_wren failed in Octave; see octave.log");
  }
  // Times taken in the peers' own process are preferred. This binds to one of the two vectors
  // without a copy, and the table below recognises the module's ladder by this address.
  const std::vector<Point>& module = octave.empty() ? host : octave;

  // The reference is meaningful where the errors it measures lie far above
  // its own distance from the next tolerance's run.
  double smallestPeer = std::numeric_limits<double>::infinity();
  // Failed runs are left out. If none succeeded, the value stays infinite and a finite checkError
  // passes the test.
  for (const auto* peer : {&ode15s, &lsode})
    for (const Point& p : *peer)
      if (p.failed.empty()) smallestPeer = std::min(smallestPeer, p.error);
  // With a smallest peer error of 1e-4, the two module runs may differ by at most 1e-5.
  if (!(checkError <= 0.1 * smallestPeer))
    b.fail("row 6: the reference agrees with the reltol " + num(c.checkReltol6) + " run only to " +
           errorText(checkError) + ", not far below the peers' smallest error " + errorText(smallestPeer));

  const std::string rule = "abstol = reltol × " + num(factor) + " for every run";
  const std::string referenceText = "reference: cellsim_wren at reltol " + num(c.referenceReltol6) +
                                    ", which differs from its run at reltol " + num(c.checkReltol6) + " by " +
                                    errorText(checkError);
  for (const auto& peer :
       {std::make_pair(std::string("ode15s"), &ode15s), std::make_pair(std::string("lsode"), &lsode)}) {
    for (double reltol : c.ratioAt6) {
      Line l;
      l.row = "6";
      l.measure = "peer at equal accuracy: " + peer.first + " / cellsim_wren, wall time at the error " +
                  peer.first + " reaches with reltol " + num(reltol);
      l.inputs = span + "; " + rule +
                 "; error: largest |y − yref| of any state at any output time, relative "
                 "to the state's range in the reference";
      // Exact equality: a tolerance in ratioAt6 has to be on this peer's ladder too, otherwise the
      // line says "not run".
      const auto found = std::find_if(peer.second->begin(), peer.second->end(),
                                      [&](const Point& p) { return p.reltol == reltol; });
      if (found == peer.second->end() || !found->failed.empty()) {
        l.median = peer.first + " at reltol " + num(reltol) + ": " +
                   (found == peer.second->end() ? "not run" : "failed: " + found->failed);
        l.ratio = "n/a";
        b.lines.push_back(l);
        continue;
      }
      std::string between;
      // The peer's time is measured, the module's is interpolated at the same error. A peer at 3 s
      // against 0.02 s for the module gives a ratio of 150.
      const double moduleSeconds = timeAtError(module, found->error, &between);
      const double ratio = found->seconds / moduleSeconds;
      l.reps = peer.first + " " + std::to_string(found->repeats) + "; cellsim_wren up to " +
               std::to_string(octave.empty() ? c.reps6 : 2 * c.reps6) + " per tolerance" +
               (octave.empty() ? "" : ", half before and half after the peers") + " (at most " +
               fmt("%g", c.budget6) + " s of runs per tolerance" + (octave.empty() ? "" : " and pass") + ")";
      l.median = peer.first + " " + fmtTime(found->seconds) + " at error " + errorText(found->error) +
                 "; cellsim_wren " + fmtTime(moduleSeconds) + " at that error (interpolated between its " +
                 between + ")";
      l.ratio = ratio == ratio ? fmt("%.0f", ratio) + " × faster" : "n/a";
      l.note = "times from " + moduleSide + "; " + referenceText + "; every run in the table below";
      b.lines.push_back(l);
      // A NaN ratio has no place in the chart; its line above still appears with n/a.
      if (ratio == ratio)
        b.chartRatios.push_back({peer.first + ", equal error (" + num(reltol) + ")", ratio});
    }
  }

  // Every run, and the plot's data.
  std::ostringstream md;
  md << "\n### Row 6: the peer at equal accuracy, every run\n\n";
  md << "| solver | reltol | abstol | error | wall time | repetitions | note |\n";
  md << "|---|---|---|---|---|---|---|\n";
  std::ofstream dat(b.o.out + "/peer_accuracy.dat");
  dat << "# solver blocks: cellsim_wren, ode15s, lsode; columns: reltol abstol seconds error\n";
  const std::string moduleName =
      octave.empty() ? "cellsim_wren (stand-in host)" : "cellsim_wren (from Octave)";
  for (const auto& ladder :
       {std::make_pair(moduleName, &module), std::make_pair(std::string("ode15s"), &ode15s),
        std::make_pair(std::string("lsode"), &lsode)}) {
    dat << "# " << ladder.first << "\n";
    for (size_t k = 0; k < ladder.second->size(); ++k) {
      const Point& p = (*ladder.second)[k];
      std::string note = p.failed.empty() ? "" : "failed: " + p.failed;
      if (ladder.second == &module) {
        // Both ladders come from moduleLadder6 in the same order, so index k is the same tolerance
        // in each. The bound covers ladders of different length.
        if (!octave.empty() && k < host.size()) note = "stand-in host: " + fmtTime(host[k].seconds);
        // So close to checkError, the reference's own error can make up a visible part of the
        // figure.
        if (p.error < 10 * checkError)
          note += std::string(note.empty() ? "" : "; ") + "within 10 × of the reference check";
      }
      md << "| " << ladder.first << " | " << num(p.reltol) << " | " << num(p.abstol) << " | "
         << errorText(p.error) << " | " << fmtTime(p.seconds) << " | " << p.repeats << " | " << note
         << " |\n";
      // Failed runs appear in the table only, as they have no point to plot.
      if (p.failed.empty()) dat << p.reltol << " " << p.abstol << " " << p.seconds << " " << p.error << "\n";
    }
    // Two blank lines end a data block for gnuplot, which can then select each solver by index.
    dat << "\n\n";
  }
  md << "\nError: the largest |y − yref| over the 23 states and the " << times.size()
     << " output times, each state's relative to the range of its reference trajectory; " << referenceText
     << ". " << rule << ". ode15s: odeset RelTol/AbsTol, other options default; lsode: lsode_options "
     << "\"relative tolerance\" / \"absolute tolerance\", other options default. The transcription was "
        "checked "
        "against wren::rhs at "
     << checkStates << " states along the reference: max relative difference " << fmt("%.1e", maxRel)
     << ". Plot: peer.png.\n";
  b.sections.push_back(md.str());
}

}  // namespace bench
