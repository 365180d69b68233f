// Sensitivities of the cell models through the stand-in host: against
// central differences of whole runs, and the built-in initial block.
#include "module_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Sensitivity runs of each model at an ordinary and a tight tolerance, every
// column against central differences of whole runs. Over these spans (the
// diastole before the first upstroke at 0.2 s) every parameter and initial
// value acts smoothly. Columns are judged per state, in the state's own
// range: e_is = dy_i/dq_s * |q_s| / max_t |y_i|, the change of state i as a
// fraction of its size for a relative change of q_s.
//
// Noise floor of the differences (h = 1e-4 |q_s|, runs at reltol 1e-12,
// abstol 1e-14), measured on all five fixtures over these spans: in units of
// e_is they move by at most 7e-6 when the runs' reltol goes to 1e-13, and by
// at most 1.3e-4 when h is halved, which is truncation in the columns of the
// largest sensitivities (4e-5 of their size, for F, R and T). `noiseFloor`,
// in units of e_is, is allowed on top of every bound.
//
// The sensitivities take no part in the integrator's error test, so their
// accuracy follows the steps that the states' error test allows. Worst are
// the initial-value sensitivities of fast gates: they fall from 1 to near 0
// within milliseconds, a transient the state itself does not have.
// Measured, as a fraction of the state's largest sensitivity to the column:
// at reltol 1e-6 parameters within 1.0e-2 and initial values within 4.0e-2;
// at reltol 1e-8 within 4e-5 and 7e-4.
constexpr double noiseFloor = 1e-5;

struct AccuracyCase {
  const char* model;
  int numStates, numParams;
  double reltol;
  double span;                          // s; output every 1 ms
  double paramBound, initialValueBound;  // relative to the state's largest sensitivity
};

void PrintTo(const AccuracyCase& c, std::ostream* os) { *os << c.model << " at reltol " << c.reltol; }

class SensitivityAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(SensitivityAccuracy, EveryColumnMatchesCentralDifferencesOfWholeRuns) {
  const AccuracyCase c = GetParam();
  Module module(modulePath(std::string("cellsim_") + c.model));
  const Fixture f = fixture(c.model);
  const int numStates = c.numStates, numParams = c.numParams, numSens = numParams + numStates;
  std::vector<double> times;
  for (int k = 0; k * 1e-3 <= c.span + 1e-12; ++k) times.push_back(k * 1e-3);
  const size_t n = times.size();

  Args args;
  args.row(times).column(f.y0).row(f.p).scalar(0.0).row({c.reltol, 1e-8, 100.0}).scalar(1.0);
  cellsim_test::Result run = cellsim_test::call(module, 3, args);
  ASSERT_FALSE(run.raised()) << run.console() << run.error();
  EXPECT_EQ(run.console(), "");
  ASSERT_EQ(run.rows(2), static_cast<size_t>(numStates) * numSens);
  ASSERT_EQ(run.columns(2), n);

  const std::vector<double> base = statesAt(module, times, f, 1e-12, 1e-14);
  ASSERT_EQ(base.size(), n * numStates);
  std::vector<double> range(numStates, 0.0);
  for (size_t k = 0; k < n; ++k)
    for (int i = 0; i < numStates; ++i) range[i] = std::max(range[i], std::fabs(base[k * numStates + i]));

  double worstParam = 0.0, worstInitialValue = 0.0;
  for (int s = 0; s < numSens; ++s) {
    Fixture plus = f, minus = f;
    double& up = s < numParams ? plus.p[s] : plus.y0[s - numParams];
    double& down = s < numParams ? minus.p[s] : minus.y0[s - numParams];
    const double value = up;
    ASSERT_NE(value, 0.0) << "sensitivity parameter " << s;
    const double h = 1e-4 * std::fabs(value);
    up = value + h;
    down = value - h;
    const std::vector<double> a = statesAt(module, times, plus, 1e-12, 1e-14);
    const std::vector<double> b = statesAt(module, times, minus, 1e-12, 1e-14);
    ASSERT_FALSE(a.empty() || b.empty()) << "sensitivity parameter " << s;

    // The worst state of this column: its error beyond the noise floor, as
    // a fraction of its largest sensitivity to the column.
    double worst = 0.0;
    int worstState = 0;
    size_t worstTime = 0;
    for (int i = 0; i < numStates; ++i) {
      std::vector<double> difference(n);
      double scale = 0.0;
      for (size_t k = 0; k < n; ++k) {
        difference[k] = (a[k * numStates + i] - b[k * numStates + i]) / (2 * h);
        scale = std::max(scale, std::fabs(difference[k]));
      }
      const double floor = noiseFloor * range[i] / std::fabs(value);
      for (size_t k = 0; k < n; ++k) {
        const double error = std::fabs(run.at(2, static_cast<size_t>(s) * numStates + i, k) - difference[k]);
        if (!(error <= floor || error - floor <= worst * scale)) {
          worst = scale > 0.0 ? (error - floor) / scale : HUGE_VAL;
          worstState = i;
          worstTime = k;
        }
      }
    }
    const bool param = s < numParams;
    EXPECT_LE(worst, param ? c.paramBound : c.initialValueBound)
        << "sensitivity parameter " << s << ": state " << worstState << " at t = " << times[worstTime];
    (param ? worstParam : worstInitialValue) = std::max(param ? worstParam : worstInitialValue, worst);
  }
  std::printf("%s, reltol %g: worst column error %.1e (parameters), %.1e (initial values)\n", c.model, c.reltol,
              worstParam, worstInitialValue);
}

// The runs at reltol 1e-6 are the ones that failed to converge with
// unscaled difference quotients.
INSTANTIATE_TEST_SUITE_P(
    Models, SensitivityAccuracy,
    ::testing::Values(AccuracyCase{"wren", 23, 52, 1e-6, 0.1, 3e-2, 1e-1},
                      AccuracyCase{"wren", 23, 52, 1e-8, 0.1, 5e-4, 2e-3},
                      AccuracyCase{"lark", 23, 51, 1e-6, 0.05, 3e-2, 1e-1},
                      AccuracyCase{"lark", 23, 51, 1e-8, 0.05, 5e-4, 2e-3},
                      AccuracyCase{"finch", 23, 52, 1e-6, 0.05, 3e-2, 1e-1},
                      AccuracyCase{"finch", 23, 52, 1e-8, 0.05, 5e-4, 2e-3},
                      AccuracyCase{"heron", 23, 51, 1e-6, 0.05, 3e-2, 1e-1},
                      AccuracyCase{"heron", 23, 51, 1e-8, 0.05, 5e-4, 2e-3},
                      AccuracyCase{"robin", 20, 50, 1e-6, 0.05, 3e-2, 1e-1},
                      AccuracyCase{"robin", 20, 50, 1e-8, 0.05, 5e-4, 2e-3}),
    [](const ::testing::TestParamInfo<AccuracyCase>& info) {
      return std::string(info.param.model) + (info.param.reltol < 1e-7 ? "_Tight" : "_Ordinary");
    });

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
