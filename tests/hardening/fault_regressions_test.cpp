// Faults that the random calls found, each shown by the smallest calls that
// have it. A test whose fault is not fixed yet carries the DISABLED_ prefix,
// so that the suite stays green; the prefix goes with the fix.
#include "hardening_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <limits>
#include <thread>

namespace hardening {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

enum class Ending { Finished, ChecksFailed, StillRunning, Crashed };

std::ostream& operator<<(std::ostream& out, Ending e) {
  switch (e) {
    case Ending::Finished: return out << "finished";
    case Ending::ChecksFailed: return out << "finished, but failed the per-call checks";
    case Ending::StillRunning: return out << "still running at the deadline";
    default: return out << "crashed";
  }
}

// Runs `call` in a child process, so that a call that hangs is killed at the
// deadline instead of stalling the suite; the child's own checks count.
Ending inChildWithin(double seconds, const std::function<void()>& call) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    call();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  if (child < 0) return Ending::Crashed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return Ending::StillRunning;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status)) return Ending::Crashed;
  return WEXITSTATUS(status) == 0 ? Ending::Finished : Ending::ChecksFailed;
}

FuzzCase fixtureCall(const ModuleInfo& info, std::vector<double> t, double maxtime) {
  FuzzCase c;
  c.nlhs = 2;
  c.args = {row(std::move(t)), row(info.y0), row(info.p), row({0.0}), row({1e-4, 1e-8, maxtime})};
  return c;
}

// ---------------------------------------------------------------------------
// A start that gives the integrator a step size that is not a number: the
// derivatives or the error weights at the start are not finite, or the span
// is so small (a denormal) that the library's initial-step estimate divides
// zero by zero. The library retries such a step up to the gateway's limit of
// 1,000,000 convergence failures, since its test |h| <= hmin never holds for
// NaN, and the wall-clock limit, checked only between steps, never gets a
// say; nor does a negative limit, whose exit takes a trial step to learn the
// initial step size. Such calls with maxtime 1 ran for more than five
// minutes in cellsim_wren.

struct StartCase {
  const char* name;
  std::function<FuzzCase(const ModuleInfo&)> make;
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.name; }

class IntegratorStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(IntegratorStart, EndsWithinTheWallClockLimit) {
  const ModuleInfo& info = moduleInfo("cellsim_wren");
  const Module& module = load(info);
  const FuzzCase c = GetParam().make(info);
  SCOPED_TRACE(describe(c));
  // maxtime is at most 1 s; the rest is slack for a loaded machine and the
  // sanitizers.
  const Ending ending = inChildWithin(20.0, [&] {
    Result result = runCase(module, c);
    checkOutcome(info, c, result);
  });
  EXPECT_EQ(ending, Ending::Finished);
}

INSTANTIATE_TEST_SUITE_P(
    NotANumberStep, IntegratorStart,
    ::testing::Values(
        StartCase{"DenormalEndTime", [](const ModuleInfo& s) { return fixtureCall(s, {1e-310}, 1.0); }},
        StartCase{"DenormalFixedTimes", [](const ModuleInfo& s) { return fixtureCall(s, {0.0, 1e-310, 2e-310}, 1.0); }},
        StartCase{"NegativeLimitWithEndTimeNotANumber",
                  [](const ModuleInfo& s) { return fixtureCall(s, {nan}, -1.0); }},
        StartCase{"InitialStateInfinite",
                  [](const ModuleInfo& s) {
                    FuzzCase c = fixtureCall(s, {0.001}, 1.0);
                    c.args[1].values[19] = -std::numeric_limits<double>::infinity();
                    return c;
                  }},
        StartCase{"ZeroTimeConstant",
                  [](const ModuleInfo& s) {
                    // p[18], the time constant of y[3], divides its derivative.
                    FuzzCase c = fixtureCall(s, {0.001}, 1.0);
                    c.args[2].values[18] = 0.0;
                    return c;
                  }},
        StartCase{"SensitivitiesOverADenormalSpan",
                  [](const ModuleInfo& s) {
                    FuzzCase c = fixtureCall(s, {0.0, 1e-310, 2e-310}, 1.0);
                    c.nlhs = 3;
                    c.args.push_back(row({1.0}));
                    return c;
                  }}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening
