/*
 * Keeps what the benchmark rows share and turns it into the report. The constructor loads the
 * fixture and module and prepares the output folders. fixedTimes() and rhsCost() measure on first
 * request, store the result in a member and hand out a reference to it, so rows that ask again
 * read the same figures. fail() just records a text, so a run continues after a failed check and
 * writeResults() lists it in results.md beside the table.
 */
#include "bench.h"

#include "child.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace bench {

Bench::Bench(const Options& options, const Config& config)
    : o(options),
      c(config),
      fixture(readFixture(options.data, "wren", numParams, numStates)),
      wren(options.modules + "/cellsim_wren.mexa64") {
  // mkdir makes one level at a time, so the output folder has to come before work inside it. The
  // return values are ignored, which lets a folder from an earlier run be used again.
  work = o.out + "/work";
  mkdir(o.out.c_str(), 0755);
  mkdir(work.c_str(), 0755);
  octaveModule_ = o.octaveModules.empty() ? "" : o.octaveModules + "/cellsim_wren.mex";
  // An unreadable module counts as none: with the path cleared, octaveModuleRuns() is false and
  // rows can report octaveSkipped() instead.
  if (!octaveModule_.empty() && access(octaveModule_.c_str(), R_OK) != 0) octaveModule_.clear();
}

void Bench::progress(const std::string& what) { std::cerr << "[bench] " << what << std::endl; }

ModuleArguments Bench::moduleArgs(const std::vector<double>& times, double reltol, double abstol) const {
  return fixtureArguments(fixture, times, reltol, abstol);
}

// Gives a reason for the case where octaveModuleRuns() is false. A missing octave-cli is tested
// first and hides a missing module.
std::string Bench::octaveSkipped() const {
  if (o.octave.empty()) return "skipped, octave-cli not found";
  return "skipped, no Octave module (" +
         (o.octaveModules.empty() ? std::string("no folder given")
                                  : o.octaveModules + "/cellsim_wren.mex missing") +
         ")";
}

// The same fixed-times integration through the module (in the stand-in
// host), through the adapter alone and through the library.
const FixedTimesRuns& Bench::fixedTimes(double reltol, double abstol) {
  // The tolerances are matched exactly, as doubles. References returned earlier stay valid when
  // another pair is added, since std::map does not move its elements.
  const auto key = std::make_pair(reltol, abstol);
  const auto found = fixedTimes_.find(key);
  if (found != fixedTimes_.end()) return found->second;

  const std::vector<double> times = grid(0, c.span12, c.dt);
  const ModuleArguments args = moduleArgs(times, reltol, abstol);
  DirectSettings library{Driver::library, reltol, abstol, false, false};
  DirectSettings adapter{Driver::adapter, reltol, abstol, false, false};
  DirectSettings counted{Driver::library, reltol, abstol, true, false};

  FixedTimesRuns runs;
  // The counting run stays outside the timed repetitions, because its wrapper adds a call to each
  // evaluation. Its states are the reference for the three comparisons below.
  runs.counted = runDirect(wren::rhs, numStates, times, fixture.y0, fixture.p, counted);
  if (!c.smoke) {  // warm-up: code and allocator pages
    callModule(wren, args);
    runDirect(wren::rhs, numStates, times, fixture.y0, fixture.p, library);
  }
  ModuleRun lastModule;
  DirectRun lastLibrary, lastAdapter;
  for (int r = 0; r < c.reps12; ++r) {
    // Rotate the order, so that no side always runs first.
    for (int k = 0; k < 3; ++k) {
      // r = 0 runs module, library, adapter; r = 1 library, adapter, module; r = 2 adapter,
      // module, library. With 15 repetitions each side goes first five times.
      switch ((r + k) % 3) {
        case 0:
          lastModule = callModule(wren, args);
          runs.tModule.push_back(lastModule.seconds);
          break;
        case 1:
          lastLibrary = runDirect(wren::rhs, numStates, times, fixture.y0, fixture.p, library);
          runs.tLibrary.push_back(lastLibrary.seconds);
          break;
        default:
          lastAdapter = runDirect(wren::rhs, numStates, times, fixture.y0, fixture.p, adapter);
          runs.tAdapter.push_back(lastAdapter.seconds);
          break;
      }
    }
  }
  // Just the last repetition of each side is compared, so reps12 must be at least 1: with none,
  // the empty states would differ from the counted ones.
  runs.moduleSame = sameBits(lastModule.states, runs.counted.states);
  runs.adapterSame = sameBits(lastAdapter.states, runs.counted.states);
  runs.librarySame = sameBits(lastLibrary.states, runs.counted.states);
  if (!runs.moduleSame || !runs.adapterSame || !runs.librarySame)
    fail("rows 1/2 at " + tolText(reltol, abstol) +
         ": trajectories differ between module, adapter and library");
  if (runs.counted.rhsCalls != runs.counted.rhsIntegrator + runs.counted.rhsJacobian)
    fail("row 1: counting wrapper and library counters disagree on RHS evaluations");
  // Stored even when a check failed, so a later request for this pair does not record the failure
  // twice.
  return fixedTimes_.emplace(key, std::move(runs)).first->second;
}

