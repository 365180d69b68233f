// The right-hand-side contract of the reference model and which derivatives
// each input reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expected_dependencies.h"
#include "model/wren.h"
#include "model_testkit.h"

namespace {

using testkit::Indices;
using testkit::Vector;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class WrenRhs : public ::testing::Test {
 protected:
  testkit::Fixture fixture = testkit::loadFixture("wren");
};

TEST_F(WrenRhs, FixtureHasTheModelDimensions) {
  EXPECT_EQ(fixture.p.size(), static_cast<std::size_t>(wren::numParams));
  EXPECT_EQ(fixture.y0.size(), static_cast<std::size_t>(wren::numStates));
}

TEST_F(WrenRhs, ReturnsZeroAndWritesEveryDerivativeFinite) {
  testkit::RhsHarness harness(wren::rhs, fixture.y0, fixture.p);
  EXPECT_EQ(harness.call(), 0);
  for (int i = 0; i < wren::numStates; ++i) EXPECT_TRUE(std::isfinite(harness.ydot[i])) << "ydot[" << i << "]";
}

TEST_F(WrenRhs, ReturnsZeroEvenWhenDerivativesAreNotFinite) {
  Vector y = fixture.y0;
  y[0] = 0;  // T2 is 0/0
  testkit::RhsHarness harness(wren::rhs, y, fixture.p);
  EXPECT_EQ(harness.call(), 0);
}

TEST_F(WrenRhs, ReadsNeitherTimeNorInputs) {
  testkit::RhsHarness harness(wren::rhs, fixture.y0, fixture.p);
  harness.call(0);
  const Vector reference = harness.ydot;
  double inputs[1] = {kNaN};
  for (double t : {-5.0, 1e6, kNaN}) {
    for (double* u : {static_cast<double*>(nullptr), inputs}) {
      harness.data.u = u;
      harness.call(t);
      EXPECT_TRUE(testkit::differingEntries(harness.ydot, reference).empty()) << "t = " << t;
    }
  }
}

// Nothing is cached between calls: in sensitivity runs the integrator
// perturbs the parameter array in place.
TEST_F(WrenRhs, ParameterChangedInPlaceShowsInTheNextCall) {
  testkit::RhsHarness harness(wren::rhs, fixture.y0, fixture.p);
  harness.call();
  const Vector before = harness.ydot;
  harness.p[50] *= 2;  // the release rate
  harness.call();
  EXPECT_EQ(testkit::differingEntries(before, harness.ydot), (Indices{1, 2}));
  harness.p[50] = fixture.p[50];
  harness.call();
  EXPECT_TRUE(testkit::differingEntries(before, harness.ydot).empty());
}

TEST_F(WrenRhs, IgnoresParameter33WhateverItHolds) {
  const Vector reference = testkit::evaluate(wren::rhs, fixture.y0, fixture.p);
  for (double value : {0.0, -1e300, kNaN, std::numeric_limits<double>::infinity()}) {
    Vector p = fixture.p;
    p[33] = value;
    EXPECT_TRUE(testkit::differingEntries(testkit::evaluate(wren::rhs, fixture.y0, p), reference).empty())
        << "p[33] = " << value;
  }
}

// A moderate steepness keeps the switches away from exactly 0 and 1, so that
// every input that a switch carries shows.
Vector withModerateSteepness(Vector p) {
  p[44] = 300;
  return p;
}

TEST_F(WrenRhs, EachParameterReachesExactlyTheDerivativesThatReadIt) {
  const Vector p = withModerateSteepness(fixture.p);
  const std::vector<Indices> expected = testkit::wrenParameterReach();
  for (int k = 0; k < wren::numParams; ++k) {
    EXPECT_EQ(testkit::reachedByParameter(wren::rhs, fixture.y0, p, k), expected[k]) << "p[" << k << "]";
  }
}

TEST_F(WrenRhs, EachStateReachesExactlyTheDerivativesThatReadIt) {
  const Vector p = withModerateSteepness(fixture.p);
  const std::vector<Indices> expected = testkit::wrenStateReach();
  for (int i = 0; i < wren::numStates; ++i) {
    EXPECT_EQ(testkit::reachedByState(wren::rhs, fixture.y0, p, i), expected[i]) << "y[" << i << "]";
  }
}

// No clamps and no special cases: values that are not finite reach exactly
// the derivatives whose formulas produce them.
struct NonFiniteCase {
  const char* what;
  int state;
  double value;
  Indices nan;       // derivatives that are not a number
  Indices infinite;  // derivatives that are infinite
};

class WrenNonFinite : public WrenRhs, public ::testing::WithParamInterface<NonFiniteCase> {};

TEST_P(WrenNonFinite, PassesIntoTheDerivativesAsEvaluated) {
  const NonFiniteCase& c = GetParam();
  Vector y = fixture.y0;
  y[c.state] = c.value;
  const Vector ydot = testkit::evaluate(wren::rhs, y, fixture.p);
  Indices nan, infinite;
  for (int i = 0; i < wren::numStates; ++i) {
    if (std::isnan(ydot[i])) nan.insert(i);
    if (std::isinf(ydot[i])) infinite.insert(i);
  }
  EXPECT_EQ(nan, c.nan);
  EXPECT_EQ(infinite, c.infinite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrenNonFinite,
    ::testing::Values(
        // V/(e2 - 1) of T2 is 0/0.
        NonFiniteCase{"V = 0", 0, 0.0, {0, 2}, {}},
        NonFiniteCase{"V = 1e-12", 0, 1e-12, {}, {}},
        // One fraction of y[14]'s time constant is 0/0 at each of these.
        NonFiniteCase{"Vm = -148.8", 0, -148.8 / 1000, {14}, {}},
        NonFiniteCase{"Vm = -87.3", 0, -87.3 / 1000, {14}, {}},
        NonFiniteCase{"Vm near -87.3", 0, -87.3 / 1000 + 1e-12, {}, {}},
        // E_C is infinite; T6 carries it into ydot[0] and ydot[2].
        NonFiniteCase{"y[2] = 0", 2, 0.0, {}, {0, 2}},
        // E_B is infinite in T4, T7, T8 and T10.
        NonFiniteCase{"y[17] = 0", 17, 0.0, {}, {0, 17}}),
    [](const ::testing::TestParamInfo<NonFiniteCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(WrenRhsVoltages, ZeroOverZeroVoltagesAreExactInMillivolts) {
  // The 0/0 cases above rely on 1000·y[0] meeting these values exactly.
  EXPECT_EQ(1000 * (-148.8 / 1000), -148.8);
  EXPECT_EQ(1000 * (-87.3 / 1000), -87.3);
}

}  // namespace
