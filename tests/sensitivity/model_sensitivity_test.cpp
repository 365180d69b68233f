// Sensitivities of the cell models through the stand-in host: against
// central differences of whole runs, and the built-in initial block.
#include "module_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using cellsim_test::Args;
using cellsim_test::Module;

std::vector<double> readValues(const std::string& name) {
  std::ifstream in(std::string(CELLSIM_TEST_DATA_DIR) + "/" + name);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

std::string modulePath(const std::string& name) { return std::string(CELLSIM_MODULE_DIR) + "/" + name + ".mexa64"; }

struct Fixture {
  std::vector<double> p, y0;
};

Fixture fixture(const std::string& model) { return {readValues(model + "_p.csv"), readValues(model + "_y0.csv")}; }

// States at `times` of a plain run; empty on failure.
std::vector<double> statesAt(const Module& module, const std::vector<double>& times, const Fixture& f,
                             double reltol, double abstol) {
  Args args;
  args.row(times).column(f.y0).row(f.p).scalar(0.0).row({reltol, abstol, 60.0});
  cellsim_test::Result result = cellsim_test::call(module, 2, args);
  if (result.raised()) return {};
  return result.values(1);
}

// The pre-upstroke phase: the sensitivity run needs tight tolerances (its
// difference quotients perturb by sqrt(reltol), unscaled), and is slow there.
const std::vector<double> checkTimes = {0.0, 0.01, 0.03, 0.06, 0.1};

TEST(ModelSensitivities, WrenMatchesCentralDifferencesOfWholeRuns) {
  Module wren(modulePath("cellsim_wren"));
  const Fixture f = fixture("wren");
  const int numStates = 23, numParams = 52;
  const size_t rows = static_cast<size_t>(numStates) * (numParams + numStates);

  Args args;
  args.row(checkTimes).column(f.y0).row(f.p).scalar(0.0).row({1e-8, 1e-8, 120.0}).scalar(1.0);
  cellsim_test::Result run = cellsim_test::call(wren, 3, args);
  ASSERT_FALSE(run.raised()) << run.console() << run.error();
  ASSERT_EQ(run.rows(2), rows);

  // A spread of parameters (scales, buffers, exchanger, constants, release
  // control) and every initial value.
  std::vector<int> checked = {0, 3, 4, 5, 9, 11, 17, 26, 28, 34, 36, 38, 43, 44, 47, 50, 51};
  for (int j = 0; j < numStates; ++j) checked.push_back(numParams + j);

  for (int s : checked) {
    Fixture plus = f, minus = f;
    double& up = s < numParams ? plus.p[s] : plus.y0[s - numParams];
    double& down = s < numParams ? minus.p[s] : minus.y0[s - numParams];
    const double value = up;
    const double h = (s < numParams ? 1e-4 : 1e-3) * std::fabs(value);
    up = value + h;
    down = value - h;
    const std::vector<double> a = statesAt(wren, checkTimes, plus, 1e-12, 1e-14);
    const std::vector<double> b = statesAt(wren, checkTimes, minus, 1e-12, 1e-14);
    ASSERT_FALSE(a.empty() || b.empty()) << "sensitivity parameter " << s;
    for (int i = 0; i < numStates; ++i) {
      // Sensitivities are not error-controlled; they must agree to 0.5 % of
      // the state's largest difference quotient over the window. Below the
      // noise of the difference quotients themselves (the tight runs' error,
      // at most about 1e-9 of the state, over 2h) nothing can be judged.
      std::vector<double> difference(checkTimes.size());
      double scale = 0.0, magnitude = 0.0;
      for (size_t k = 0; k < checkTimes.size(); ++k) {
        difference[k] = (a[k * numStates + i] - b[k * numStates + i]) / (2 * h);
        scale = std::max(scale, std::fabs(difference[k]));
        magnitude = std::max(magnitude, std::fabs(a[k * numStates + i]));
      }
      const double noise = 1e-9 * magnitude / (2 * h);
      for (size_t k = 1; k < checkTimes.size(); ++k) {
        const double computed = run.at(2, static_cast<size_t>(s) * numStates + i, k);
        EXPECT_NEAR(computed, difference[k], 5e-3 * scale + noise)
            << "state " << i << ", sensitivity parameter " << s << ", t = " << checkTimes[k];
      }
    }
  }
}

struct BuiltInCase {
  const char* model;
  int numStates, numParams, firstOne, stride;
};

class BuiltInBlock : public ::testing::TestWithParam<BuiltInCase> {};

TEST_P(BuiltInBlock, ColumnZeroIsTheIdentityOnTheInitialValues) {
  const BuiltInCase c = GetParam();
  Module module(modulePath(std::string("cellsim_") + c.model));
  const Fixture f = fixture(c.model);
  Args args;
  args.row({0.0, 1e-4, 2e-4}).column(f.y0).row(f.p).scalar(0.0).row({1e-8, 1e-8, 60.0}).scalar(1.0);
  cellsim_test::Result run = cellsim_test::call(module, 3, args);
  ASSERT_FALSE(run.raised()) << run.console() << run.error();
  const size_t rows = static_cast<size_t>(c.numStates) * (c.numParams + c.numStates);
  ASSERT_EQ(run.rows(2), rows);
  for (size_t r = 0; r < rows; ++r) {
    const bool one = r >= static_cast<size_t>(c.firstOne) && (r - c.firstOne) % c.stride == 0;
    ASSERT_EQ(run.at(2, r, 0), one ? 1.0 : 0.0) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, BuiltInBlock,
                         ::testing::Values(BuiltInCase{"wren", 23, 52, 1196, 24},
                                           BuiltInCase{"robin", 20, 50, 1000, 21}));

TEST(ModelSensitivities, OnlyTheHeadOfALongerInitialBlockIsUsed) {
  Module robin(modulePath("cellsim_robin"));
  const Fixture f = fixture("robin");
  const size_t rows = 20 * 70;
  std::vector<double> given(rows + 7);
  for (size_t r = 0; r < given.size(); ++r) given[r] = r < rows ? std::sin(0.1 * r) * 1e-3 : 1e300;
  Args args;
  args.row({0.0, 1e-4, 2e-4}).column(f.y0).row(f.p).scalar(0.0).row({1e-8, 1e-8, 60.0}).scalar(1.0).row(given);
  cellsim_test::Result run = cellsim_test::call(robin, 3, args);
  ASSERT_FALSE(run.raised()) << run.console() << run.error();
  for (size_t r = 0; r < rows; ++r) ASSERT_EQ(run.at(2, r, 0), given[r]);
  for (size_t r = 0; r < rows; ++r) ASSERT_TRUE(std::isfinite(run.at(2, r, 2))) << "row " << r;
}

}  // namespace
