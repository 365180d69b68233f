// Output memory: free-step growth in blocks and its warning, the column cap,
// failed resizes, and failed output creation, in every kind of run.
#include "gateway_test_support.h"

#include <map>

namespace gateway_test {
namespace {

const std::string reallocationFailed = "ERROR: Insufficient memory for reallocation during simulation loop!";
const std::string noMemory = "ERROR: Insufficient memory to set up the simulation!";
const std::string tooManyColumns = "ERROR: The run needs more output points than an output array can hold (2147483647).";

std::string reallocationWarning(int blocks) {
  return "WARNING: Required " + std::to_string(blocks) + " memory reallocations. Consider increasing block size.\n\n";
}

// Loose tolerances: a handful of steps per time unit.
const Tolerances loose{1e-5, 1e-7, 100.0};

// End times of free-step runs from 0, by the number of one-step calls they
// take (the column count less one), found by scanning: the steps the
// integrator chooses depend on the end time only through its first step.
// End times below the minimum step of 1e-14 are reached by the first step;
// the next steps grow fast, so the scan is coarse there and fine beyond.
constexpr int largestCallsWanted = 32;

const std::map<int, double>& endTimesByCalls() {
  static const std::map<int, double> found = [] {
    std::map<int, double> byCalls;
    for (double t1 = 1e-20; t1 < 40.0; t1 *= t1 < 1e-4 ? 1.5 : 1.01) {
      Result result = run(testModel(), 2, baseArgs({0.0, t1}, loose));
      if (result.raised()) continue;
      const int calls = static_cast<int>(result.columns(0)) - 1;
      byCalls.emplace(calls, t1);
      if (calls > largestCallsWanted) break;
    }
    return byCalls;
  }();
  return found;
}

double endTimeFor(int calls) {
  const auto& byCalls = endTimesByCalls();
  auto entry = byCalls.find(calls);
  if (entry == byCalls.end()) {
    ADD_FAILURE() << "no end time found for " << calls << " one-step calls";
    return 1.0;
  }
  return entry->second;
}

class FreeStepGrowth : public GatewayTest, public ::testing::WithParamInterface<int> {};

// blockSize - 1 calls fill one block exactly; blockSize calls need a second
// block; between twice and three times blockSize, three.
TEST_P(FreeStepGrowth, GrowsByWholeBlocksAndTrimsToTheColumnsUsed) {
  const int calls = GetParam();
  const double t1 = endTimeFor(calls);
  Result result = run(testModel(), 2, baseArgs({0.0, t1}, loose));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  ASSERT_EQ(result.columns(0), static_cast<size_t>(calls) + 1);
  ASSERT_EQ(result.columns(1), static_cast<size_t>(calls) + 1);
  EXPECT_EQ(result.rows(1), static_cast<size_t>(numStates));
  const int blocks = (calls + 1 + blockSize - 1) / blockSize;
  EXPECT_EQ(result.console(), blocks > 1 ? reallocationWarning(blocks) : "");
  // Columns written before a growth keep their places and values.
  EXPECT_TRUE(sameBits(columnOf(result, 1, 0), y0Default));
  EXPECT_TRUE(sameBits(result.at(0, 0, calls), t1));
  const std::vector<double> times = result.values(0);
  for (int k = 1; k <= calls; ++k) {
    EXPECT_LT(times[k - 1], times[k]);
    const auto exact = exactState(times[k]);
    for (int i = 0; i < numStates; ++i) EXPECT_NEAR(result.at(1, i, k), exact[i], 1e-3) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, FreeStepGrowth, ::testing::Values(1, 2, 3, 4, 5, 7, 8, 11, 12, 16, 17));

// Every run of the scan: the warning gives the blocks the columns need.
TEST_F(FreeStepGrowth, WarningCountsTheBlocksOfEveryRun) {
  for (const auto& [calls, t1] : endTimesByCalls()) {
    SCOPED_TRACE(calls);
    Result result = run(testModel(), 2, baseArgs({0.0, t1}, loose));
    ASSERT_FALSE(result.raised());
    const int blocks = (calls + 1 + blockSize - 1) / blockSize;
    EXPECT_EQ(result.console(), blocks > 1 ? reallocationWarning(blocks) : "");
  }
}

// ---------------------------------------------------------------------------

struct Cap {
  const char* name;
  const Module& (*module)();
  int calls;
  bool fits;
};

std::ostream& operator<<(std::ostream& out, const Cap& c) { return out << c.name; }

class ColumnCap : public GatewayTest, public ::testing::WithParamInterface<Cap> {};

// Runs up to the cap succeed (the last block may be used in part); one
// column more is refused after everything is released.
TEST_P(ColumnCap, RefusesRunsBeyondTheCap) {
  const Cap& c = GetParam();
  Result result = run(c.module(), 2, baseArgs({0.0, endTimeFor(c.calls)}, loose));
  if (c.fits) {
    ASSERT_FALSE(result.raised()) << result.console() << result.error();
    EXPECT_EQ(result.columns(0), static_cast<size_t>(c.calls) + 1);
    const int blocks = (c.calls + 1 + blockSize - 1) / blockSize;
    EXPECT_EQ(result.console(), reallocationWarning(blocks));
  } else {
    EXPECT_TRUE(result.raised());
    EXPECT_EQ(result.console(), "");
    EXPECT_EQ(result.error(), tooManyColumns);
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ColumnCap,
                         ::testing::Values(Cap{"WholeBlocksFull", cappedModel, 19, true},
                                           Cap{"WholeBlocksOneBeyond", cappedModel, 20, false},
                                           Cap{"WholeBlocksFarBeyond", cappedModel, 30, false},
                                           Cap{"PartBlockUsed", partlyCappedModel, 20, true},
                                           Cap{"PartBlockFull", partlyCappedModel, 21, true},
                                           Cap{"PartBlockOneBeyond", partlyCappedModel, 22, false},
                                           Cap{"UncappedSameRun", testModel, 30, true}),
                         [](const ::testing::TestParamInfo<Cap>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

class FailedResize : public GatewayTest {
 protected:
  // Fails the first, second, ... resize of the run in turn until the run
  // gets through; returns how many resizes could be failed.
  int failEachResize(const ArgList& args, int nlhs, const std::string& consoleBefore,
                     const std::string& consoleAtTrim, int growthResizes) {
    for (int n = 0; n < 64; ++n) {
      SCOPED_TRACE(n);
      host::failReallocAfter(n);
      Result result = run(testModel(), nlhs, args);
      host::failReallocAfter(-1);
      if (!result.raised()) return n;
      EXPECT_EQ(result.error(), reallocationFailed);
      // No console line of its own: only what the run printed before.
      EXPECT_EQ(result.console(), n < growthResizes ? consoleBefore : consoleAtTrim);
    }
    ADD_FAILURE() << "the run never got through";
    return -1;
  }
};

TEST_F(FailedResize, DuringTheFinalTrimWithoutGrowth) {
  // The trim of the time output, then that of the state output.
  EXPECT_EQ(failEachResize(baseArgs({0.0, endTimeFor(2)}, loose), 2, "", "", 0), 2);
}

TEST_F(FailedResize, DuringGrowthAndTrim) {
  // Two growth steps of both outputs, then the trim, which follows the warning.
  EXPECT_EQ(failEachResize(baseArgs({0.0, endTimeFor(9)}, loose), 2, "", reallocationWarning(3), 4), 6);
}

TEST_F(FailedResize, DuringTheTrimAfterAFixedTimesTimeOut) {
  const std::string warning = "WARNING: Simulation time exceeded! Aborting simulation";
  for (bool sensitivities : {false, true}) {
    SCOPED_TRACE(sensitivities);
    const ArgList plain = baseArgs({0.0, 0.5, 1.0, 1.5}, {1e-8, 1e-10, 5.0});
    const ArgList args = sensitivities ? withSwitch(plain, 1.0) : plain;
    int resizes = 0;
    for (int n = 0; n < 8; ++n) {
      host::scriptClock({0, 0, 6});
      host::failReallocAfter(n);
      Result result = run(testModel(), 3, args);
      host::failReallocAfter(-1);
      if (!result.raised()) break;
      ++resizes;
      EXPECT_EQ(result.console(), warning);
      EXPECT_EQ(result.error(), reallocationFailed);
    }
    EXPECT_EQ(resizes, sensitivities ? 3 : 2);
  }
}

// ---------------------------------------------------------------------------

struct GrowthCase {
  int calls;
  int growthSteps;  // resizes of each output before the trim
  bool fits;        // within the 30-column cap
};

std::ostream& operator<<(std::ostream& out, const GrowthCase& c) { return out << c.calls << " calls"; }

class StorageGrowth : public GatewayTest, public ::testing::WithParamInterface<GrowthCase> {};

// Storage that starts at one column and doubles up to the block of 8, then
// follows the blocks, changes nothing a caller sees: the columns are those of
// the plain test module bit for bit, the warning counts blocks, and the cap
// holds.
TEST_P(StorageGrowth, KeepsEveryColumnAndCountsBlocks) {
  const GrowthCase& c = GetParam();
  const ArgList args = baseArgs({0.0, endTimeFor(c.calls)}, loose);
  Result growing = run(growingModel(), 2, args);
  if (!c.fits) {
    EXPECT_TRUE(growing.raised());
    EXPECT_EQ(growing.console(), "");
    EXPECT_EQ(growing.error(), tooManyColumns);
    return;
  }
  Result plain = run(testModel(), 2, args);
  ASSERT_FALSE(growing.raised()) << growing.console() << growing.error();
  ASSERT_FALSE(plain.raised());
  const size_t columns = static_cast<size_t>(c.calls) + 1;
  ASSERT_EQ(plain.columns(0), columns);
  ASSERT_EQ(growing.columns(0), columns);
  ASSERT_EQ(growing.columns(1), columns);
  EXPECT_EQ(growing.rows(1), static_cast<size_t>(numStates));
  EXPECT_TRUE(sameBits(growing.values(0), plain.values(0)));
  EXPECT_TRUE(sameBits(growing.values(1), plain.values(1)));
  const int blocks = (c.calls + growingBlockSize) / growingBlockSize;
  EXPECT_EQ(growing.console(), blocks > 1 ? reallocationWarning(blocks) : "");
}

// Every resize on the way can fail, and each failure ends the call cleanly
// with its own text. How many there are shows the storage growing in steps,
// doubling at first: never per column, never all at once.
TEST_P(StorageGrowth, EveryResizeCanFailCleanly) {
  const GrowthCase& c = GetParam();
  const ArgList args = baseArgs({0.0, endTimeFor(c.calls)}, loose);
  const int blocks = (c.calls + growingBlockSize) / growingBlockSize;
  const std::string atTrim = blocks > 1 ? reallocationWarning(blocks) : "";
  int failed = 0;
  for (int n = 0; n < 64; ++n) {
    SCOPED_TRACE(n);
    host::failReallocAfter(n);
    Result result = run(growingModel(), 2, args);
    host::failReallocAfter(-1);
    ASSERT_TRUE(result.raised() || c.fits);
    if (!result.raised() || result.error() == tooManyColumns) break;
    ++failed;
    EXPECT_EQ(result.error(), reallocationFailed);
    EXPECT_EQ(result.console(), n < 2 * c.growthSteps ? "" : atTrim);
  }
  EXPECT_EQ(failed, 2 * c.growthSteps + (c.fits ? 2 : 0));
}

// Storage 1, 2, 4, 8 within the first block; then 16, 24, and 30 at the cap.
INSTANTIATE_TEST_SUITE_P(Calls, StorageGrowth,
                         ::testing::Values(GrowthCase{1, 1, true}, GrowthCase{3, 2, true}, GrowthCase{7, 3, true},
                                           GrowthCase{8, 4, true}, GrowthCase{16, 5, true},
                                           GrowthCase{24, 6, true}, GrowthCase{29, 6, true},
                                           GrowthCase{30, 6, false}));

// ---------------------------------------------------------------------------

struct CreationCase {
  const char* name;
  std::vector<double> t;
  bool sensitivities;
  int outputs;  // at least this many creations can fail
};

std::ostream& operator<<(std::ostream& out, const CreationCase& c) { return out << c.name; }

class FailedCreation : public GatewayTest, public ::testing::WithParamInterface<CreationCase> {};

// Every output creation (and reservation) that fails ends the call after
// releasing what exists; the sweep ends when the run gets through.
TEST_P(FailedCreation, EndsTheCallCleanly) {
  const CreationCase& c = GetParam();
  const ArgList args = c.sensitivities ? withSwitch(baseArgs(c.t), 1.0) : baseArgs(c.t);
  int failed = 0;
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    host::failCreateAfter(n);
    Result result = run(testModel(), 3, args);
    host::failCreateAfter(-1);
    if (!result.raised()) break;
    ++failed;
    EXPECT_EQ(result.console(), "");
    EXPECT_EQ(result.error(), noMemory);
  }
  EXPECT_GE(failed, c.outputs);
  EXPECT_LT(failed, 16);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailedCreation,
                         ::testing::Values(CreationCase{"SingleTime", {1.0}, false, 2},
                                           CreationCase{"FreeStep", {0.0, 1.0}, false, 2},
                                           CreationCase{"FixedTimes", {0.0, 0.5, 1.0}, false, 2},
                                           CreationCase{"FixedTimesWithSensitivities", {0.0, 0.5, 1.0}, true, 3}),
                         [](const ::testing::TestParamInfo<CreationCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace gateway_test
