/*
 * Builds random gateway calls, runs them against the loaded modules and checks what comes back,
 * while a watchdog and signal handlers report which call brought the process down. The draws of
 * one generator become a FuzzCase, which is turned into host arrays, called under a scripted clock
 * and injected failures, and then judged: the case itself says what a normal return must contain.
 * The module table and the loaded modules are made once and shared for the life of the process.
 * The crash note is file-level state, so a case has to be announced to the guard before its call
 * runs.
 */
#include "hardening_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Selects between two ways of reporting a death: under AddressSanitizer its own reports are kept
// and the note is added through its callback, otherwise the signal handlers cover memory faults
// too.
#define CELLSIM_HARDENING_SANITIZED 1
#endif

namespace hardening {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double denormal = std::numeric_limits<double>::denorm_min();

// Reads numbers separated by whitespace and stops at the first text that is not a number, without
// an error. A file cut short that way shows up only in the size check of cellModel.
std::vector<double> readValues(const std::string& name) {
  std::ifstream in(std::string(CELLSIM_TEST_DATA_DIR) + "/" + name);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// The values fill ModuleInfo by position, so their order here has to follow the order of its
// members; the same holds for the literals in allModules.
ModuleInfo cellModel(const std::string& model, int numStates, int numParams) {
  ModuleInfo info{"cellsim_" + model,
                  std::string(CELLSIM_MODULE_DIR) + "/cellsim_" + model + ".mexa64",
                  numStates,
                  numParams,
                  1,
                  readValues(model + "_p.csv"),
                  readValues(model + "_y0.csv"),
                  true};
  // modelVector and checkOutcome rely on fixtures of exactly these lengths, so a mismatch throws
  // while the module table is being built, before a call is made.
  if (info.p.size() != static_cast<size_t>(numParams) || info.y0.size() != static_cast<size_t>(numStates))
    throw std::runtime_error("fixture of " + model + " does not fit its dimensions");
  return info;
}

// Small helpers over one generator, so that the case builder reads as a
// list of choices.
class Draw {
 public:
  // Keeps a reference, so every draw advances the caller's generator. The order of draws is part
  // of what a case is: adding, removing or moving one changes the cases that a given seed
  // produces.
  explicit Draw(std::mt19937_64& rng) : rng_(rng) {}

  bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // n must be at least 1: for 0 the upper bound n - 1 wraps to the largest size_t, and the index
  // would lie anywhere.
  size_t index(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  double normal() { return std::normal_distribution<double>(0.0, 1.0)(rng_); }

  // Each entry is equally likely, so a value listed twice counts twice: in {0.0, 0.0, 0.03, 0.15,
  // 0.4, 0.8} zero comes up in a third of the draws.
  template <class T>
  T pick(std::initializer_list<T> values) {
    return *(values.begin() + index(values.size()));
  }

  // Returns a position, not a value, with probability weight over sum: {6, 1, 3} gives 0 in six
  // draws of ten, 1 in one and 2 in three.
  size_t weighted(std::initializer_list<double> weights) {
    return std::discrete_distribution<size_t>(weights)(rng_);
  }

  double special() {
    return pick({nan, inf, -inf, 0.0, -0.0, 1e300, -1e300, DBL_MAX, -DBL_MAX, denormal, 1e-310, -1e-310});
  }

  // A value in place of `v`: a special one, or `v` far off its scale.
  double hostileValue(double v) { return chance(0.7) ? special() : v * pick({-1.0, 1e6, 1e-6, 1e200}); }

 private:
  std::mt19937_64& rng_;
};

// The enumerators are argument positions. positionNames, the expected counts in makeCase and the
// literal 7 used as a bound all depend on this order and number.
enum Position { T = 0, Y0, P, U, Tolerances, Switch, YS0 };
const char* const positionNames[] = {"t", "y0", "p", "u", "tolerances", "switch", "yS0"};

// Seventeen significant digits are enough to read the same double back, so a printed case can be
// reproduced exactly (apart from the payload of a NaN).
std::string formatValue(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// Counts around the one a position expects: the boundaries and far off.
size_t perturbedCount(Draw& d, size_t expected) {
  switch (d.weighted({2, 2, 3, 3, 1})) {
    case 0: return 0;
    case 1: return 1;
    case 2: return expected > 0 ? expected - 1 : 0;
    case 3: return expected + 1;
    default: return expected * 3 + static_cast<size_t>(d.uniform(2, 200));
  }
}

// Sets rows and columns so that their product is exactly count; the values drawn afterwards have
// that length and fill the array completely.
void giveShape(Draw& d, size_t count, Argument& a) {
  if (count == 0) {
    // An empty array need not be 0x0: a shape such as 7x0 has rows but no elements, which tells a
    // check of the element count from a check of one dimension.
    const auto shape = d.pick<std::pair<size_t, size_t>>({{0, 0}, {1, 0}, {0, 1}, {0, 5}, {7, 0}});
    a.rows = shape.first;
    a.columns = shape.second;
    return;
  }
  switch (d.weighted({45, 45, 10})) {
    case 0: a.rows = 1; a.columns = count; return;
    case 1: a.rows = count; a.columns = 1; return;
    default: {
      std::vector<size_t> divisors;
      // Collects the row counts that divide count evenly: 12 gives 2, 3, 4, 6 and 12, and picking
      // 4 makes a 4x3 matrix. The list stays empty for 1 and for a prime above 60, which then
      // become a single row.
      for (size_t r = 2; r <= count && r <= 60; ++r)
        if (count % r == 0) divisors.push_back(r);
      const size_t r = divisors.empty() ? 1 : divisors[d.index(divisors.size())];
      a.rows = r;
      a.columns = count / r;
    }
  }
}

// A few entries replaced by special values or scaled far off.
void corrupt(Draw& d, std::vector<double>& values, std::string& note) {
  // Needed before the draw below, since index cannot take a size of zero.
  if (values.empty()) return;
  const int n = d.uniform(1, 3);
  for (int i = 0; i < n; ++i) {
    // The same entry can be drawn twice; the second change then starts from the already replaced
    // value, and the note lists both in order.
    const size_t k = d.index(values.size());
    values[k] = d.hostileValue(values[k]);
    note += "; [" + std::to_string(k) + "]=" + formatValue(values[k]);
  }
}

// Makes n evenly spaced times and, with probability hostility, spoils them in one of four ways.
// brief is only ever cleared here, never set, so what an earlier argument found is kept.
std::vector<double> timeValues(Draw& d, const ModuleInfo& info, size_t n, bool sensitivities, double hostility,
                               bool* brief, std::string* note) {
  // Short enough that a cell model integrates it in a fraction of a second,
  // sensitivities (75 more equations) included.
  const double span = info.cellModel ? (sensitivities ? d.pick({1e-4, 5e-4, 1e-3}) : d.pick({1e-4, 1e-3, 5e-3, 2e-2}))
                                     : d.pick({0.1, 1.0, 3.0});
  // A start away from zero shows whether a run measures time from its first entry. It has no
  // effect when n is 1, because such a run integrates from 0.
  const double start = d.chance(0.7) ? 0.0 : d.pick({-span, span, 10 * span});
  const double direction = d.chance(0.1) ? -1.0 : 1.0;
  // Backwards, the decaying modes of a cell model grow: steps shrink without
  // end, and only a wall-clock limit ends the run.
  if (direction < 0 && info.cellModel) *brief = false;
  std::vector<double> t(n);
  // A single time has its own branch because the spacing below divides by n - 1. For n = 4, start
  // 0 and span 3 the other branch gives 0, 1, 2, 3; for n = 0 its loop does nothing.
  if (n == 1) {
    t[0] = direction * span;
  } else {
    for (size_t i = 0; i < n; ++i)
      t[i] = start + direction * span * static_cast<double>(i) / static_cast<double>(n - 1);
  }
  *note = "from " + formatValue(n == 1 ? 0.0 : start) + " over " + formatValue(direction * span);
  if (n == 0 || !d.chance(hostility)) return t;
  switch (d.uniform(0, 3)) {
    case 0:
      corrupt(d, t, *note);
      *brief = false;
      break;
    case 1: {
      // A time equal to the one before it.
      const size_t k = n > 1 ? 1 + d.index(n - 1) : 0;
      // k runs from 1 to n - 1, so there is an entry before it; a lone time becomes 0, which
      // equals the start of its run. brief stays as it is, since a repeated time does not lengthen
      // the span.
      t[k] = k > 0 ? t[k - 1] : 0.0;
      *note += "; [" + std::to_string(k) + "] repeated";
      break;
    }
    case 2: {
      const double scale = d.pick({1e6, 1e300, -1e300});
      for (double& v : t) v *= scale;
      *note += "; all times scaled by " + formatValue(scale);
      *brief = false;
      break;
    }
    default:
      // With one or two times this case leaves the vector unchanged. The two positions may also
      // coincide, and the swap then does nothing.
      if (n > 2) {
        const size_t a = d.index(n), b = d.index(n);
        std::swap(t[a], t[b]);
        *note += "; [" + std::to_string(a) + "] and [" + std::to_string(b) + "] swapped";
        // The run may now go backwards.
        *brief = false;
      }
  }
  return t;
}

// A model vector: the fixture where it has values, random ones beyond.
std::vector<double> modelVector(Draw& d, const std::vector<double>& fixture, size_t n, double hostility, bool* brief,
                                std::string* note) {
  std::vector<double> v(n);
  // Entries past the end of the fixture are random, so an overlong vector still holds plausible
  // numbers and only its length is wrong.
  for (size_t i = 0; i < n; ++i) v[i] = i < fixture.size() ? fixture[i] : d.normal();
  *note = n == fixture.size() ? "fixture" : "fixture, cut or extended";
  if (d.chance(hostility)) {
    corrupt(d, v, *note);
    *brief = false;
  }
  return v;
}

double hostileTolerance(Draw& d) {
  return d.pick({0.0, -1e-6, nan, inf, -inf, 1e300, denormal, 1.0, 10.0, 1e-20, 1e-15, -0.0});
}

// Entry 0 is the relative tolerance, 1 the absolute one and 2 the wall-clock limit. All n are
// filled with noise first and the meaningful ones overwritten as far as they exist, so vectors
// that are too long or too short are covered by the same code.
std::vector<double> toleranceValues(Draw& d, const ModuleInfo& info, size_t n, bool sensitivities, double hostility,
                                    bool* brief, std::string* note) {
  std::vector<double> v(n);
  for (double& x : v) x = d.chance(0.5) ? d.special() : std::fabs(d.normal()) * 1e-4;
  if (n == 0) return v;
  // Sensitivity runs of the cell models cost seconds per millisecond of
  // model time below a relative tolerance of 1e-4.
  v[0] = info.cellModel ? (sensitivities ? d.pick({1e-3, 1e-4}) : d.pick({1e-3, 1e-4, 1e-6}))
                        : d.pick({1e-4, 1e-6, 1e-8});
  if (n > 1) v[1] = d.pick({1e-6, 1e-8});
  // The limit takes odd values even in a friendly call and does not clear brief. makeCase replaces
  // it later if something else made the call a long one.
  if (n > 2) v[2] = d.pick({nan, inf, 1e300, 100.0, 2.0, 1.0, 0.0, -0.0, -1.0, -inf, denormal, -1e300});
  *note = "";
  if (d.chance(hostility)) {
    v[0] = hostileTolerance(d);
    *note += "hostile reltol; ";
    *brief = false;
  }
  if (n > 1 && d.chance(hostility)) {
    v[1] = hostileTolerance(d);
    *note += "hostile abstol; ";
    *brief = false;
  }
  return v;
}

std::vector<double> switchValues(Draw& d, size_t n) {
  std::vector<double> v(n);
  for (double& x : v) x = d.chance(0.5) ? 1.0 : d.normal();
  if (n == 0) return v;
  // Values whose truncation wraps to 1 in 32 bits must not count as 1.
  v[0] = d.chance(0.5) ? 1.0
                       : d.pick({0.0, 1.5, 1.999, 0.999, -0.5, 2.0, -1.0, nan, inf, -inf, 1e10, -1e10, 2147483648.0,
                                 -2147483649.0, 4294967297.0, -4294967295.0, denormal, -0.0});
  return v;
}

// Draws the seventh argument as the built-in block, as zeros or as small random numbers. With the
// built-in block a given yS0 should act like none at all.
std::vector<double> initialSensitivities(Draw& d, const ModuleInfo& info, size_t n, double hostility, bool* brief,
                                         std::string* note) {
  const std::vector<double> identity = builtInSensitivities(info);
  std::vector<double> v(n);
  switch (d.weighted({6, 1, 3})) {
    case 0:
      for (size_t i = 0; i < n; ++i) v[i] = i < identity.size() ? identity[i] : d.normal();
      *note = "identity block";
      break;
    // Nothing is assigned because the vector was created with zeros.
    case 1:
      *note = "zeros";
      break;
    default:
      for (double& x : v) x = 0.1 * d.normal();
      *note = "random";
  }
  if (d.chance(hostility)) {
    corrupt(d, v, *note);
    *brief = false;
  }
  return v;
}

// Describes an array of enormous dimensions without holding any values, so size checks around 2^31
// elements can be reached without the memory.
Argument phantom(Draw& d, int position) {
  Argument a;
  a.storage = Argument::Phantom;
  // The shapes below meet the boundary from several sides: 2^16 x 2^15 is exactly 2^31 although
  // neither dimension is large, and 2^16 x 2^16 is 2^32, which becomes 0 when cut to 32 bits.
  const size_t twoTo31 = size_t{1} << 31;
  // Just below 2^31 passes the size check: not for t, whose length sizes
  // the outputs.
  const auto shape = position >= 1 && d.chance(0.3)
                         ? std::pair<size_t, size_t>{1, twoTo31 - 1}
                         : d.pick<std::pair<size_t, size_t>>(
                               {{1, twoTo31}, {twoTo31, 1}, {size_t{1} << 16, size_t{1} << 15},
                                {size_t{1} << 16, size_t{1} << 16}, {1, twoTo31 + 1}});
  a.rows = shape.first;
  a.columns = shape.second;
  a.note = "phantom";
  return a;
}

}  // namespace

const std::vector<ModuleInfo>& allModules() {
  // Built on the first call, which also reads the fixture files, and never changed afterwards, so
  // references to its entries stay valid for the rest of the run.
  static const std::vector<ModuleInfo> modules = {
      {"cellsim_testmodel", std::string(CELLSIM_TEST_MODULE_DIR) + "/cellsim_testmodel.mexa64", 3, 3, 2,
       {2.0, 3.0, 1.0}, {0.2, 1.0, 0.5}, false},
      // Its free-step outputs capped at 20 columns: the refusal of a run
      // that needs more is reached at once.
      {"cellsim_testmodel_capped", std::string(CELLSIM_TEST_MODULE_DIR) + "/cellsim_testmodel_capped.mexa64", 3, 3, 2,
       {2.0, 3.0, 1.0}, {0.2, 1.0, 0.5}, false},
      cellModel("wren", 23, 52),
      cellModel("lark", 23, 51),
      cellModel("finch", 23, 52),
      cellModel("heron", 23, 51),
      cellModel("robin", 20, 50),
  };
  return modules;
}

const ModuleInfo& moduleInfo(const std::string& name) {
  for (const ModuleInfo& info : allModules())
    if (info.name == name) return info;
  throw std::invalid_argument("no module " + name);
}

// Loads each module once per process and returns the same object afterwards. The map owns it
// through a pointer and nothing is erased, so the reference stays valid.
const Module& load(const ModuleInfo& info) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Module>> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  // Looking up a new name inserts an empty pointer. If the constructor below throws, the entry
  // stays empty and the next call tries again.
  std::unique_ptr<Module>& module = loaded[info.name];
  if (!module) module = std::make_unique<Module>(info.path);
  return *module;
}

// Truncates as a double, not through an integer: 1.5 and 1.999 count as on, 0.999 does not,
// 4294967297 stays what it is instead of wrapping to 1, and NaN compares unequal.
bool switchOn(double first) { return std::trunc(first) == 1.0; }

// The block holds one vector of numStates values for each parameter, all zero, followed by one for
// each initial value, together the identity.
std::vector<double> builtInSensitivities(const ModuleInfo& info) {
  std::vector<double> block(info.sensRows(), 0.0);
  const size_t n = static_cast<size_t>(info.numStates);
  // A step of n + 1 walks down the diagonal of the identity part: with 3 states and 3 parameters
  // the ones are at 9, 13 and 17.
  for (size_t j = 0; j < n; ++j) block[static_cast<size_t>(info.numParams) * n + j * (n + 1)] = 1.0;
  return block;
}

// Derives a separate generator from the seed, the module name and the case index, so one case can
// be built again without drawing those before it, and modules get different cases for the same
// seed.
std::mt19937_64 caseGenerator(uint64_t seed, const ModuleInfo& info, long index) {
  uint32_t nameHash = 2166136261u;
  for (char ch : info.name) nameHash = (nameHash ^ static_cast<unsigned char>(ch)) * 16777619u;
  const uint64_t i = static_cast<uint64_t>(index);
  // seed_seq keeps only 32 bits of each value, so the 64-bit numbers are passed in halves;
  // otherwise seeds that differ only in their upper half would give the same cases.
  std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), nameHash,
                         static_cast<uint32_t>(i), static_cast<uint32_t>(i >> 32)};
  return std::mt19937_64(sequence);
}

