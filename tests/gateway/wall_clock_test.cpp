// The gateway's own wall-clock check, driven by the host's scripted clock
// (the test module's gateway reads it; its integrator reads real time): the
// first reading is the start stamp, each later one the check after a stored
// column.
#include "gateway_test_support.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace gateway_test {
namespace {

const std::string fixedTimesWarning = "WARNING: Simulation time exceeded! Aborting simulation";

std::string freeStepWarning(double t) {
  char line[128];
  std::snprintf(line, sizeof line, "WARNING: Simulation time exceeded! Aborting simulation at t = %e\n", t);
  return line;
}

std::string reallocationWarning(int blocks) {
  return "WARNING: Required " + std::to_string(blocks) + " memory reallocations. Consider increasing block size.\n\n";
}

// A start stamp at 0, then `quiet` checks within the limit, then one beyond.
std::vector<std::time_t> timeOutAtCheck(int check, std::time_t late = 6) {
  std::vector<std::time_t> readings(static_cast<size_t>(check), 0);
  readings.push_back(late);
  return readings;
}

std::vector<double> tenTimes() {
  std::vector<double> t;
  for (int k = 0; k < 10; ++k) t.push_back(0.1 * k);
  return t;
}

struct FixedCase {
  const char* name;
  std::vector<std::time_t> clock;
  double maxtime;
  size_t columns;  // kept; all ten when there is no time-out
};

std::ostream& operator<<(std::ostream& out, const FixedCase& c) { return out << c.name; }

class FixedTimesTimeOut : public GatewayTest,
                          public ::testing::WithParamInterface<std::tuple<FixedCase, bool>> {};

// A time-out after storing column k keeps columns 0 to k-1 in every output.
TEST_P(FixedTimesTimeOut, KeepsThePointsBeforeTheOneJustStored) {
  const auto& [c, sensitivities] = GetParam();
  const std::vector<double> t = tenTimes();
  const ArgList plain = baseArgs(t, {1e-8, 1e-10, c.maxtime});
  const ArgList args = sensitivities ? withSwitch(plain, 1.0) : plain;
  Result reference = run(testModel(), 3, args);
  ASSERT_FALSE(reference.raised());

  host::scriptClock(c.clock);
  Result result = run(testModel(), 3, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  const bool timedOut = c.columns < t.size();
  EXPECT_EQ(result.console(), timedOut ? fixedTimesWarning : "");
  const int outputs = sensitivities ? 3 : 2;
  for (int slot = 0; slot < outputs; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(result.columns(slot), c.columns);
    ASSERT_EQ(result.rows(slot), reference.rows(slot));
    const std::vector<double> all = reference.values(slot);
    const std::vector<double> head(all.begin(), all.begin() + reference.rows(slot) * c.columns);
    EXPECT_TRUE(sameBits(result.values(slot), head));
  }
  EXPECT_TRUE(sameBits(result.at(0, 0, c.columns - 1), t[c.columns - 1]));
  if (!sensitivities) {
    EXPECT_EQ(result.slot(2), nullptr);
  }
  // No check after the one that timed out.
  EXPECT_EQ(host::scriptedClockReadings(), static_cast<long>(timedOut ? c.columns + 1 : t.size()));
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Clocks, FixedTimesTimeOut,
    ::testing::Combine(
        ::testing::Values(FixedCase{"AfterTheThirdPoint", timeOutAtCheck(3), 5.0, 3},
                          FixedCase{"RightAfterTheFirstRequestedTime", timeOutAtCheck(1), 5.0, 1},
                          FixedCase{"AtTheLastPoint", timeOutAtCheck(9), 5.0, 9},
                          FixedCase{"ElapsedEqualToMaxtime", {0, 5}, 5.0, 10},
                          FixedCase{"ClockGoingBack", {10, 0}, 5.0, 10},
                          FixedCase{"ZeroMaxtimeOneSecondLate", timeOutAtCheck(2, 1), 0.0, 2},
                          FixedCase{"NotANumberMaxtime", {0, 1000000}, nan, 10},
                          FixedCase{"InfiniteMaxtime", {0, 1000000}, inf, 10}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FixedCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "WithSensitivities" : "");
    });

// ---------------------------------------------------------------------------

class FreeStepTimeOut : public GatewayTest {
 protected:
  const std::vector<double> span{0.0, 3.0};
  const ArgList args = baseArgs(span, {1e-8, 1e-10, 5.0});

  // The same run without a time-out.
  Result reference() {
    host::scriptClock({});
    Result result = run(testModel(), 2, args);
    EXPECT_FALSE(result.raised());
    return result;
  }
};

// The columns stored so far, the last at the printed time; no final
// normal-mode call replaces it.
TEST_F(FreeStepTimeOut, KeepsTheStoredStepsLastAtThePrintedTime) {
  Result full = reference();
  const size_t total = full.columns(0);
  ASSERT_GT(total, 10u);
  for (int check : {1, 3, 6}) {
    SCOPED_TRACE(check);
    host::scriptClock(timeOutAtCheck(check));
    Result result = run(testModel(), 2, args);
    ASSERT_FALSE(result.raised()) << result.error();
    const size_t columns = static_cast<size_t>(check) + 1;
    ASSERT_EQ(result.columns(0), columns);
    ASSERT_EQ(result.columns(1), columns);
    const std::vector<double> times = full.values(0);
    const std::vector<double> states = full.values(1);
    EXPECT_TRUE(sameBits(result.values(0), std::vector<double>(times.begin(), times.begin() + columns)));
    EXPECT_TRUE(sameBits(result.values(1), std::vector<double>(states.begin(), states.begin() + columns * numStates)));
    const double last = result.at(0, 0, columns - 1);
    EXPECT_LT(last, span[1]);
    const int blocks = static_cast<int>((columns + blockSize - 1) / blockSize);
    EXPECT_EQ(result.console(), freeStepWarning(last) + (blocks > 1 ? reallocationWarning(blocks) : ""));
    EXPECT_EQ(host::scriptedClockReadings(), static_cast<long>(columns));
  }
}

// The step that reaches the end is also the one that exceeds the limit: its
// own point stays, at its own time, which may lie beyond the end.
TEST_F(FreeStepTimeOut, OnTheStepThatReachesTheEnd) {
  Result full = reference();
  const size_t total = full.columns(0);
  host::scriptClock(timeOutAtCheck(static_cast<int>(total) - 1));
  Result result = run(testModel(), 2, args);
  ASSERT_FALSE(result.raised()) << result.error();
  ASSERT_EQ(result.columns(0), total);
  const std::vector<double> times = result.values(0);
  const std::vector<double> fullTimes = full.values(0);
  EXPECT_TRUE(sameBits(std::vector<double>(times.begin(), times.end() - 1),
                       std::vector<double>(fullTimes.begin(), fullTimes.end() - 1)));
  const double last = times.back();
  EXPECT_GE(last, span[1]);
  const auto exact = exactState(last);
  for (int i = 0; i < numStates; ++i) EXPECT_NEAR(result.at(1, i, total - 1), exact[i], 1e-5);
  const int blocks = static_cast<int>((total + blockSize - 1) / blockSize);
  EXPECT_EQ(result.console(), freeStepWarning(last) + reallocationWarning(blocks));
}

// ---------------------------------------------------------------------------

class StartStamp : public GatewayTest {};

// The set-up, the sensitivity output included, does not count against
// maxtime; creating the time and state outputs does.
TEST_F(StartStamp, FollowsTheSensitivityOutputAndPrecedesTheOthers) {
  const ArgList args = withSwitch(baseArgs({0.0, 0.5, 1.0}), 1.0);
  for (int created : {0, 1}) {
    SCOPED_TRACE(created);
    host::scriptClock({0});
    host::failCreateAfter(created);  // the sensitivity output, then the time output
    Result result = run(testModel(), 3, args);
    host::failCreateAfter(-1);
    ASSERT_TRUE(result.raised());
    EXPECT_EQ(host::scriptedClockReadings(), created);
  }
}

// ---------------------------------------------------------------------------

class SingleTimeClock : public GatewayTest {};

// The single-time run has no gateway check: only the integrator's limit.
TEST_F(SingleTimeClock, NeverTimesOutInTheGateway) {
  host::scriptClock({0, 1000000});
  Result result = run(testModel(), 2, baseArgs({2.0}, {1e-8, 1e-10, 5.0}));
  ASSERT_FALSE(result.raised()) << result.error();
  EXPECT_EQ(result.console(), "");
  EXPECT_EQ(result.columns(1), 1u);
  EXPECT_TRUE(sameBits(result.at(0, 0, 0), 2.0));
}

}  // namespace
}  // namespace gateway_test
