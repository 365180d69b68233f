// What the rows of the benchmark share: the options and spans of the run,
// the wren fixture and module, the results table being filled, and the
// measurements that more than one row reads (taken once, by the first row
// that asks).
#ifndef CELLSIM_BENCH_BENCH_H
#define CELLSIM_BENCH_BENCH_H

#include "common.h"
#include "direct_driver.h"
#include "gateway/gateway.h"
#include "model/wren.h"
#include "module_call.h"
#include "rhs_bench.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int numStates = wren::numStates;
constexpr int numParams = wren::numParams;
constexpr int numSens = numParams + numStates;
// One block of the free-step outputs: blockSize columns of time and state,
// what a run would take if it reserved the block at once.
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
  double span4 = 0.1, dt4 = 1e-3;
  std::vector<std::pair<double, double>> tolerances4 = {{1e-6, 1e-8}, {1e-8, 1e-8}};
  int repsSens = 3, repsPlain4 = 9, repsFd = 3;
  std::vector<FreeStepCase> freeSteps;
  // Row 7: the five modules' fixture runs compared bit for bit over span7
  // (at tolerances12), cellsim_wren timed over span12, reps7 pairs; a
  // sensitivity run over span7Sens.
  double span7 = 3;
  int reps7 = 9;
  double span7Sens = 0.02, dt7Sens = 1e-3;
  double reltol7Sens = 1e-6, abstol7Sens = 1e-8;
  int reps7Sens = 3;
  // Row 6: one beat from the fixture, each solver over a ladder of
  // reltols, abstol = reltol × abstolFactor6 for every run. The speed ratio
  // is taken at the errors that the peers reach with the reltols ratioAt6.
  double span6 = 2;
  std::vector<double> moduleLadder6 = {1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12};
  std::vector<double> ode15sLadder6 = {1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
  std::vector<double> lsodeLadder6 = {1e-4, 1e-6, 1e-8, 1e-10};
  std::vector<double> ratioAt6 = {1e-8, 1e-10};
  double referenceReltol6 = 1e-13, checkReltol6 = 1e-12;
  double abstolFactor6 = 1e-2;
  int reps6 = 5;           // at most, per run,
  double budget6 = 1;      // while its runs so far took less than this, s;
  int ode15sRepeats6 = 3;  // but ode15s this often at the reltols ratioAt6
};

struct Options {
  bool smoke = false;
  std::string data, modules, mathcount, octaveScripts, octave, octaveModules, out;
  std::string debianModules;  // the modules linked against Debian's library; empty: none
  std::string rows;           // comma-separated row numbers; empty: all
};

// One line of the results table.
struct Line {
  std::string row, measure, inputs, reps, median, ratio, note;
};

// The fixed-times runs of cellsim_wren at one pair of tolerances through
// the module, the adapter alone and the library, interleaved (rows 1 and 2).
struct FixedTimesRuns {
  std::vector<double> tModule, tLibrary, tAdapter;
  DirectRun counted;  // the direct driver's run with the counting wrapper
  bool moduleSame = false, adapterSame = false, librarySame = false;  // each bit-identical to `counted`
};

// One right-hand-side evaluation against the math calls it makes (row 3).
struct RhsCost {
  RhsBenchResult timing;
  std::string counts;  // "exp N, log N, pow N, sqrt N"
  size_t calls = 0;    // math calls per evaluation
};

struct Bench {
  Bench(const Options& options, const Config& config);

  const Options o;
  const Config c;
  const Fixture fixture;  // wren's
  LoadedModule wren;      // in the stand-in host
  std::string work;       // scratch files of the run, under the output folder

  std::vector<Line> lines;
  std::vector<std::string> sections;  // markdown after the table, in order
  std::vector<std::string> failures;  // checks that make the figures meaningless
  std::vector<std::pair<std::string, double>> chartRatios;
  struct TimePoint {
    std::string label;
    double module, adapter, library;  // s per model s
  };
  std::vector<TimePoint> chartTimes;

  static void progress(const std::string& what);
  void fail(const std::string& what) { failures.push_back(what); }

  ModuleArguments moduleArgs(const std::vector<double>& times, double reltol, double abstol) const;
  std::string wrenPath() const { return o.modules + "/cellsim_wren.mexa64"; }
  // Octave and an Octave build of cellsim_wren are both at hand.
  bool octaveModuleRuns() const { return !octaveModule_.empty() && !o.octave.empty(); }
  std::string octaveSkipped() const;

  const FixedTimesRuns& fixedTimes(double reltol, double abstol);
  const RhsCost& rhsCost();

  // results.md and the chart's data files.
  void writeResults() const;

 private:
  std::string octaveModule_;
  std::map<std::pair<double, double>, FixedTimesRuns> fixedTimes_;
  std::optional<RhsCost> rhsCost_;
};

}  // namespace bench

#endif
