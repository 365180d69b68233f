// Shared pieces of the hardening tests: the modules under test with their
// dimensions and fixtures, a random case builder whose cases can be replayed
// from a seed and an index, the checks every returned call must pass, and
// the guards that turn a crash or a hang into a report naming the case.
#ifndef CELLSIM_TESTS_HARDENING_SUPPORT_H
#define CELLSIM_TESTS_HARDENING_SUPPORT_H

#include "module_loader.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hardening {

using cellsim_test::Args;
using cellsim_test::Module;
using cellsim_test::Result;

struct ModuleInfo {
  std::string name;
  std::string path;
  int numStates;
  int numParams;
  int numInputs;
  std::vector<double> p;   // a parameter vector the model runs well with
  std::vector<double> y0;  // and an initial state
  bool cellModel;          // real clocks and a costly right-hand side

  int numSens() const { return numParams + numStates; }
  size_t sensRows() const { return static_cast<size_t>(numStates) * static_cast<size_t>(numSens()); }
};

// The test models first, then the five deliverables.
const std::vector<ModuleInfo>& allModules();
const ModuleInfo& moduleInfo(const std::string& name);
// Loaded once and kept for the whole process, so that threads can share it.
const Module& load(const ModuleInfo& info);

// One argument array as a case describes it.
struct Argument {
  enum Storage { Values, Zeros, Phantom } storage = Values;
  // Values only: kept as a sparse array, or as a complex one with this
  // imaginary part.
  enum Form { Full, Sparse, Complex } form = Full;
  mxClassID classId = mxDOUBLE_CLASS;
  size_t rows = 0;
  size_t columns = 0;
  std::vector<double> values;  // Values: rows * columns doubles, column-major
  std::vector<double> imaginary;
  std::string note;            // how the values came about, for the description

  size_t count() const { return rows * columns; }
  bool isDouble() const { return classId == mxDOUBLE_CLASS; }
};

// A row or column of doubles as an argument.
Argument row(std::vector<double> values);
Argument column(std::vector<double> values);

struct FuzzCase {
  int nlhs = 0;
  std::vector<Argument> args;
  int failCreateAfter = -1;                // host fault switches; negative: off
  int failReallocAfter = -1;
  std::vector<std::time_t> gatewayClock;   // scripted readings (test model only)
};

// The generator of case `index` of a run with `seed` on one module: each case
// has a generator of its own, so that one case replays without the others.
std::mt19937_64 caseGenerator(uint64_t seed, const ModuleInfo& info, long index);
FuzzCase makeCase(const ModuleInfo& info, std::mt19937_64& rng);
std::string describe(const FuzzCase& c);
std::unique_ptr<Args> buildArgs(const FuzzCase& c);

// Calls the module with the case's faults armed and its clock scripted, and
// runs the checks of cellsim_test::call; everything is disarmed afterwards.
Result runCase(const Module& module, const FuzzCase& c);

// What a call that ended must show: a failure explains itself; a normal
// return fills the slots the requested outputs call for, with the rows of
// each output, one column count for all of them, and the times and first
// columns that the arguments determine.
void checkOutcome(const ModuleInfo& info, const FuzzCase& c, const Result& result);

// Whether the sensitivity switch with this first value turns sensitivities on.
bool switchOn(double first);

// The identity block for the initial values, zeros for the parameters.
std::vector<double> builtInSensitivities(const ModuleInfo& info);

// While it lives, the process's standard error stream (where the integrator
// writes its diagnostics, thousands of lines in a random run) goes to
// /dev/null; sanitizer reports and crash notes still reach the real stream.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Names the case under way if the process dies (signal, sanitizer report,
// abort) or if one call takes longer than `callLimitSeconds`, in which case
// the process is aborted: a hang must not pass as a slow test.
class CaseGuard {
 public:
  explicit CaseGuard(double callLimitSeconds);
  ~CaseGuard();
  CaseGuard(const CaseGuard&) = delete;
  CaseGuard& operator=(const CaseGuard&) = delete;

  void begin(const std::string& description);
  void end();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An environment variable as a number, or `fallback` when unset or empty.
uint64_t environmentNumber(const char* name, uint64_t fallback);
double environmentDouble(const char* name, double fallback);

}  // namespace hardening

#endif
