// The benchmark of cellsim: speed, overhead and memory of cellsim_wren
// against the direct library, the cost of its mathematics and a peer
// (Octave's ode15s), measured in one run on this machine. Writes
// results.md, the data of the chart, and its logs into the output folder.
//
//   cellsim_bench [--smoke] --data DIR --modules DIR --mathcount EXE
//                 --octave-scripts DIR [--octave EXE] [--octave-modules DIR]
//                 --out DIR
//   cellsim_bench freestep-child MODULE DATA_DIR T_END RELTOL ABSTOL
//
// Run it through bench/run.sh, which builds it and supplies the paths.
#include "child.h"
#include "common.h"
#include "direct_driver.h"
#include "gateway/gateway.h"
#include "gateway/user_data.h"
#include "model/wren.h"
#include "module_call.h"
#include "rhs_bench.h"

#include <nvector/nvector_serial.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {
namespace {

constexpr int numStates = wren::numStates;
constexpr int numParams = wren::numParams;
constexpr int numSens = numParams + numStates;
// What the free-step mode reserves at once: blockSize columns of time and
// state.
constexpr double reservedBytes = static_cast<double>(gateway::ModelDefaults::blockSize) * (numStates + 1) * 8;

struct FreeStepCase {
  double tEnd;
  double reltol;
  double abstol;
};

// Spans, tolerances and repetitions of one run of the benchmark.
struct Config {
  bool smoke = false;
  double dt = 1e-3;  // output spacing of every fixed-times run, s
  double span12 = 10;
  std::vector<std::pair<double, double>> tolerances12 = {{1e-6, 1e-8}, {1e-8, 1e-10}};
  int reps12 = 15;
  int reps3 = 41;
  double minTime3 = 0.05;
  double span4 = 0.1;
  double reltol4 = 1e-8, abstol4 = 1e-8;
  int repsSens = 3, repsPlain4 = 9, repsFd = 3;
  std::vector<FreeStepCase> freeSteps;
  double span6 = 2;
  double reltol6 = 1e-6, abstol6 = 1e-8;
  int reps6 = 3;
};

Config fullConfig() {
  Config c;
  // Free-step runs at reltol 1e-8 / abstol 1e-10, end times chosen for about
  // 1e3, 1e4 and 1e5 steps from the fixture.
  c.freeSteps = {{0.5, 1e-8, 1e-10}, {7.0, 1e-8, 1e-10}, {70.0, 1e-8, 1e-10}};
  return c;
}

Config smokeConfig() {
  Config c;
  c.smoke = true;
  c.span12 = 0.05;
  c.reps12 = 1;
  c.reps3 = 1;
  c.minTime3 = 0.01;
  c.span4 = 0.003;
  c.repsSens = c.repsPlain4 = c.repsFd = 1;
  c.freeSteps = {{0.01, 1e-8, 1e-10}, {0.1, 1e-8, 1e-10}};
  c.span6 = 0.02;
  c.reps6 = 1;
  return c;
}

struct Options {
  bool smoke = false;
  std::string data, modules, mathcount, octaveScripts, octave, octaveModules, out;
  std::string rows;  // comma-separated row numbers; empty: all
};

// One line of the results table.
struct Line {
  std::string row, measure, inputs, reps, median, ratio, note;
};

std::string fmt(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string fmtTime(double seconds) {
  if (!(seconds == seconds)) return "n/a";
  if (seconds >= 1) return fmt("%.3g s", seconds);
  if (seconds >= 1e-3) return fmt("%.3g ms", seconds * 1e3);
  if (seconds >= 1e-6) return fmt("%.3g µs", seconds * 1e6);
  return fmt("%.3g ns", seconds * 1e9);
}

// %g without the exponent's leading zero: 1e-6, not 1e-06.
std::string num(double value) {
  std::string s = fmt("%g", value);
  for (const char* from : {"e-0", "e+0"}) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.erase(at + 2, 1);
  }
  return s;
}

std::string tolText(double reltol, double abstol) {
  return "reltol " + num(reltol) + ", abstol " + num(abstol);
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

double ratioOfMedians(const std::vector<double>& a, const std::vector<double>& b) {
  return median(a) / median(b);
}

// Median of the ratios of runs taken back to back, repetition by repetition:
// drifts of a shared machine between repetitions cancel.
double pairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return median(r);
}

void writeMatrix(const std::string& path, const std::vector<double>& values, size_t rows) {
  std::ofstream out(path);
  out.precision(17);
  const size_t columns = values.size() / rows;
  for (size_t i = 0; i < rows; ++i) {
    for (size_t k = 0; k < columns; ++k) out << (k ? " " : "") << values[k * rows + i];
    out << "\n";
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

class Benchmark {
 public:
  Benchmark(const Options& options, const Config& config)
      : o_(options),
        c_(config),
        fixture_(readFixture(options.data, "wren", numParams, numStates)),
        wren_(options.modules + "/cellsim_wren.mexa64") {
    work_ = o_.out + "/work";
    mkdir(o_.out.c_str(), 0755);
    mkdir(work_.c_str(), 0755);
    octaveModule_ = o_.octaveModules.empty() ? "" : o_.octaveModules + "/cellsim_wren.mex";
    if (!octaveModule_.empty() && access(octaveModule_.c_str(), R_OK) != 0) octaveModule_.clear();
  }

  void runAll() {
    if (wanted("1") || wanted("2")) {
      progress("rows 1 and 2: fixed-times runs, module against the direct library");
      rows12();
    }
    if (wanted("3")) {
      progress("row 3: one right-hand side against its mathematics");
      row3();
    }
    if (wanted("4")) {
      progress("row 4: sensitivities");
      row4();
    }
    if (wanted("5")) {
      progress("row 5: free-step memory");
      row5();
    }
    if (wanted("6")) {
      progress("row 6: Octave's ode15s");
      row6();
    }
    writeResults();
  }

 private:
  bool wanted(const std::string& row) const {
    if (o_.rows.empty()) return true;
    std::istringstream list(o_.rows);
    for (std::string item; std::getline(list, item, ',');)
      if (item == row) return true;
    return false;
  }

  static void progress(const std::string& what) { std::cerr << "[bench] " << what << std::endl; }

  ModuleArguments moduleArgs(const std::vector<double>& times, double reltol, double abstol) const {
    ModuleArguments a;
    a.t = times;
    a.y0 = fixture_.y0;
    a.p = fixture_.p;
    a.reltol = reltol;
    a.abstol = abstol;
    return a;
  }

  // Rows 1 and 2: the same fixed-times integration through the module (in
  // the stand-in host), through the adapter alone, and through the library.
  void rows12() {
    const std::vector<double> times = grid(0, c_.span12, c_.dt);
    const std::string inputs = "wren fixture; fixed times 0:" + fmt("%g", c_.dt * 1e3) +
                               " ms:" + fmt("%g", c_.span12) + " s (" + std::to_string(times.size()) +
                               " points); ";
    for (const auto& tol : c_.tolerances12) {
      const double reltol = tol.first, abstol = tol.second;
      const ModuleArguments args = moduleArgs(times, reltol, abstol);
      DirectSettings library{Driver::library, reltol, abstol, false, false};
      DirectSettings adapter{Driver::adapter, reltol, abstol, false, false};
      DirectSettings counted{Driver::library, reltol, abstol, true, false};

      const DirectRun stats = runDirect(wren::rhs, numStates, times, fixture_.y0, fixture_.p, counted);
      if (!c_.smoke) {  // warm-up: code and allocator pages
        callModule(wren_, args);
        runDirect(wren::rhs, numStates, times, fixture_.y0, fixture_.p, library);
      }
      std::vector<double> tModule, tLibrary, tAdapter;
      ModuleRun lastModule;
      DirectRun lastLibrary, lastAdapter;
      for (int r = 0; r < c_.reps12; ++r) {
        // Rotate the order, so that no side always runs first.
        for (int k = 0; k < 3; ++k) {
          switch ((r + k) % 3) {
            case 0:
              lastModule = callModule(wren_, args);
              tModule.push_back(lastModule.seconds);
              break;
            case 1:
              lastLibrary = runDirect(wren::rhs, numStates, times, fixture_.y0, fixture_.p, library);
              tLibrary.push_back(lastLibrary.seconds);
              break;
            default:
              lastAdapter = runDirect(wren::rhs, numStates, times, fixture_.y0, fixture_.p, adapter);
              tAdapter.push_back(lastAdapter.seconds);
              break;
          }
        }
      }
      const bool moduleSame = sameBits(lastModule.states, stats.states);
      const bool adapterSame = sameBits(lastAdapter.states, stats.states);
      const bool librarySame = sameBits(lastLibrary.states, stats.states);
      if (!moduleSame || !adapterSame || !librarySame)
        failures_.push_back("rows 1/2 at " + tolText(reltol, abstol) +
                            ": trajectories differ between module, adapter and library");
      if (stats.rhsCalls != stats.rhsIntegrator + stats.rhsJacobian)
        failures_.push_back("row 1: counting wrapper and library counters disagree on RHS evaluations");

      const std::string in = inputs + tolText(reltol, abstol);
      Line l1;
      l1.row = "1";
      l1.measure = "cellsim_wren, wall time per model second (stand-in host)";
      l1.inputs = in;
      l1.reps = std::to_string(c_.reps12);
      l1.median =
          fmtTime(median(tModule) / c_.span12) + " per model s (" + fmtTime(median(tModule)) + " per run)";
      l1.note = "steps " + std::to_string(stats.steps) + ", RHS evaluations " +
                std::to_string(stats.rhsCalls) + " (" + std::to_string(stats.rhsJacobian) +
                " of them for the DQ Jacobian), Jacobian evaluations " + std::to_string(stats.jacobians) +
                "; counted in the direct driver (counting wrapper, CVodeGetNum*) " +
                "at identical settings; module output bit-identical to it: " + (moduleSame ? "yes" : "NO") +
                ", so the counts are the module's";
      lines_.push_back(l1);

      Line l2;
      l2.row = "2";
      l2.measure = "gateway cost: module / direct library";
      l2.inputs = in;
      l2.reps = std::to_string(c_.reps12) + " each, interleaved";
      l2.median = "module " + fmtTime(median(tModule)) + ", library " + fmtTime(median(tLibrary)) +
                  ", adapter " + fmtTime(median(tAdapter));
      const double ratio = pairedRatio(tModule, tLibrary);
      l2.ratio = fmt("%.3f", ratio) + (ratio <= 1.03 ? " (goal ≤ 1.03: met)" : " (goal ≤ 1.03: NOT met)");
      l2.note =
          "split: adapter/library " + fmt("%.3f", pairedRatio(tAdapter, tLibrary)) + ", module/adapter " +
          fmt("%.3f", pairedRatio(tModule, tAdapter)) +
          " (gateway and host arrays); ratios are medians of per-repetition ratios; adapter and library "
          "trajectories bit-identical: " +
          (adapterSame && librarySame ? "yes" : "NO");
      lines_.push_back(l2);
      chartTimes_.push_back({num(reltol) + " / " + num(abstol), median(tModule) / c_.span12,
                             median(tAdapter) / c_.span12, median(tLibrary) / c_.span12});
      chartRatios_.push_back({"gateway at " + num(reltol), ratio});
    }
  }

  // Row 3: one right-hand side against the exp/log/pow/sqrt calls it makes.
  void row3() {
    const std::string callsFile = work_ + "/math_calls.txt";
    const ChildResult counted = runChild({o_.mathcount, o_.data, callsFile}, o_.out + "/mathcount.log");
    if (counted.exitCode != 0) throw std::runtime_error("the counting build failed; see mathcount.log");
    const std::vector<MathCall> calls = readMathCalls(callsFile);
    const std::string counts = "exp " + valueOf(counted.output, "exp") + ", log " +
                               valueOf(counted.output, "log") + ", pow " + valueOf(counted.output, "pow") +
                               ", sqrt " + valueOf(counted.output, "sqrt");
    const RhsBenchResult r = runRhsBench(fixture_, calls, c_.reps3, c_.minTime3);
    Line l;
    l.row = "3";
    l.measure = "one RHS evaluation / its exp, log, pow, sqrt calls alone";
    l.inputs = "wren::rhs on the fixture state (N_Vectors, linked from cellsim_model); math only: " + counts +
               " per evaluation (" + std::to_string(calls.size()) +
               " calls), on the arguments the RHS passes "
               "at the fixture state, in 16 rotating copies moved by up to 1.5e-6 relative";
    l.reps = std::to_string(r.rhs.repetitions) + " alternating pairs of Google Benchmark runs of ≥ " +
             fmt("%g", c_.minTime3) + " s (" + std::to_string(r.rhs.iterations) + " / " +
             std::to_string(r.math.iterations) + " iterations)";
    l.median =
        "RHS " + fmt("%.0f", r.rhs.medianNs) + " ns, math only " + fmt("%.0f", r.math.medianNs) + " ns";
    l.ratio = fmt("%.2f", r.ratio) + " (median of per-pair ratios)";
    l.note =
        "calls counted by an instrumented build of model/ (same sources, -fno-builtin, libm calls wrapped "
        "by the linker); sqrt is inlined in both timed loops as in the modules; the rest of the RHS "
        "(arithmetic, divisions, loads) costs " +
        fmt("%.0f", r.rhs.medianNs - r.math.medianNs) + " ns";
    lines_.push_back(l);
    chartRatios_.push_back({"RHS / math", r.ratio});
  }

  // Row 4: a sensitivity run against the plain run and against 1 + numSens
  // plain runs (forward differences).
  void row4() {
    const std::vector<double> times = grid(0, c_.span4, c_.dt);
    ModuleArguments plain = moduleArgs(times, c_.reltol4, c_.abstol4);
    ModuleArguments sens = plain;
    sens.sensitivities = true;

    std::vector<double> tSens, tPlain, tFd;
    size_t sensRows = 0;
    for (int r = 0; r < std::max({c_.repsSens, c_.repsPlain4, c_.repsFd}); ++r) {
      if (r < c_.repsSens) {
        ModuleRun run = callModule(wren_, sens);
        tSens.push_back(run.seconds);
        sensRows = run.sensitivities.size() / times.size();
      }
      if (r < c_.repsPlain4) tPlain.push_back(callModule(wren_, plain).seconds);
      if (r < c_.repsFd) {
        // The base run and one run per sensitivity parameter, moved forward.
        double total = callModule(wren_, plain).seconds;
        for (int s = 0; s < numSens; ++s) {
          ModuleArguments moved = plain;
          double& value =
              s < numParams ? moved.p[static_cast<size_t>(s)] : moved.y0[static_cast<size_t>(s - numParams)];
          value += value != 0 ? 1e-6 * std::fabs(value) : 1e-6;
          total += callModule(wren_, moved).seconds;
        }
        tFd.push_back(total);
      }
    }
    if (sensRows != static_cast<size_t>(numStates) * numSens)
      failures_.push_back("row 4: the sensitivity output has " + std::to_string(sensRows) + " rows");

    // Where the time goes: the same two integrations in the direct driver,
    // counted, and checked against the module's outputs.
    DirectSettings counted{Driver::library, c_.reltol4, c_.abstol4, true, false};
    const DirectRun plainStats = runDirect(wren::rhs, numStates, times, fixture_.y0, fixture_.p, counted);
    counted.sensitivities = true;
    const DirectRun sensStats = runDirect(wren::rhs, numStates, times, fixture_.y0, fixture_.p, counted);
    const ModuleRun sensRun = callModule(wren_, sens);
    const bool same = sameBits(sensRun.states, sensStats.states) &&
                      sameBits(sensRun.sensitivities, sensStats.sensitivities);
    if (!same) failures_.push_back("row 4: module and direct driver differ in the sensitivity run");
    Line l;
    l.row = "4";
    l.measure = "sensitivity run (all " + std::to_string(numParams) + " parameters and " +
                std::to_string(numStates) + " initial values) / plain run, / " + std::to_string(1 + numSens) +
                " plain runs";
    l.inputs = "wren fixture; fixed times 0:" + fmt("%g", c_.dt * 1e3) + " ms:" + fmt("%g", c_.span4) +
               " s (" + std::to_string(times.size()) + " points, before the upstroke at 0.2 s); " +
               tolText(c_.reltol4, c_.abstol4) + " (the DQ sensitivities need it)";
    l.reps = "sensitivity " + std::to_string(c_.repsSens) + ", plain " + std::to_string(c_.repsPlain4) +
             ", finite-difference batch " + std::to_string(c_.repsFd);
    l.median = "sensitivity " + fmtTime(median(tSens)) + ", plain " + fmtTime(median(tPlain)) + ", " +
               std::to_string(1 + numSens) + " plain runs " + fmtTime(median(tFd));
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
    lines_.push_back(l);
    chartRatios_.push_back({"sens / (1+Ns) runs", toFd});
  }

  // Row 5: peak resident memory of free-step runs, one child process each.
  void row5() {
    const std::string self = "/proc/self/exe";
    char exe[4096] = {0};
    if (readlink(self.c_str(), exe, sizeof exe - 1) <= 0)
      throw std::runtime_error("cannot find own executable");
    for (const FreeStepCase& fc : c_.freeSteps) {
      MemoryPoint point;
      point.tEnd = fc.tEnd;
      const ChildResult host = runChild({exe, "freestep-child", wrenPath(), o_.data, fmt("%.17g", fc.tEnd),
                                         fmt("%.17g", fc.reltol), fmt("%.17g", fc.abstol)},
                                        o_.out + "/freestep.log");
      if (host.exitCode != 0) throw std::runtime_error("free-step child failed; see freestep.log");
      point.steps = std::stol(valueOf(host.output, "columns")) - 1;
      point.hostSeconds = std::stod(valueOf(host.output, "seconds"));
      point.hostBaseKiB = std::stol(valueOf(host.output, "baseline_kib"));
      point.hostPeakKiB = std::stol(valueOf(host.output, "peak_kib"));
      if (static_cast<double>(point.hostPeakKiB - point.hostBaseKiB) * 1024 > 0.1 * reservedBytes)
        failures_.push_back("row 5: host memory grows with blockSize, not with the steps");
      if (octaveModuleRuns()) {
        const ChildResult oct =
            runChild({o_.octave, "--norc", "--no-gui", "--quiet", "--no-window-system",
                      o_.octaveScripts + "/freestep_memory.m", o_.octaveModules, o_.data,
                      fmt("%.17g", fc.tEnd), fmt("%.17g", fc.reltol), fmt("%.17g", fc.abstol)},
                     o_.out + "/octave.log");
        if (oct.exitCode != 0 || valueOf(oct.output, "columns").empty())
          throw std::runtime_error("Octave free-step run failed; see octave.log");
        point.octaveSteps = std::stol(valueOf(oct.output, "columns")) - 1;
        point.octaveSeconds = std::stod(valueOf(oct.output, "seconds"));
        point.octaveBaseKiB = std::stol(valueOf(oct.output, "baseline_kib"));
        point.octavePeakKiB = std::stol(valueOf(oct.output, "peak_kib"));
        if (static_cast<double>(point.octavePeakKiB - point.octaveBaseKiB) * 1024 > 0.1 * reservedBytes)
          failures_.push_back("row 5: Octave memory grows with blockSize, not with the steps");
        if (point.octaveSteps != point.steps)
          failures_.push_back("row 5: Octave and host took different steps");
      }
      memory_.push_back(point);
    }
    Line l;
    l.row = "5";
    l.measure = "free-step runs: peak resident memory and time (table below)";
    l.inputs = "wren fixture; t = [0, T] with T = ";
    for (size_t i = 0; i < c_.freeSteps.size(); ++i)
      l.inputs += (i ? ", " : "") + fmt("%g", c_.freeSteps[i].tEnd) + " s";
    l.inputs += "; " + tolText(c_.freeSteps[0].reltol, c_.freeSteps[0].abstol);
    l.reps = "1 per size (one fresh process each)";
    const MemoryPoint& big = memory_.back();
    const double perStep =
        static_cast<double>(big.hostPeakKiB - big.hostBaseKiB) * 1024 / static_cast<double>(big.steps);
    l.median = "host " + fmt("%.0f", perStep) + " B";
    if (big.octaveSteps >= 0)
      l.median += ", Octave " +
                  fmt("%.0f", static_cast<double>(big.octavePeakKiB - big.octaveBaseKiB) * 1024 /
                                  static_cast<double>(big.steps)) +
                  " B";
    l.median += " of peak growth per step at " + std::to_string(big.steps) + " steps";
    l.ratio = "growth / reserve: " +
              fmt("%.1e", static_cast<double>(big.hostPeakKiB - big.hostBaseKiB) * 1024 / reservedBytes);
    l.note = "reserve = blockSize × 24 rows × 8 B = " + fmt("%.1f", reservedBytes / 1e9) +
             " GB of address space; " + std::to_string((numStates + 1) * 8) +
             " B per stored column are the outputs themselves" +
             (octaveModuleRuns() ? "" : "; Octave: " + octaveSkipped());
    lines_.push_back(l);
  }

  std::string wrenPath() const { return o_.modules + "/cellsim_wren.mexa64"; }
  // Octave and an Octave build of cellsim_wren are both at hand.
  bool octaveModuleRuns() const { return !octaveModule_.empty() && !o_.octave.empty(); }
  std::string octaveSkipped() const {
    if (o_.octave.empty()) return "skipped, octave-cli not found";
    return "skipped, no Octave module (" +
           (o_.octaveModules.empty() ? std::string("no folder given")
                                     : o_.octaveModules + "/cellsim_wren.mex missing") +
           ")";
  }

  // Row 6: ode15s on the Octave transcription against cellsim_wren.
  void row6() {
    Line l;
    l.row = "6";
    l.measure = "peer: Octave ode15s on bench/octave/wren_rhs.m / cellsim_wren called from Octave";
    const std::vector<double> times = grid(0, c_.span6, c_.dt);
    l.inputs = "wren fixture; fixed times 0:" + fmt("%g", c_.dt * 1e3) + " ms:" + fmt("%g", c_.span6) +
               " s (" + std::to_string(times.size()) + " points" +
               (c_.span6 >= 0.5 ? ", one action potential" : "") + "); " + tolText(c_.reltol6, c_.abstol6) +
               " for both (ode15s: odeset RelTol/AbsTol, other options default)";
    if (o_.octave.empty()) {
      l.note = "skipped: octave-cli not found";
      lines_.push_back(l);
      return;
    }
    // The module's trajectory and time in the stand-in host, and states
    // along it for checking the transcription.
    const ModuleArguments args = moduleArgs(times, c_.reltol6, c_.abstol6);
    std::vector<double> tHost;
    ModuleRun hostRun;
    for (int r = 0; r < c_.reps6; ++r) {
      hostRun = callModule(wren_, args);
      tHost.push_back(hostRun.seconds);
    }
    // A tight run of the module as the reference for both trajectories.
    ModuleArguments tight = args;
    tight.reltol = 1e-10;
    tight.abstol = 1e-12;
    const ModuleRun reference = callModule(wren_, tight);
    writeMatrix(work_ + "/times.txt", times, 1);
    writeTranscriptionCheck(hostRun);

    std::vector<std::string> argv = {o_.octave,
                                     "--norc",
                                     "--no-gui",
                                     "--quiet",
                                     "--no-window-system",
                                     o_.octaveScripts + "/peer_ode15s.m",
                                     o_.data,
                                     work_,
                                     fmt("%.17g", c_.reltol6),
                                     fmt("%.17g", c_.abstol6),
                                     std::to_string(c_.reps6)};
    if (octaveModuleRuns()) argv.push_back(o_.octaveModules);
    const ChildResult oct = runChild(argv, o_.out + "/octave.log");
    if (oct.exitCode != 0 || valueOf(oct.output, "ode15s_median").empty())
      throw std::runtime_error("the Octave peer run failed; see octave.log");

    const double maxRel = std::stod(valueOf(oct.output, "transcription_max_rel"));
    if (!(maxRel <= 1e-10))
      failures_.push_back("row 6: the Octave transcription differs from model/ (" + fmt("%.3g", maxRel) +
                          " relative)");
    const double odeSeconds = std::stod(valueOf(oct.output, "ode15s_median"));
    const std::vector<double> odeV = readValues(work_ + "/ode15s_V.txt", times.size());
    double maxDv = 0, odeError = 0, moduleError = 0;
    for (size_t k = 0; k < times.size(); ++k) {
      const double vModule = hostRun.states[k * numStates], vReference = reference.states[k * numStates];
      maxDv = std::max(maxDv, std::fabs(odeV[k] - vModule) * 1e3);
      odeError = std::max(odeError, std::fabs(odeV[k] - vReference) * 1e3);
      moduleError = std::max(moduleError, std::fabs(vModule - vReference) * 1e3);
    }

    l.reps = std::to_string(c_.reps6) + " each";
    const std::string check = "transcription checked against wren::rhs at " + std::to_string(checkStates_) +
                              " states along the trajectory: max relative difference " + fmt("%.1e", maxRel) +
                              "; against cellsim_wren at reltol 1e-10 / abstol 1e-12, max |ΔV| of ode15s " +
                              fmt("%.3g", odeError) + " mV, of cellsim_wren " + fmt("%.3g", moduleError) +
                              " mV";
    if (octaveModuleRuns()) {
      const double modSeconds = std::stod(valueOf(oct.output, "module_median"));
      const double dvOctave = std::stod(valueOf(oct.output, "max_dV_mV"));
      // Both builds run the same machine code on the numbers.
      const std::vector<double> octaveV = readValues(work_ + "/module_V.txt", times.size());
      for (size_t k = 0; k < times.size(); ++k)
        if (octaveV[k] != hostRun.states[k * numStates]) {
          failures_.push_back(
              "row 6: cellsim_wren gives another trajectory in Octave than in the stand-in host");
          break;
        }
      l.median = "ode15s " + fmtTime(odeSeconds) + ", cellsim_wren from Octave " + fmtTime(modSeconds);
      l.ratio = fmt("%.0f", odeSeconds / modSeconds) + " × faster; max |ΔV| " + fmt("%.3g", dvOctave) + " mV";
      l.note = check + "; ratio of medians within one Octave process";
      chartRatios_.push_back({"ode15s / module", odeSeconds / modSeconds});
    } else {
      l.median =
          "ode15s " + fmtTime(odeSeconds) + ", cellsim_wren in the stand-in host " + fmtTime(median(tHost));
      l.ratio = fmt("%.0f", odeSeconds / median(tHost)) + " × faster (vs stand-in host); max |ΔV| " +
                fmt("%.3g", maxDv) + " mV";
      l.note =
          "cellsim_wren from Octave: " + octaveSkipped() +
          "; speed ratio taken against the stand-in host instead, trajectory compared with its output; " +
          check;
      chartRatios_.push_back({"ode15s / module (host)", odeSeconds / median(tHost)});
    }
    lines_.push_back(l);
  }

  // States along the trajectory (every so many output points) and the
  // model's derivatives there, for the Octave side to compare with.
  void writeTranscriptionCheck(const ModuleRun& run) {
    const size_t columns = run.states.size() / numStates;
    const size_t stride = std::max<size_t>(1, columns / 50);
    std::vector<double> states, derivs;
    SUNContext context = nullptr;
    SUNContext_Create(nullptr, &context);
    N_Vector ydot = N_VNew_Serial(numStates, context);
    std::vector<double> p = fixture_.p;
    double u = 0;
    UserData data{&u, p.data()};
    for (size_t k = 0; k < columns; k += stride) {
      std::vector<double> state(run.states.begin() + static_cast<long>(k * numStates),
                                run.states.begin() + static_cast<long>((k + 1) * numStates));
      N_Vector y = N_VMake_Serial(numStates, state.data(), context);
      wren::rhs(0, y, ydot, &data);
      N_VDestroy(y);
      states.insert(states.end(), state.begin(), state.end());
      derivs.insert(derivs.end(), N_VGetArrayPointer(ydot), N_VGetArrayPointer(ydot) + numStates);
    }
    N_VDestroy(ydot);
    SUNContext_Free(&context);
    checkStates_ = static_cast<int>(states.size() / numStates);
    writeMatrix(work_ + "/check_states.txt", states, numStates);
    writeMatrix(work_ + "/check_derivs.txt", derivs, numStates);
  }

  static std::string cell(const std::string& text) {
    std::string out;
    for (char ch : text) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
    return out;
  }

  void writeResults() {
    std::ostringstream md;
    md << "# cellsim benchmark"
       << (c_.smoke ? " (smoke mode: tiny spans, 1 repetition; figures mean nothing)" : "") << "\n\n";
    md << "Machine: " << machine()
       << ". One run; times are wall-clock medians, and the figures that "
          "matter are the ratios, taken in the same run.\n\n";
    md << "| row | measure | inputs | repetitions | median | ratio | notes |\n";
    md << "|---|---|---|---|---|---|---|\n";
    for (const Line& l : lines_)
      md << "| " << l.row << " | " << cell(l.measure) << " | " << cell(l.inputs) << " | " << cell(l.reps)
         << " | " << cell(l.median) << " | " << cell(l.ratio) << " | " << cell(l.note) << " |\n";
    if (!memory_.empty()) writeMemoryTable(md);
    if (!failures_.empty()) {
      md << "\n## Checks that FAILED\n\n";
      for (const std::string& f : failures_) md << "- " << f << "\n";
    }
    const std::string path = o_.out + "/results.md";
    std::ofstream out(path);
    out << md.str();
    if (!out) throw std::runtime_error("cannot write " + path);
    writeChartData();
  }

  void writeMemoryTable(std::ostringstream& md) const {
    md << "\n### Row 5: free-step runs\n\n";
    md << "| end time | steps | host: time | host: peak RSS | host: growth | host: B/step | Octave: time | "
          "Octave: peak RSS | Octave: growth | Octave: B/step |\n";
    md << "|---|---|---|---|---|---|---|---|---|---|\n";
    for (const MemoryPoint& m : memory_) {
      const long hostGrowth = m.hostPeakKiB - m.hostBaseKiB;
      md << "| " << fmt("%g", m.tEnd) << " s | " << m.steps << " | " << fmtTime(m.hostSeconds) << " | "
         << fmt("%.1f", m.hostPeakKiB / 1024.0) << " MiB | " << fmt("%.1f", hostGrowth / 1024.0) << " MiB | "
         << fmt("%.0f", hostGrowth * 1024.0 / static_cast<double>(m.steps)) << " | ";
      if (m.octaveSteps >= 0) {
        const long growth = m.octavePeakKiB - m.octaveBaseKiB;
        md << fmtTime(m.octaveSeconds) << " | " << fmt("%.1f", m.octavePeakKiB / 1024.0) << " MiB | "
           << fmt("%.1f", growth / 1024.0) << " MiB | "
           << fmt("%.0f", growth * 1024.0 / static_cast<double>(m.steps)) << " |\n";
      } else {
        md << "skipped | | | |\n";
      }
    }
    md << "\nPeak RSS: VmHWM read inside a fresh process per run (the stand-in host's driver, or octave-cli) "
          "right after the call; growth: that peak minus VmHWM just before the call (after loading the "
          "module and "
          "one warm-up call); steps = output columns − 1.\n";
  }

  void writeChartData() {
    std::ofstream times(o_.out + "/chart_times.dat");
    times << "# tolerances  module  adapter  library  (s per model s)\n";
    for (const auto& t : chartTimes_)
      times << '"' << t.label << "\" " << t.module << " " << t.adapter << " " << t.library << "\n";
    std::ofstream ratios(o_.out + "/chart_ratios.dat");
    ratios << "# label  ratio\n";
    for (const auto& r : chartRatios_) ratios << '"' << r.first << "\" " << r.second << "\n";
    std::ofstream reserve(o_.out + "/chart_reserve.dat");
    reserve << reservedBytes / 1048576 << "\n";  // MiB
    std::ofstream memory(o_.out + "/chart_memory.dat");
    memory << "# steps  host_growth_MiB  octave_growth_MiB (NaN: not measured)\n";
    for (const MemoryPoint& m : memory_) {
      memory << m.steps << " " << (m.hostPeakKiB - m.hostBaseKiB) / 1024.0 << " ";
      if (m.octaveSteps >= 0)
        memory << (m.octavePeakKiB - m.octaveBaseKiB) / 1024.0 << "\n";
      else
        memory << "NaN\n";
    }
  }

  static std::string machine() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "unknown CPU";
    while (std::getline(cpuinfo, line))
      if (line.rfind("model name", 0) == 0) {
        model = line.substr(line.find(':') + 2);
        break;
      }
    return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs online";
  }

 public:
  bool failed() const { return !failures_.empty(); }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  struct MemoryPoint {
    double tEnd = 0;
    long steps = 0;
    double hostSeconds = 0;
    long hostBaseKiB = 0, hostPeakKiB = 0;
    long octaveSteps = -1;
    double octaveSeconds = 0;
    long octaveBaseKiB = 0, octavePeakKiB = 0;
  };
  struct TimePoint {
    std::string label;
    double module, adapter, library;
  };

  Options o_;
  Config c_;
  Fixture fixture_;
  LoadedModule wren_;
  std::string work_;
  std::string octaveModule_;
  std::vector<Line> lines_;
  std::vector<std::string> failures_;
  std::vector<MemoryPoint> memory_;
  std::vector<TimePoint> chartTimes_;
  std::vector<std::pair<std::string, double>> chartRatios_;
  int checkStates_ = 0;
};

// One free-step call in a fresh process: the peaks just before and after it
// and the columns it returned.
int freeStepChild(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s freestep-child MODULE DATA_DIR T_END RELTOL ABSTOL\n", argv[0]);
    return 2;
  }
  const Fixture f = readFixture(argv[3], "wren", numParams, numStates);
  LoadedModule module(argv[2]);
  ModuleArguments warmUp;
  warmUp.t = {1e-4};
  warmUp.y0 = f.y0;
  warmUp.p = f.p;
  callModule(module, warmUp);

  const double tEnd = std::stod(argv[4]);
  std::vector<double> rowT = {0.0, tEnd}, tolerances = {std::stod(argv[5]), std::stod(argv[6]), 1e9},
                      u = {0.0};
  auto row = [](const std::vector<double>& v) {
    mxArray* a = host::createArray(mxDOUBLE_CLASS, 1, v.size());
    std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
  };
  mxArray* in[5] = {row(rowT), row(f.y0), row(f.p), row(u), row(tolerances)};
  mxArray* out[2] = {nullptr, nullptr};
  const long baseline = peakResidentKiB();
  host::CallOutcome outcome;
  const double seconds =
      timeIt([&] { outcome = host::call(module.entry(), 2, out, 5, const_cast<const mxArray**>(in)); });
  const long peak = peakResidentKiB();
  if (outcome.raised) {
    std::fprintf(stderr, "free-step call failed: %s%s\n", outcome.console.c_str(), outcome.errorText.c_str());
    return 1;
  }
  std::printf("columns %zu\nseconds %.9g\nbaseline_kib %ld\npeak_kib %ld\n", mxGetN(out[0]), seconds,
              baseline, peak);
  for (mxArray* a : out) mxDestroyArray(a);
  for (mxArray* a : in) mxDestroyArray(a);
  return 0;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--smoke")
      o.smoke = true;
    else if (a == "--data")
      o.data = next();
    else if (a == "--modules")
      o.modules = next();
    else if (a == "--mathcount")
      o.mathcount = next();
    else if (a == "--octave-scripts")
      o.octaveScripts = next();
    else if (a == "--octave")
      o.octave = next();
    else if (a == "--octave-modules")
      o.octaveModules = next();
    else if (a == "--out")
      o.out = next();
    else if (a == "--rows")
      o.rows = next();
    else
      throw std::invalid_argument("unknown option " + a);
  }
  if (o.data.empty() || o.modules.empty() || o.mathcount.empty() || o.octaveScripts.empty() || o.out.empty())
    throw std::invalid_argument("--data, --modules, --mathcount, --octave-scripts and --out are required");
  return o;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::string(argv[1]) == "freestep-child") return bench::freeStepChild(argc, argv);
    const bench::Options options = bench::parse(argc, argv);
    bench::Benchmark b(options, options.smoke ? bench::smokeConfig() : bench::fullConfig());
    b.runAll();
    for (const std::string& f : b.failures()) std::cerr << "[bench] check failed: " << f << std::endl;
    return b.failed() ? 1 : 0;
  } catch (const std::exception& e) {
    std::cerr << "[bench] " << e.what() << std::endl;
    return 1;
  }
}