// Draws the argument count and a hostility first, then each argument, then the injected failures,
// and last a limit for calls that may run long. The limit has to come last because it depends on
// what all the arguments did to brief.
FuzzCase makeCase(const ModuleInfo& info, std::mt19937_64& rng) {
  Draw d(rng);
  FuzzCase c;
  // The weights add up to 100, so they read as percentages for 0 to 9 arguments: 40 for five, 22
  // for six, 20 for seven, 11 for too few and 7 for more than seven.
  const int nrhs = static_cast<int>(d.weighted({3, 2, 2, 2, 2, 40, 22, 20, 4, 3}));
  // How far this call strays from a good one: a spread from calls that pass
  // every check to calls that fail the first.
  const double hostility = d.pick({0.0, 0.0, 0.03, 0.15, 0.4, 0.8});
  // Goes by the argument count alone. The switch is drawn later and may turn out off, but spans
  // and tolerances have to be chosen now as if it were on.
  const bool sensitivityArguments = nrhs >= 6;
  c.nlhs = sensitivityArguments && d.chance(0.6) ? 3 : d.uniform(0, 4);

  size_t timeCount = 0;
  // Free-step runs of the cell models are rarer: the test model's small
  // blocks exercise the same code further.
  const size_t kind = sensitivityArguments ? (d.chance(0.85) ? 2 : static_cast<size_t>(d.uniform(0, 1)))
                                           : d.weighted({25, info.cellModel ? 4.0 : 25.0, 50});
  // The number of times selects the kind of run: one for a single time, two for free steps, three
  // or more for fixed times.
  switch (kind) {
    case 0: timeCount = 1; break;
    case 1: timeCount = 2; break;
    default:
      timeCount = static_cast<size_t>(d.chance(0.05) ? d.uniform(200, 2000) : d.uniform(3, 10));
  }
  // Indexed by Position and only seven long, hence the test of position before each use; arguments
  // beyond it get a small count of their own.
  const size_t expected[] = {timeCount,
                             static_cast<size_t>(info.numStates),
                             static_cast<size_t>(info.numParams),
                             static_cast<size_t>(info.numInputs),
                             3,
                             1,
                             info.sensRows()};

  // Whether the call can only integrate briefly. Whatever hostile reaches
  // the integrator clears it, and the call then gets a wall-clock limit.
  bool brief = true;
  for (int position = 0; position < nrhs; ++position) {
    Argument a;
    size_t count = position < 7 ? expected[position] : static_cast<size_t>(d.pick({0, 1, 2, 5}));
    if (position < 7 && d.chance(hostility)) count = perturbedCount(d, count);
    // An argument of another class is passed as zeros. Only one that stays double can become
    // sparse or complex, since the two changes are alternatives.
    if (d.chance(position < 7 ? hostility * 0.3 : 0.5)) {
      a.classId = d.pick({mxSINGLE_CLASS, mxCHAR_CLASS, mxLOGICAL_CLASS, mxUNKNOWN_CLASS, mxCELL_CLASS,
                          mxSTRUCT_CLASS, mxFUNCTION_CLASS, mxOBJECT_CLASS});
      a.storage = Argument::Zeros;
    } else if (d.chance(position < 7 ? hostility * 0.15 : 0.2)) {
      a.form = d.chance(0.5) ? Argument::Sparse : Argument::Complex;
    }
    // Comes before the values, which are then drawn for the same count; the copy in buildArgs
    // relies on the two agreeing.
    giveShape(d, count, a);
    if (a.storage == Argument::Values) {
      switch (position) {
        case T: a.values = timeValues(d, info, count, sensitivityArguments, hostility, &brief, &a.note); break;
        case Y0: a.values = modelVector(d, info.y0, count, hostility, &brief, &a.note); break;
        case P: a.values = modelVector(d, info.p, count, hostility, &brief, &a.note); break;
        case Tolerances:
          a.values = toleranceValues(d, info, count, sensitivityArguments, hostility, &brief, &a.note);
          break;
        case Switch: a.values = switchValues(d, count); break;
        case YS0: a.values = initialSensitivities(d, info, count, hostility, &brief, &a.note); break;
        default:  // u, which nothing reads, and arguments beyond the seventh
          a.values.resize(count);
          for (double& v : a.values) v = d.chance(0.8) ? d.normal() : d.special();
      }
    }
    if (a.form == Argument::Complex) {
      // A zero imaginary part still makes the array complex.
      const bool zero = d.chance(0.5);
      a.imaginary.resize(a.values.size());
      for (double& v : a.imaginary) v = zero ? 0.0 : d.normal();
    }
    c.args.push_back(std::move(a));
  }
  // Replaces a finished argument, so the note and values drawn for it are lost, while any effect
  // they had on brief remains.
  if (nrhs > 0 && d.chance(0.01)) {
    const int position = d.uniform(0, nrhs - 1);
    c.args[static_cast<size_t>(position)] = phantom(d, position);
  }

  // The number is how many creations still succeed: 0 makes the first one fail. Resizes are
  // counted separately.
  if (d.chance(0.08)) c.failCreateAfter = d.uniform(0, 3);
  if (d.chance(0.08)) c.failReallocAfter = d.uniform(0, 4);
  if (!brief && nrhs > Tolerances) {
    Argument& tol = c.args[Tolerances];
    // Written as a negated comparison so that NaN is caught along with limits above 2; limits of
    // at most 2, negative ones included, are kept.
    if (tol.storage == Argument::Values && tol.count() == 3 && !(tol.values[2] <= 2.0)) {
      tol.values[2] = d.pick({-1.0, -1.0, -1.0, -inf, 0.0, 0.5, 1.0, 2.0});
      tol.note += "maxtime bounded";
    }
  }
  // The test model's gateway clock reads 0 unless scripted, and a free-step
  // run calls the integrator one step at a time, each call with a budget of
  // its own: only the gateway's check bounds such a run, so a call that may
  // run long gets a clock that passes its limit after a few stored points.
  if (!info.cellModel && (!brief || d.chance(0.3))) {
    // The first zero is the start stamp and the others are checks that pass, so with three zeros
    // the third check after the stamp reads the late value. 1000 lies beyond the bounded limit of
    // at most 2; the smaller values for brief calls may or may not exceed theirs.
    c.gatewayClock.assign(static_cast<size_t>(d.uniform(1, 6)), 0);
    c.gatewayClock.push_back(brief ? d.pick<std::time_t>({1, 3, 1000}) : 1000);
  }
  return c;
}

