// Forward sensitivities of the test model against their closed form, the
// initial block (built in or copied from yS0), and releases on failure.
#include "gateway_test_support.h"

#include <cmath>
#include <limits>

namespace gateway_test {
namespace {

// The integrator forms the sensitivity right-hand sides by difference
// quotients whose increment shrinks with reltol (to about 1e-9 of a state
// here), and sensitivities take no part in its error test: tolerances much
// tighter than these lose accuracy to roundoff in the quotients. With them
// the sensitivities come within about 1e-6 of the closed form, relative to
// their size (which for p1 grows like t and backwards like e^{p0 |t|}).
const Tolerances sensitivityTolerances{1e-9, 1e-10, 100.0};
constexpr double accuracy = 2e-6;  // times (1 + |exact value|)

void expectSensitivitiesNear(const std::vector<double>& column, const std::array<double, sensRows>& exact) {
  ASSERT_EQ(column.size(), exact.size());
  for (int s = 0; s < numSens; ++s)
    for (int i = 0; i < numStates; ++i) {
      const int r = s * numStates + i;
      EXPECT_NEAR(column[r], exact[r], accuracy * (1.0 + std::fabs(exact[r])))
          << "state " << i << " to sensitivity parameter " << s;
    }
}

ArgList sensitivityArgs(const std::vector<double>& t) { return withSwitch(baseArgs(t, sensitivityTolerances), 1.0); }

struct SensitivityCase {
  const char* name;
  std::vector<double> t;
  std::vector<double> y0 = y0Default;
  std::vector<double> p = pDefault;
};

std::ostream& operator<<(std::ostream& out, const SensitivityCase& c) { return out << c.name; }

class Sensitivities : public GatewayTest, public ::testing::WithParamInterface<SensitivityCase> {};

TEST_P(Sensitivities, MatchTheClosedFormForEveryParameterAndInitialValue) {
  const SensitivityCase& c = GetParam();
  ArgList args = sensitivityArgs(c.t);
  args[1] = row(c.y0);
  args[2] = row(c.p);
  Result result = run(testModel(), 3, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_EQ(result.console(), "");
  ASSERT_EQ(result.rows(2), static_cast<size_t>(sensRows));
  ASSERT_EQ(result.columns(2), c.t.size());
  EXPECT_TRUE(sameBits(result.values(0), c.t));
  for (size_t k = 0; k < c.t.size(); ++k) {
    SCOPED_TRACE(c.t[k]);
    expectSensitivitiesNear(columnOf(result, 2, k), exactSensitivities(c.t[k], c.y0, c.p));
    for (int i = 0; i < numStates; ++i) EXPECT_NEAR(result.at(1, i, k), exactState(c.t[k], c.y0, c.p)[i], 1e-6);
  }
}

// The difference quotients are scaled by the size of each sensitivity
// parameter: one of zero falls back to 1 (the integrator refuses a zero
// scale), and tiny or negative ones give their sensitivities as well.
INSTANTIATE_TEST_SUITE_P(
    Problems, Sensitivities,
    ::testing::Values(SensitivityCase{"Forward", {0.0, 0.1, 0.5, 1.0, 2.0, 3.0}},
                      SensitivityCase{"Backward", {0.0, -0.25, -0.8}},
                      SensitivityCase{"ZeroSourceAndStart", {0.0, 0.5, 1.5}, {0.0, 1.0, 0.0}, {2.0, 3.0, 0.0}},
                      SensitivityCase{"TinySourceAndStart", {0.0, 0.5, 1.5}, {1e-12, 1.0, 0.5}, {2.0, 3.0, 1e-10}},
                      SensitivityCase{"NegativeRates", {0.0, 0.5, 1.5}, {0.2, -1.0, 0.5}, {-0.5, -3.0, 1.0}}),
    [](const ::testing::TestParamInfo<SensitivityCase>& info) { return std::string(info.param.name); });

// The run starts at t[0]: the closed form is taken from there.
TEST_F(Sensitivities, StartAtTheFirstRequestedTime) {
  const std::vector<double> t{1.5, 2.0, 3.5};
  Result result = run(testModel(), 3, sensitivityArgs(t));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  for (size_t k = 0; k < t.size(); ++k) {
    SCOPED_TRACE(t[k]);
    expectSensitivitiesNear(columnOf(result, 2, k), exactSensitivities(t[k] - t[0]));
  }
}

TEST_F(Sensitivities, BuiltInInitialBlockIsTheIdentityForTheInitialValues) {
  Result result = run(testModel(), 3, sensitivityArgs({0.0, 0.5, 1.0}));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  const std::vector<double> first = columnOf(result, 2, 0);
  for (int r = 0; r < sensRows; ++r) {
    const bool one = r >= numParams * numStates && (r - numParams * numStates) % (numStates + 1) == 0;
    EXPECT_TRUE(sameBits(first[r], one ? 1.0 : 0.0)) << "row " << r;
  }
}

// Only the head of a longer yS0 is used: as column 0, and as the initial
// sensitivities the run goes on from (by linearity: doubled initial-value
// block, doubled initial-value sensitivities; zero parameter block as built in).
TEST_F(Sensitivities, GivenInitialBlockIsCopiedFromTheHeadOfYS0) {
  std::vector<double> head = identitySensitivities();
  for (int r = numParams * numStates; r < sensRows; ++r) head[r] *= 2.0;
  std::vector<double> yS0 = head;
  yS0.insert(yS0.end(), 7, std::numeric_limits<double>::quiet_NaN());
  const std::vector<double> t{0.0, 0.4, 1.7};
  ArgList args = sensitivityArgs(t);
  args.push_back(row(yS0));
  Result result = run(testModel(), 3, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_TRUE(sameBits(columnOf(result, 2, 0), head));
  for (size_t k = 1; k < t.size(); ++k) {
    SCOPED_TRACE(t[k]);
    std::array<double, sensRows> expected = exactSensitivities(t[k]);
    for (int r = numParams * numStates; r < sensRows; ++r) expected[r] *= 2.0;
    expectSensitivitiesNear(columnOf(result, 2, k), expected);
  }
}

// The first values of a numStates x numSens matrix give sensitivity vector s
// as its column s; a general block must come back as column 0 unchanged.
TEST_F(Sensitivities, GivenMatrixComesBackAsColumnZero) {
  std::vector<double> block(sensRows);
  for (int r = 0; r < sensRows; ++r) block[r] = 0.125 * r - 1.0;
  ArgList args = sensitivityArgs({0.0, 0.3, 0.6});
  args.push_back(matrix(numStates, numSens, block));
  Result result = run(testModel(), 3, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_TRUE(sameBits(columnOf(result, 2, 0), block));
}

// A failure at the first requested time leaves nothing allocated (the
// per-call checks; the leak checker covers the gateway's heap buffers),
// also with yS0 copied from the seventh argument.
TEST_F(Sensitivities, FailureAtTheFirstTimeReleasesEverything) {
  for (bool given : {false, true}) {
    SCOPED_TRACE(given);
    ArgList args = sensitivityArgs({0.0, 0.0, 1.0});
    if (given) args.push_back(row(identitySensitivities()));
    Result result = run(testModel(), 3, args);
    EXPECT_TRUE(result.raised());
    EXPECT_EQ(result.console(), "ERROR: Initial time too close to final time\n");
    EXPECT_EQ(result.error(), "Aborting");
  }
}

}  // namespace
}  // namespace gateway_test
