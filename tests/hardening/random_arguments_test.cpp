// Random calls of every module through the stand-in host: argument counts,
// classes, element counts, shapes and values that scripts and optimisers
// pass, with host faults armed now and then. Every call must end in a normal
// return or a host error, leave nothing alive, leave its arguments as they
// were, and return outputs that fit together.
//
// Environment:
//   CELLSIM_FUZZ_SEED        seed of the run (default 1)
//   CELLSIM_FUZZ_CALLS       calls per module (default: the CI counts below)
//   CELLSIM_FUZZ_CASE        run only this case index (replay)
//   CELLSIM_FUZZ_CALL_LIMIT  seconds after which one call counts as hung (120)
//   CELLSIM_FUZZ_STDERR      set: keep the integrator's diagnostics on stderr
//   CELLSIM_FUZZ_REPORT_SLOW print every case that takes longer (seconds)
// Long mode, e.g.:
//   CELLSIM_FUZZ_CALLS=100000 CELLSIM_FUZZ_SEED=$RANDOM ./hardening_tests --gtest_filter='*RandomArguments*'
#include "hardening_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace hardening {
namespace {

class RandomArguments : public ::testing::TestWithParam<std::string> {};

TEST_P(RandomArguments, EndInAReturnOrAnErrorLeavingNothingBehind) {
  const ModuleInfo& info = moduleInfo(GetParam());
  const Module& module = load(info);
  const uint64_t seed = environmentNumber("CELLSIM_FUZZ_SEED", 1);
  // The test model is cheap; the cell models integrate for real.
  const long calls = static_cast<long>(environmentNumber("CELLSIM_FUZZ_CALLS", info.cellModel ? 300 : 1500));
  const long only = static_cast<long>(environmentNumber("CELLSIM_FUZZ_CASE", static_cast<uint64_t>(-1)));
  const long first = only >= 0 ? only : 0;
  const long last = only >= 0 ? only + 1 : calls;
  std::cout << info.name << ": seed " << seed << ", cases " << first << " to " << last - 1 << std::endl;

  const long arraysBefore = host::liveArrays();
  const long blocksBefore = host::liveBlocks();
  const auto started = std::chrono::steady_clock::now();
  long raised = 0;
  double slowest = 0.0;
  const double reportSlow = environmentDouble("CELLSIM_FUZZ_REPORT_SLOW", 1e300);
  long slowestCase = -1;
  {
    CaseGuard guard(environmentDouble("CELLSIM_FUZZ_CALL_LIMIT", 120.0));
    QuietStderr quiet;
    for (long i = first; i < last; ++i) {
      std::mt19937_64 rng = caseGenerator(seed, info, i);
      const FuzzCase c = makeCase(info, rng);
      const std::string description = info.name + " CELLSIM_FUZZ_SEED=" + std::to_string(seed) +
                                      " CELLSIM_FUZZ_CASE=" + std::to_string(i) + ": " + describe(c);
      SCOPED_TRACE(description);
      guard.begin(description);
      const auto callStarted = std::chrono::steady_clock::now();
      {
        Result result = runCase(module, c);
        guard.end();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - callStarted).count();
        if (seconds > reportSlow) std::cout << "slow case, " << seconds << " s: " << description << std::endl;
        if (seconds > slowest) {
          slowest = seconds;
          slowestCase = i;
        }
        if (result.raised()) ++raised;
        if (only >= 0)
          std::cout << description << "\nconsole: " << result.console() << "\nerror: " << result.error() << std::endl;
        checkOutcome(info, c, result);
      }
      EXPECT_EQ(host::liveArrays(), arraysBefore) << "arrays alive after the call";
      EXPECT_EQ(host::liveBlocks(), blocksBefore) << "allocator blocks alive after the call";
      // One failing case is enough to replay; the rest would only repeat it.
      if (HasFailure()) break;
    }
  }
  std::cout << info.name << ": " << last - first << " calls, " << raised << " ended in a host error, "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s; slowest case "
            << slowestCase << ", " << slowest << " s" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Modules, RandomArguments,
                         ::testing::Values("cellsim_testmodel", "cellsim_testmodel_capped", "cellsim_wren",
                                           "cellsim_lark", "cellsim_finch", "cellsim_heron", "cellsim_robin"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace hardening