std::string describe(const FuzzCase& c) {
  std::ostringstream out;
  out << "nlhs " << c.nlhs << ", " << c.args.size() << " arguments";
  if (c.failCreateAfter >= 0) out << ", creation fails after " << c.failCreateAfter;
  if (c.failReallocAfter >= 0) out << ", resize fails after " << c.failReallocAfter;
  if (!c.gatewayClock.empty()) {
    out << ", gateway clock {";
    for (size_t i = 0; i < c.gatewayClock.size(); ++i) out << (i ? ", " : "") << c.gatewayClock[i];
    out << "}";
  }
  for (size_t i = 0; i < c.args.size(); ++i) {
    const Argument& a = c.args[i];
    out << "\n  " << (i < 7 ? positionNames[i] : "extra") << ": ";
    switch (a.classId) {
      case mxDOUBLE_CLASS: out << "double"; break;
      case mxSINGLE_CLASS: out << "single"; break;
      case mxCHAR_CLASS: out << "char"; break;
      case mxLOGICAL_CLASS: out << "logical"; break;
      case mxCELL_CLASS: out << "cell"; break;
      case mxSTRUCT_CLASS: out << "struct"; break;
      case mxFUNCTION_CLASS: out << "function handle"; break;
      case mxOBJECT_CLASS: out << "object"; break;
      default: out << "unknown class"; break;
    }
    out << " " << a.rows << "x" << a.columns;
    if (a.storage == Argument::Phantom) out << " phantom";
    if (a.form == Argument::Sparse) out << " sparse";
    if (a.form == Argument::Complex) out << " complex";
    if (a.storage == Argument::Values && !a.values.empty()) {
      out << " [";
      // Up to eight values are printed in full, longer vectors only by their first three. Replaced
      // entries further on are still visible, because corrupt writes their index and value into
      // the note.
      const size_t shown = a.values.size() <= 8 ? a.values.size() : 3;
      for (size_t k = 0; k < shown; ++k) out << (k ? ", " : "") << formatValue(a.values[k]);
      if (shown < a.values.size()) out << ", ...";
      out << "]";
    }
    if (!a.note.empty()) out << " (" << a.note << ")";
  }
  return out.str();
}

