// The three kinds of run against the test model's closed-form solution.
#include "gateway_test_support.h"

#include <cmath>

namespace gateway_test {
namespace {

// Global error allowed against the closed form with reltol 1e-10 and
// abstol 1e-12 over a few time units (values of order one).
constexpr double accuracy = 1e-7;

void expectStateNear(const std::vector<double>& state, const std::array<double, numStates>& exact) {
  ASSERT_EQ(state.size(), exact.size());
  for (int i = 0; i < numStates; ++i) EXPECT_NEAR(state[i], exact[i], accuracy) << "state " << i;
}

class SingleTime : public GatewayTest, public ::testing::WithParamInterface<double> {};

// Integrates from time 0, whatever the sign of the one time.
TEST_P(SingleTime, ReturnsTheOnePointFromZero) {
  const double T = GetParam();
  Result result = run(testModel(), 2, baseArgs({T}));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_EQ(result.console(), "");
  ASSERT_EQ(result.columns(0), 1u);
  ASSERT_EQ(result.columns(1), 1u);
  EXPECT_TRUE(sameBits(result.at(0, 0, 0), T));
  expectStateNear(columnOf(result, 1, 0), exactState(T));
}

INSTANTIATE_TEST_SUITE_P(Times, SingleTime, ::testing::Values(1.3, 4.0, -0.7, 1e-9));

// ---------------------------------------------------------------------------

struct Span {
  double t0, t1;
};

std::ostream& operator<<(std::ostream& out, const Span& s) { return out << "[" << s.t0 << ", " << s.t1 << "]"; }

class FreeStep : public GatewayTest, public ::testing::WithParamInterface<Span> {};

TEST_P(FreeStep, ReturnsTheStartEveryStepAndTheEndExactly) {
  const Span span = GetParam();
  Result result = run(testModel(), 2, baseArgs({span.t0, span.t1}, {1e-10, 1e-12, 100.0}));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  const std::vector<double> times = result.values(0);
  const size_t columns = times.size();
  ASSERT_GE(columns, 3u);
  ASSERT_EQ(result.rows(0), 1u);
  ASSERT_EQ(result.rows(1), static_cast<size_t>(numStates));
  ASSERT_EQ(result.columns(1), columns);

  EXPECT_TRUE(sameBits(times.front(), span.t0));
  EXPECT_TRUE(sameBits(columnOf(result, 1, 0), y0Default));
  EXPECT_TRUE(sameBits(times.back(), span.t1));
  for (size_t k = 1; k < columns; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(times[k - 1], times[k]);
    if (k + 1 < columns) {
      EXPECT_LT(times[k], span.t1);
    }
    expectStateNear(columnOf(result, 1, k), exactState(times[k] - span.t0));
  }
  // The gateway's clock is read once for its start stamp and once after each
  // one-step call: every call gave exactly one column besides the start.
  EXPECT_EQ(host::scriptedClockReadings(), static_cast<long>(columns));
  // With the small block size, the reallocation warning is all it prints.
  const long blocks = (static_cast<long>(columns) + blockSize - 1) / blockSize;
  EXPECT_EQ(result.console(), blocks == 1 ? std::string()
                                          : "WARNING: Required " + std::to_string(blocks) +
                                                " memory reallocations. Consider increasing block size.\n\n");
}

INSTANTIATE_TEST_SUITE_P(Spans, FreeStep, ::testing::Values(Span{0.0, 2.0}, Span{0.25, 3.0}, Span{-1.5, 0.5}));

// An end closer than the minimum step (1e-14) is passed by the first step,
// which the final call replaces by the point at the end.
TEST_F(FreeStep, FirstStepPastTheEndGivesTwoColumns) {
  for (const Span& span : {Span{0.0, 1e-20}, Span{1.0, 1.0 + 4e-15}}) {
    SCOPED_TRACE(span.t1 - span.t0);
    host::scriptClock({});
    Result result = run(testModel(), 2, baseArgs({span.t0, span.t1}));
    ASSERT_FALSE(result.raised()) << result.console() << result.error();
    EXPECT_EQ(result.console(), "");
    ASSERT_EQ(result.columns(0), 2u);
    EXPECT_TRUE(sameBits(result.values(0), {span.t0, span.t1}));
    EXPECT_TRUE(sameBits(columnOf(result, 1, 0), y0Default));
    expectStateNear(columnOf(result, 1, 1), exactState(span.t1 - span.t0));
    EXPECT_EQ(host::scriptedClockReadings(), 2);
  }
}

// ---------------------------------------------------------------------------

struct Times {
  const char* name;
  std::vector<double> t;
};

std::ostream& operator<<(std::ostream& out, const Times& c) { return out << c.name; }

class FixedTimes : public GatewayTest, public ::testing::WithParamInterface<Times> {};

TEST_P(FixedTimes, ReturnTheRequestedTimesExactly) {
  const std::vector<double>& t = GetParam().t;
  Result result = run(testModel(), 2, baseArgs(t));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_EQ(result.console(), "");
  EXPECT_TRUE(sameBits(result.values(0), t));
  ASSERT_EQ(result.columns(1), t.size());
  EXPECT_TRUE(sameBits(columnOf(result, 1, 0), y0Default));
  for (size_t k = 1; k < t.size(); ++k) {
    SCOPED_TRACE(k);
    expectStateNear(columnOf(result, 1, k), exactState(t[k] - t[0]));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, FixedTimes,
    ::testing::Values(Times{"Forwards", {0.0, 0.1, 0.35, 0.9, 2.0, 3.3}},
                      Times{"FromNonZeroStart", {1.0, 1.5, 2.25}},
                      Times{"Backwards", {0.0, -0.2, -0.9, -1.5}},
                      Times{"ManyCloseTimes", {0.0, 1e-6, 2e-6, 3e-6, 0.5, 0.5 + 1e-9, 4.0}},
                      Times{"NegativeStartForwards", {-2.0, -1.0, 0.0, 1.0}}),
    [](const ::testing::TestParamInfo<Times>& info) { return std::string(info.param.name); });

TEST_F(FixedTimes, RepeatedTimeReturnsTheSamePointAgain) {
  const std::vector<double> t{0.0, 0.5, 0.5, 1.0, 1.0};
  Result result = run(testModel(), 2, baseArgs(t));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_TRUE(sameBits(result.values(0), t));
  EXPECT_TRUE(sameBits(columnOf(result, 1, 1), columnOf(result, 1, 2)));
  EXPECT_TRUE(sameBits(columnOf(result, 1, 3), columnOf(result, 1, 4)));
  expectStateNear(columnOf(result, 1, 2), exactState(0.5));
  expectStateNear(columnOf(result, 1, 4), exactState(1.0));
}

// Output times that lie within the step already taken are interpolated, not
// refused: a time behind the one before, but inside the last step.
TEST_F(FixedTimes, TimeBackWithinTheLastStepIsInterpolated) {
  // A loose tolerance takes long steps; an exactly constant solution takes
  // the longest the step growth allows.
  const std::vector<double> y0{0.5, 0.0, 0.0};
  auto args = baseArgs({0.0, 10.0, 9.999999}, {1e-3, 1e-3, 100.0});
  args[1] = row(y0);
  Result result = run(testModel(), 2, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_NEAR(result.at(1, 0, 2), 0.5, 1e-12);
}

// The caller's parameter array is what the model reads when sensitivities
// are off; the state vector starts from a copy of y0 in every kind of run.
TEST_F(FixedTimes, StartFromTheGivenParametersAndInitialState) {
  const std::vector<double> y0{-1.0, 0.0, 2.0};
  const std::vector<double> p{0.5, 1.0, 3.0};
  for (const std::vector<double>& t : {std::vector<double>{2.0}, std::vector<double>{0.0, 2.0},
                                       std::vector<double>{0.0, 1.0, 2.0}}) {
    SCOPED_TRACE(t.size());
    ArgList args = baseArgs(t);
    args[1] = column(y0);
    args[2] = column(p);
    Result result = run(testModel(), 2, args);
    ASSERT_FALSE(result.raised()) << result.console() << result.error();
    const size_t last = result.columns(1) - 1;
    EXPECT_TRUE(sameBits(result.at(0, 0, last), 2.0));
    expectStateNear(columnOf(result, 1, last), exactState(2.0, y0, p));
  }
}

}  // namespace
}  // namespace gateway_test
