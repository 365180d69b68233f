// Each deliverable as a user meets it: its usage text, its length checks,
// and its fixture simulated through the module.
#include "direct_integration.h"
#include "model_testkit.h"
#include "module_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using cellsim_test::Args;
using cellsim_test::Module;

// Loads each model's built module, calls it with host-style arguments and compares the answers
// with a table of expected figures, one row per model. The test class takes a row as its
// parameter, opens the module named after the model and loads that model's start values and
// parameters. Two tests check the text of calls that end before any simulation, one checks the
// range and timing of V over 10 s, and one checks the size and a known entry of the sensitivities.
// The counts in the table are literals, so a module with other dimensions fails here.
struct Deliverable {
  const char* model;
  int numStates;
  int numParams;
  // The fixture's behaviour over 10 s.
  double minimum, peak, period;  // mV, mV, s
  double upstrokes[2];           // s, read from V sampled every 10 ms
};

// GoogleTest finds this overload by argument-dependent lookup and prints the model's name in
// failure messages; without it the struct would appear as raw bytes.
void PrintTo(const Deliverable& d, std::ostream* os) { *os << d.model; }

const Deliverable deliverables[] = {
    {"wren", 23, 52, -77.5, 34.5, 1.729, {0.2000, 1.9248}},
    {"lark", 23, 51, -77.0, 30.2, 1.560, {0.2000, 1.7570}},
    {"finch", 23, 52, -78.0, 37.2, 1.739, {0.2000, 1.9345}},
    {"heron", 23, 51, -76.8, 28.1, 1.558, {0.2000, 1.7550}},
    {"robin", 20, 50, -76.9, 28.0, 1.635, {0.2000, 1.8341}},
};

class DeliverableTest : public ::testing::TestWithParam<Deliverable> {
 protected:
  // GoogleTest sets the parameter before it constructs the test object, so GetParam() may be used
  // in the initialiser list. For wren the path ends in /cellsim_wren.mexa64.
  DeliverableTest()
      : module_(std::string(CELLSIM_MODULE_DIR) + "/cellsim_" + GetParam().model + ".mexa64"),
        fixture_(testkit::loadFixture(GetParam().model)) {}
  Module module_;
  testkit::Fixture fixture_;
};

TEST_P(DeliverableTest, UsageTextGivesItsDimensions) {
  Args none;
  cellsim_test::Result result = cellsim_test::call(module_, 1, none);
  ASSERT_FALSE(result.raised());
  const std::string expected = "Call function as:\ny = funcName(t, y0[" + std::to_string(GetParam().numStates) +
                               "], p[" + std::to_string(GetParam().numParams) + "], u[1], [reltol, abstol, maxtime])\n";
  EXPECT_EQ(result.console(), expected);
  EXPECT_EQ(result.slot(0), nullptr);
}

TEST_P(DeliverableTest, RejectsWrongLengthsWithTheExpectedCounts) {
  const Deliverable d = GetParam();
  struct Case {
    int states, params, inputs;
    std::string line;
  };
  // Each row changes one length and keeps the other two right, so its message can come from one
  // check only. For wren the loops below add 20 states and 50 and 51 parameters; the 51 repeats
  // the row with one parameter too few, which does no harm.
  std::vector<Case> cases = {
      {d.numStates - 1, d.numParams, 1, "Initial condition vector has incorrect length! Expected " + std::to_string(d.numStates) + ", found " + std::to_string(d.numStates - 1)},
      {d.numStates + 1, d.numParams, 1, "Initial condition vector has incorrect length! Expected " + std::to_string(d.numStates) + ", found " + std::to_string(d.numStates + 1)},
      {d.numStates, d.numParams - 1, 1, "Parameter vector has incorrect length! Expected " + std::to_string(d.numParams) + ", found " + std::to_string(d.numParams - 1)},
      {d.numStates, d.numParams + 1, 1, "Parameter vector has incorrect length! Expected " + std::to_string(d.numParams) + ", found " + std::to_string(d.numParams + 1)},
      {d.numStates, d.numParams, 2, "Input vector has incorrect length! Expected 1, found 2"},
      {d.numStates, d.numParams, 0, "Input vector has incorrect length! Expected 1, found 0"},
  };
  // The other models' lengths: robin's 20/50 against the 23-state models'.
  for (int states : {20, 23})
    if (states != d.numStates)
      cases.push_back({states, d.numParams, 1, "Initial condition vector has incorrect length! Expected " + std::to_string(d.numStates) + ", found " + std::to_string(states)});
  for (int params : {50, 51, 52})
    if (params != d.numParams)
      cases.push_back({d.numStates, params, 1, "Parameter vector has incorrect length! Expected " + std::to_string(d.numParams) + ", found " + std::to_string(params)});
  for (const Case& c : cases) {
    Args args;
    args.row({1.0}).column(std::vector<double>(c.states, 0.5)).row(std::vector<double>(c.params, 1.0))
        .row(std::vector<double>(c.inputs, 0.0)).row({1e-6, 1e-8, 10});
    cellsim_test::Result result = cellsim_test::call(module_, 2, args);
    EXPECT_TRUE(result.raised());
    EXPECT_EQ(result.error(), "");
    EXPECT_EQ(result.console(), "ERROR: " + c.line);
  }
}