// Creates one host array for each argument, in call order. Storage decides first: form matters
// only for arrays that carry values.
std::unique_ptr<Args> buildArgs(const FuzzCase& c) {
  auto args = std::make_unique<Args>();
  for (const Argument& a : c.args) {
    switch (a.storage) {
      case Argument::Values: {
        if (a.form == Argument::Sparse) {
          args->add(host::createSparse(a.rows, a.columns, a.values));
          break;
        }
        if (a.form == Argument::Complex) {
          args->add(host::createComplex(a.rows, a.columns, a.values, a.imaginary));
          break;
        }
        mxArray* array = host::createArray(mxDOUBLE_CLASS, a.rows, a.columns);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!a.values.empty()) std::memcpy(mxGetPr(array), a.values.data(), a.values.size() * sizeof(double));
        args->add(array);
        break;
      }
      case Argument::Zeros: args->add(host::createArray(a.classId, a.rows, a.columns)); break;
      case Argument::Phantom: args->add(host::createPhantomArray(a.classId, a.rows, a.columns)); break;
    }
  }
  return args;
}

// The arguments are built before the failures are armed, so creating them cannot use up the
// countdown meant for the gateway.
Result runCase(const Module& module, const FuzzCase& c) {
  auto args = buildArgs(c);
  host::scriptClock(c.gatewayClock);
  host::failCreateAfter(c.failCreateAfter);
  host::failReallocAfter(c.failReallocAfter);
  Result result = cellsim_test::call(module, c.nlhs, *args);
  // Host settings are global and would carry over into the next call, so the failures are disarmed
  // and the clock script is emptied.
  host::failCreateAfter(-1);
  host::failReallocAfter(-1);
  host::scriptClock({});
  return result;
}