// The counting build's record of one evaluation, and the two timed loops.
const RhsCost& Bench::rhsCost() {
  if (rhsCost_) return *rhsCost_;
  const std::string callsFile = work + "/math_calls.txt";
  // The child leaves its list of calls in callsFile and prints the totals as "key value" lines,
  // which valueOf() picks out below. A child ended by a signal has exit code -1 and is rejected
  // too.
  const ChildResult counted = runChild({o.mathcount, o.data, callsFile}, o.out + "/mathcount.log");
  if (counted.exitCode != 0) throw std::runtime_error("the counting build failed; see mathcount.log");
  const std::vector<MathCall> calls = readMathCalls(callsFile);
  RhsCost cost;
  cost.counts = "exp " + valueOf(counted.output, "exp") + ", log " + valueOf(counted.output, "log") +
                ", pow " + valueOf(counted.output, "pow") + ", sqrt " + valueOf(counted.output, "sqrt");
  cost.calls = calls.size();
  cost.timing = runRhsBench(fixture, calls, c.reps3, c.minTime3);
  // Set last: if a step above throws, no half-filled record is kept.
  rhsCost_ = cost;
  return *rhsCost_;
}

namespace {

// A bare bar would end the markdown cell early, so "a|b" is written as "a\|b".
std::string cell(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
  return out;
}

std::string machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  while (std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0) {
      // The + 2 skips the colon and the space after it. The first processor's entry names the
      // machine.
      model = line.substr(line.find(':') + 2);
      break;
    }
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs online";
}

}  // namespace

void Bench::writeResults() const {
  std::ostringstream md;
  md << "# cellsim benchmark"
     << (c.smoke ? " (smoke mode: tiny spans, 1 repetition; figures mean nothing)" : "") << "\n\n";
  md << "Machine: " << machine()
     << ". One run; times are wall-clock medians, and the figures that "
        "matter are the ratios, taken in the same run.\n\n";
  md << "| row | measure | inputs | repetitions | median | ratio | notes |\n";
  md << "|---|---|---|---|---|---|---|\n";
  for (const Line& l : lines)
    md << "| " << l.row << " | " << cell(l.measure) << " | " << cell(l.inputs) << " | " << cell(l.reps)
       << " | " << cell(l.median) << " | " << cell(l.ratio) << " | " << cell(l.note) << " |\n";
  for (const std::string& s : sections) md << s;
  if (!failures.empty()) {
    md << "\n## Checks that FAILED\n\n";
    for (const std::string& f : failures) md << "- " << f << "\n";
  }
  const std::string path = o.out + "/results.md";
  std::ofstream out(path);
  out << md.str();
  if (!out) throw std::runtime_error("cannot write " + path);

  std::ofstream times(o.out + "/chart_times.dat");
  times << "# tolerances  module  adapter  library  (s per model s)\n";
  // The quotes keep a label with spaces in one column.
  for (const TimePoint& t : chartTimes)
    times << '"' << t.label << "\" " << t.module << " " << t.adapter << " " << t.library << "\n";
  std::ofstream ratios(o.out + "/chart_ratios.dat");
  ratios << "# label  ratio\n";
  for (const auto& r : chartRatios) ratios << '"' << r.first << "\" " << r.second << "\n";
}

}  // namespace bench