// A fixed-times run of 10 s through the module, V sampled every 0.5 ms.
TEST_P(DeliverableTest, FixedTimesRunFiresAsTheFixtureNotes) {
  const Deliverable d = GetParam();
  const double interval = 0.0005;
  std::vector<double> t;
  // Counting to 20000 inclusive gives 20001 times that end at 10 s. Multiplying, instead of adding
  // the interval again and again, keeps rounding errors from piling up.
  for (int k = 0; k <= 20000; ++k) t.push_back(k * interval);
  Args args;
  args.row(t).column(fixture_.y0).row(fixture_.p).scalar(0.0).row({1e-8, 1e-10, 120.0});
  cellsim_test::Result result = cellsim_test::call(module_, 2, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  ASSERT_EQ(result.columns(1), t.size());
  EXPECT_EQ(result.values(0), t);

  std::vector<double> v(t.size());
  // V is state 0 and comes back in volts, hence the factor 1000 before the comparison with the
  // table's millivolts and the threshold of -0.020 for -20 mV.
  for (size_t k = 0; k < t.size(); ++k) v[k] = result.at(1, 0, k);
  // Sampled extremes lie a little inside the true ones.
  EXPECT_NEAR(*std::min_element(v.begin(), v.end()) * 1000, d.minimum, 0.3);
  EXPECT_NEAR(*std::max_element(v.begin(), v.end()) * 1000, d.peak, 0.3);

  const std::vector<double> crossings = testkit::sampledCrossings(v, interval, -0.020);
  ASSERT_GE(crossings.size(), 2u);
  // The mean over the whole run: n crossings span n - 1 periods, so six crossings are divided by
  // five. The assertion above keeps the divisor from being zero.
  const double period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  EXPECT_NEAR(period, d.period, 1e-3);

  // The notes read the upstrokes from 10-ms samples; read so, they agree.
  std::vector<double> every10ms;
  // Twenty steps of 0.5 ms make 10 ms, so 1001 of the 20001 samples remain.
  for (size_t k = 0; k < v.size(); k += 20) every10ms.push_back(v[k]);
  const std::vector<double> noted = testkit::sampledCrossings(every10ms, 0.010, -0.020);
  ASSERT_GE(noted.size(), 2u);
  EXPECT_NEAR(noted[0], d.upstrokes[0], 1e-4);
  EXPECT_NEAR(noted[1], d.upstrokes[1], 1e-4);
}

TEST_P(DeliverableTest, SensitivityRunOnItsFixture) {
  const Deliverable d = GetParam();
  // One column per time, holding a block of numStates rows for each parameter and then for each
  // initial value. For wren that is 23 * (52 + 23) = 1725 rows, for robin 20 * (50 + 20) = 1400.
  const size_t rows = static_cast<size_t>(d.numStates) * (d.numParams + d.numStates);
  Args args;
  args.row({0.0, 0.002, 0.005, 0.01}).column(fixture_.y0).row(fixture_.p).scalar(0.0)
      .row({1e-8, 1e-8, 120.0}).scalar(1.0);
  cellsim_test::Result result = cellsim_test::call(module_, 3, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  ASSERT_EQ(result.rows(2), rows);
  ASSERT_EQ(result.columns(2), 4u);
  for (size_t k = 0; k < 4; ++k)
    for (size_t r = 0; r < rows; ++r) ASSERT_TRUE(std::isfinite(result.at(2, r, k))) << r << ", " << k;
  // The sensitivity of V to its own initial value starts at 1 and stays near it
  // over a few milliseconds of diastole.
  const size_t vToV0 = static_cast<size_t>(d.numParams) * d.numStates;
  // The row skips the parameter blocks, 52 * 23 = 1196 for wren, and lands on state 0 of the first
  // initial-value block. At the first time the derivative is exactly 1, so no tolerance is needed.
  EXPECT_EQ(result.at(2, vToV0, 0), 1.0);
  EXPECT_GT(result.at(2, vToV0, 3), 0.5);
  EXPECT_LT(result.at(2, vToV0, 3), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Models, DeliverableTest, ::testing::ValuesIn(deliverables),
                         [](const ::testing::TestParamInfo<Deliverable>& info) { return std::string(info.param.model); });

}  // namespace