namespace {

// Compares representations, not values: a NaN equals the same NaN, while 0.0 and -0.0 differ.
// Hostile inputs that must come back untouched need both.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Arrays are stored column by column, so column k starts k * rows values in.
std::vector<double> columnOf(const mxArray* array, size_t column) {
  const size_t rows = mxGetM(array);
  const double* data = mxGetPr(array) + column * rows;
  return std::vector<double>(data, data + rows);
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

// Checks in order of dependence: that the call returned, that its arguments could be accepted, the
// slots, the dimensions, and only then the contents. The ASSERT macros return from this function,
// so later steps can rely on earlier ones.
void checkOutcome(const ModuleInfo& info, const FuzzCase& c, const Result& result) {
  const int nrhs = static_cast<int>(c.args.size());
  if (result.raised()) {
    // A raised error is an acceptable outcome for any case as long as some text came with it;
    // nothing further is checked.
    EXPECT_FALSE(result.error().empty() && result.console().empty()) << "a failure without any explanation";
    return;
  }
  EXPECT_EQ(result.error(), "");
  // Errors end the call; a call that returns may only have warned.
  EXPECT_EQ(result.console().find("ERROR"), std::string::npos) << "an error printed by a call that returned";
  if (nrhs == 0) {
    for (size_t i = 0; i < result.slots.size(); ++i) EXPECT_EQ(result.slots[i], nullptr) << "slot " << i;
    return;
  }
  // A normal return passed every check: the arguments are what the call
  // interface demands, so the case itself says what must come back.
  ASSERT_GE(nrhs, 5) << "a call with " << nrhs << " arguments returned normally";
  const Argument& t = c.args[T];
  ASSERT_TRUE(t.isDouble() && t.storage == Argument::Values && t.count() >= 1)
      << "a time vector that is not a non-empty double array was accepted";
  const size_t n = t.count();
  // A phantom array reads as zeros.
  const auto valuesOf = [](const Argument& a, size_t count) {
    // A phantom has no values in the case, so its zeros are made up here. For any other argument
    // count must not exceed the number of values.
    if (a.storage == Argument::Phantom) return std::vector<double>(count, 0.0);
    return std::vector<double>(a.values.begin(), a.values.begin() + static_cast<long>(count));
  };
  // The count is tested first because a call with five arguments has no switch to look at. A
  // phantom switch reads as 0 and therefore as off.
  const bool sensitivities = nrhs >= 6 && switchOn(valuesOf(c.args[Switch], 1).at(0));
  // Sparse and complex arrays are refused wherever numbers are read.
  for (int position = 0; position < nrhs && position < 7; ++position) {
    // u is never read, and yS0 only when sensitivities are on, so a sparse or complex array in
    // those places is no reason to refuse a call.
    const bool read = position != U && (position != YS0 || sensitivities);
    if (read) {
      EXPECT_EQ(c.args[position].form, Argument::Full)
          << "a sparse or complex " << positionNames[position] << " was accepted";
    }
  }
  // The fixed-times and the free-step warning share these words, so one search recognises both.
  const bool timedOut = result.console().find("Simulation time exceeded") != std::string::npos;

  const mxArray* times = nullptr;
  const mxArray* states = nullptr;
  const mxArray* sens = nullptr;
  // Slot 0 changes its meaning with the number of outputs: it holds the times when none is
  // requested, the states when exactly one is, and the times again from two on, with the states in
  // slot 1.
  switch (c.nlhs) {
    case 0: times = result.slot(0); break;
    case 1: states = result.slot(0); break;
    default:
      times = result.slot(0);
      states = result.slot(1);
      if (c.nlhs >= 3) {
        sens = result.slot(2);
        EXPECT_EQ(sens != nullptr, sensitivities) << "third slot against the switch";
      }
      for (int i = 3; i < c.nlhs; ++i) EXPECT_EQ(result.slot(i), nullptr) << "slot " << i << " filled";
  }
  if (c.nlhs != 1) {
    ASSERT_NE(times, nullptr) << "no time output";
  }
  if (c.nlhs >= 1) {
    ASSERT_NE(states, nullptr) << "no state output";
  }

  // Either output may be absent, but the assertions above leave at least one of them non-null for
  // every nlhs.
  const size_t columns = mxGetN(times != nullptr ? times : states);
  if (times != nullptr) {
    EXPECT_EQ(mxGetM(times), 1u) << "rows of the time output";
  }
  if (states != nullptr) {
    EXPECT_EQ(mxGetM(states), static_cast<size_t>(info.numStates)) << "rows of the state output";
    EXPECT_EQ(mxGetN(states), columns) << "columns of the state output";
  }
  if (sens != nullptr) {
    EXPECT_EQ(mxGetM(sens), info.sensRows()) << "rows of the sensitivity output";
    EXPECT_EQ(mxGetN(sens), columns) << "columns of the sensitivity output";
  }
  // The checks below read through raw pointers using these dimensions, so a wrong one has to end
  // the function here. An earlier failure in the same test ends it as well.
  if (::testing::Test::HasFailure()) return;

  // A single-time run returns only its end point. The comparison of column 0 with the initial
  // values further down does not apply to it, hence the early return.
  if (n == 1) {
    EXPECT_EQ(columns, 1u) << "a single-time run";
    if (times != nullptr) {
      EXPECT_TRUE(sameBits(mxGetPr(times)[0], t.values[0])) << "its time";
    }
    return;
  }
  ASSERT_GE(columns, 1u);
  if (n == 2) {
    EXPECT_GE(columns, 2u) << "a free-step run returns its start and at least one step";
    if (times != nullptr) {
      const double* tv = mxGetPr(times);
      EXPECT_TRUE(sameBits(tv[0], t.values[0])) << "the first time of a free-step run";
      // Non-decreasing only: far from zero (|t| beyond about 1e21, where the
      // largest step of 1e5 falls below half an ulp) a step leaves t as it was.
      for (size_t k = 1; k < columns; ++k)
        EXPECT_LE(tv[k - 1], tv[k]) << "free-step times going back at column " << k;
      // A run that timed out ends at the step it had reached, not at the requested end.
      if (!timedOut) {
        EXPECT_TRUE(sameBits(tv[columns - 1], t.values[1])) << "the last time of a free-step run";
      }
    }
  } else {
    // The point stored just before the time-out is dropped, so even a time-out at the last of ten
    // points leaves nine.
    if (timedOut) {
      EXPECT_LT(columns, n) << "a fixed-times run that timed out";
    } else {
      EXPECT_EQ(columns, n) << "a fixed-times run";
    }
    // The bound on columns keeps the range below inside the requested times after the count check
    // has failed, as EXPECT does not return.
    if (times != nullptr && columns <= n) {
      const std::vector<double> head(t.values.begin(), t.values.begin() + static_cast<long>(columns));
      const std::vector<double> returned(mxGetPr(times), mxGetPr(times) + columns);
      EXPECT_TRUE(sameBits(returned, head)) << "the times of a fixed-times run are its requested times";
    }
  }
  if (states != nullptr) {
    // Bitwise, so an initial state holding NaN or infinity must also come back as given.
    EXPECT_TRUE(sameBits(columnOf(states, 0), c.args[Y0].values)) << "the first state column";
  }
  if (sens != nullptr) {
    std::vector<double> first = builtInSensitivities(info);
    if (nrhs >= 7) {
      // yS0 may be longer than the block; only its head is used and compared.
      ASSERT_GE(c.args[YS0].count(), first.size());
      first = valuesOf(c.args[YS0], first.size());
    }
    EXPECT_TRUE(sameBits(columnOf(sens, 0), first)) << "the first sensitivity column";
  }
}

// ---------------------------------------------------------------------------

namespace {

// The note lives in static storage and goes out through write, because a signal handler must not
// allocate or use stdio. noteFd is where the user can still see it while stderr is redirected.
std::atomic<int> noteFd{2};
char note[16384];
std::atomic<bool> noteArmed{false};
std::atomic<bool> noteWritten{false};

// write may take only part of the text, so the rest is sent again; an error gives up, since
// nothing more can be done while dying.
void writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void writeNote(const char* why) {
  // The exchange lets only the first caller print, whether that is the watchdog, a signal or the
  // sanitizer callback. Testing noteArmed first keeps an unarmed call from using up that one
  // chance.
  if (!noteArmed.load() || noteWritten.exchange(true)) return;
  const int fd = noteFd.load();
  // The lengths are counted by hand and must follow the text: these are five characters, the later
  // literal nineteen.
  writeAll(fd, "\n*** ", 5);
  writeAll(fd, why, std::strlen(why));
  writeAll(fd, " during this case:\n", 19);
  writeAll(fd, note, std::strlen(note));
  writeAll(fd, "\n", 1);
}

void onDeath() { writeNote("the process died"); }

// After the note the default action is restored and the signal raised again, so the process still
// dies of the original signal and its parent sees that.
void onSignal(int signal) {
  writeNote("fatal signal");
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

// Sends descriptor 2 to /dev/null and keeps a copy of the old one for the crash note and the
// sanitizer reports. Setting CELLSIM_FUZZ_STDERR, to whatever value, leaves stderr alone.
QuietStderr::QuietStderr() {
  if (std::getenv("CELLSIM_FUZZ_STDERR") != nullptr) return;
  std::fflush(stderr);
  saved_ = ::dup(2);
  const int devnull = ::open("/dev/null", O_WRONLY);
  if (saved_ < 0 || devnull < 0) return;
  ::dup2(devnull, 2);
  ::close(devnull);
  noteFd = saved_;
#ifdef CELLSIM_HARDENING_SANITIZED
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved_)));
#endif
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  // Flushed before the descriptor is switched back, so that text still buffered goes to /dev/null
  // and not to the restored stderr.
  std::fflush(stderr);
  ::dup2(saved_, 2);
#ifdef CELLSIM_HARDENING_SANITIZED
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
#endif
  // Must come before the close, or a late note would be written to a closed descriptor.
  noteFd = 2;
  ::close(saved_);
}

// The mutex guards stop, active and started, which the watchdog thread shares with the caller.
// limit is set before the thread starts and only read afterwards.
struct CaseGuard::State {
  double limit;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool active = false;
  std::chrono::steady_clock::time_point started;
  std::thread watchdog;
};

CaseGuard::CaseGuard(double callLimitSeconds) : state_(std::make_unique<State>()) {
  state_->limit = callLimitSeconds;
#ifdef CELLSIM_HARDENING_SANITIZED
  // The sanitizers report memory faults themselves; the note follows.
  __sanitizer_set_death_callback(onDeath);
  // The sanitizer handles memory faults and runs the callback itself; these two signals get the
  // handler in addition.
  for (int signal : {SIGABRT, SIGILL}) ::signal(signal, onSignal);
#else
  (void)onDeath;
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal, onSignal);
#endif
  // The thread keeps a plain pointer to the state, which is valid because the destructor joins it
  // before the state is released.
  State* s = state_.get();
  s->watchdog = std::thread([s] {
    std::unique_lock<std::mutex> lock(s->mutex);
    while (!s->stop) {
      // Wakes at least about every 200 ms, so a call may overrun its limit by roughly that much
      // before it is noticed. Early wake-ups do no harm, as both conditions are tested again.
      s->wake.wait_for(lock, std::chrono::milliseconds(200));
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s->started).count();
      // active is tested as well because started has no meaning before the first begin and is
      // stale after end.
      if (s->active && seconds > s->limit) {
        writeNote("a call exceeded the time limit of the hardening tests");
        // A call hanging in this process cannot be interrupted from another thread, so the whole
        // process ends. The SIGABRT handler then tries to write a note too, but this one has
        // already been printed.
        std::abort();
      }
    }
  });
}

CaseGuard::~CaseGuard() {
  {
    // stop is set under the mutex so that the watchdog cannot miss it between its test and its
    // wait. The lock is released before the join, because the thread needs it to leave its loop.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
  state_->watchdog.join();
  noteArmed = false;
#ifdef CELLSIM_HARDENING_SANITIZED
  __sanitizer_set_death_callback(nullptr);
  for (int signal : {SIGABRT, SIGILL}) ::signal(signal, SIG_DFL);
#else
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal, SIG_DFL);
#endif
}

void CaseGuard::begin(const std::string& description) {
  // Disarmed while the buffer is rewritten, so that a crash in between does not print a
  // half-copied description.
  noteArmed = false;
  // Longer descriptions are cut to 16383 characters; strncpy does not terminate a cut copy, so the
  // next line does.
  std::strncpy(note, description.c_str(), sizeof note - 1);
  note[sizeof note - 1] = '\0';
  noteArmed = true;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->active = true;
  // The time starts anew with every case, after the note is in place, so the limit applies to one
  // case and not to the whole run.
  state_->started = std::chrono::steady_clock::now();
}

// Stops only the timing. The note stays armed, so a crash before the next begin is still reported
// with this case.
void CaseGuard::end() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->active = false;
}

uint64_t environmentNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal: 0x10 is 16 and 010 is 8.
  // Text that is not a number gives 0, not the fallback.
  return std::strtoull(text, nullptr, 0);
}

// The fallback serves only an unset or empty variable; other text that is not a number gives 0.
double environmentDouble(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtod(text, nullptr);
}

Argument row(std::vector<double> values) {
  Argument a;
  a.rows = 1;
  // The size is taken before the vector is moved away in the next statement.
  a.columns = values.size();
  a.values = std::move(values);
  return a;
}

Argument column(std::vector<double> values) {
  Argument a = row(std::move(values));
  // Turns 1 x n into n x 1; the values keep their order, since a vector is stored the same way in
  // both shapes.
  std::swap(a.rows, a.columns);
  return a;
}

}  // namespace hardening
