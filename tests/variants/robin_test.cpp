// Robin: 20 states and a renumbered parameter vector; the heron y14 module,
// the Hill release, its own y11 time constant and a parameter as the y19
// time constant.
#include <gtest/gtest.h>

#include <cmath>

#include "expected_dependencies.h"
#include "model/wren.h"
#include "model_testkit.h"
#include "variants/heron.h"
#include "variants/robin.h"

namespace {

using testkit::Indices;
using testkit::Vector;

// Where robin keeps reference parameter k, or -1.
int robinIndexOf(int k) {
  if (k <= 17) return k;
  if (k <= 43) return k + 3;
  if (k == 44) return 49;
  return -1;
}

// Robin's own entries.
constexpr int kHillMaximum = 18, kHillHalfActivation = 19, kHillFloor = 20, kY19TimeConstant = 47,
              kReleaseScale = 48;

// A reference vector (of `size` entries) holding robin's parameters where the
// map puts them and `others` elsewhere.
Vector referenceParameters(const Vector& robinP, const Vector& others, std::size_t size) {
  Vector p(others.begin(), others.begin() + size);
  for (std::size_t k = 0; k < size; ++k) {
    if (robinIndexOf(static_cast<int>(k)) >= 0) p[k] = robinP[robinIndexOf(static_cast<int>(k))];
  }
  return p;
}

// A 23-state vector: robin's 20 states, then the given release-control states.
Vector referenceStates(const Vector& robinY, double y20, double y21, double y22) {
  Vector y = robinY;
  y.insert(y.end(), {y20, y21, y22});
  return y;
}

class Robin : public ::testing::Test {
 protected:
  testkit::Fixture fixture = testkit::loadFixture("robin");
  testkit::Fixture wren = testkit::loadFixture("wren");
  const Vector& p = fixture.p;

  Vector atVoltage(double V) const {
    Vector y = fixture.y0;
    y[0] = V;
    return y;
  }
  Vector ydot(const Vector& y, const Vector& params) const { return testkit::evaluate(robin::rhs, y, params); }
  Vector ydot(const Vector& y) const { return ydot(y, p); }
};

TEST_F(Robin, FixtureHasTheModelDimensions) {
  EXPECT_EQ(p.size(), static_cast<std::size_t>(robin::numParams));
  EXPECT_EQ(fixture.y0.size(), static_cast<std::size_t>(robin::numStates));
}

Indices only(const Indices& candidates, const Indices& differing) {
  Indices out;
  for (int i : differing) {
    if (candidates.count(i)) out.insert(i);
  }
  return out;
}

TEST_F(Robin, MatchesTheReferenceModelThroughTheIndexMap) {
  const Indices shared{3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 16, 18};
  Vector reference200 = p;
  reference200[kY19TimeConstant] = 200;  // the reference model's constant
  for (const Vector& y0 : {fixture.y0, Vector(wren.y0.begin(), wren.y0.begin() + 20)}) {
    for (double V : {y0[0], -0.09, -0.04, 0.02}) {
      Vector y = y0;
      y[0] = V;
      // Whatever the reference model's release control holds.
      for (double fill : {0.0, 0.5}) {
        Vector others = wren.p;
        for (int k = 45; k <= 51; ++k) others[k] += fill;
        const Vector referenceYdot =
            testkit::evaluate(wren::rhs, referenceStates(y, 0.03 + fill, 0.001 + fill, 0.99 - fill),
                              referenceParameters(reference200, others, 52));
        EXPECT_EQ(only(shared, testkit::differingEntries(ydot(y, reference200), referenceYdot)), Indices{})
            << "V = " << V;
        EXPECT_EQ(ydot(y, reference200)[19], referenceYdot[19]) << "V = " << V;
      }
    }
  }
}

TEST_F(Robin, SharesHeronsY14ModuleAndMembraneEquation) {
  // Everything but the release, the y11 and the y19 time constants.
  const Indices shared{0, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18};
  const Vector heronP = testkit::loadFixture("heron").p;
  for (double V : {fixture.y0[0], -0.09, -0.017, 0.02}) {
    const Vector y = atVoltage(V);
    const Vector heronYdot =
        testkit::evaluate(heron::rhs, referenceStates(y, 0.03, 0.001, 0.99), referenceParameters(p, heronP, 51));
    EXPECT_EQ(only(shared, testkit::differingEntries(ydot(y), heronYdot)), Indices{}) << "V = " << V;
  }
}

TEST_F(Robin, WithoutY14GateMembraneAndIonBMatchTheReferenceModel) {
  Vector y = fixture.y0;
  y[14] = 0;
  const Vector referenceYdot =
      testkit::evaluate(wren::rhs, referenceStates(y, 0.03, 0.001, 0.99), referenceParameters(p, wren.p, 52));
  const Vector robinYdot = ydot(y);
  EXPECT_EQ(robinYdot[0], referenceYdot[0]);
  EXPECT_EQ(robinYdot[17], referenceYdot[17]);
}

TEST_F(Robin, WithBothReleasesShutTheStoreBalancesMatchTheReferenceModel) {
  Vector y = fixture.y0;
  y[3] = 0;  // robin's release gate; the reference model does not read y[3] there
  const Vector referenceYdot =
      testkit::evaluate(wren::rhs, referenceStates(y, 0.03, 0.0, 0.99), referenceParameters(p, wren.p, 52));
  const Vector robinYdot = ydot(y);
  EXPECT_EQ(robinYdot[1], referenceYdot[1]);
  EXPECT_EQ(robinYdot[2], referenceYdot[2]);
}

// The store balance with the Hill release, in plain transcription.
double storeBalance(const Vector& y, const Vector& p) {
  const double J_up = p[17] / (1 + std::pow(p[15] / y[2], 2));
  const double J_rel = (p[kHillMaximum] * y[1] * y[1] / (std::pow(p[kHillHalfActivation], 2) + y[1] * y[1]) +
                        p[kHillFloor]) *
                       y[4] * y[3] * p[kReleaseScale];
  const double J_leak = (y[1] - y[2]) * p[16];
  const double beta_1 = 1 / (1 + p[12] * p[14] / std::pow(y[1] + p[14], 2));
  return beta_1 * p[45] / p[44] * (J_up - (J_rel + J_leak));
}

TEST_F(Robin, HillReleaseFollowsTheStoreConcentration) {
  for (double store : {0.0, 0.1, p[kHillHalfActivation], 0.6}) {
    for (double cell : {fixture.y0[2], 0.8}) {  // also above the store: no driving difference
      Vector y = fixture.y0;
      y[1] = store;
      y[2] = cell;
      y[3] = 0.9;
      y[4] = 0.3;
      const double expected = storeBalance(y, p);
      EXPECT_NEAR(ydot(y)[1], expected, 1e-12 * std::fabs(expected)) << "y[1] = " << store << ", y[2] = " << cell;
    }
  }
}

TEST_F(Robin, HillReleaseAtHalfActivationIsHalfItsMaximumPlusTheFloor) {
  Vector y = fixture.y0;
  y[1] = y[2] = p[kHillHalfActivation];  // no leak
  y[3] = 0.9;
  y[4] = 0.3;
  Vector shut = y;
  shut[3] = 0;
  // With the leak gone, the release is the difference against a shut gate.
  const double beta_1 = 1 / (1 + p[12] * p[14] / std::pow(y[1] + p[14], 2));
  const double J_rel = (ydot(shut)[1] - ydot(y)[1]) / (beta_1 * p[45] / p[44]);
  EXPECT_NEAR(J_rel, (p[kHillMaximum] / 2 + p[kHillFloor]) * y[4] * y[3] * p[kReleaseScale], 1e-9 * J_rel);
}

TEST_F(Robin, AShutReleaseGateStopsTheRelease) {
  for (int gate : {3, 4}) {
    Vector y = fixture.y0;
    y[gate] = 0;
    Vector noRelease = p;
    noRelease[kReleaseScale] = 0;
    EXPECT_EQ(ydot(y)[1], ydot(y, noRelease)[1]) << gate;
    EXPECT_EQ(ydot(y)[2], ydot(y, noRelease)[2]) << gate;
  }
}

TEST_F(Robin, HillFractionIsZeroOverZeroWithoutHalfActivationAndStore) {
  Vector y = fixture.y0;
  y[1] = 0;
  Vector params = p;
  params[kHillHalfActivation] = 0;
  const Vector d = ydot(y, params);
  for (int i = 0; i < robin::numStates; ++i) EXPECT_EQ(std::isnan(d[i]), i == 1 || i == 2) << "ydot[" << i << "]";
}

double lowerY11Branch(double Vm) {  // ms
  return 1.5 / (0.057 * std::exp(-(Vm + 80) / 6.8) + 2.7 * std::exp(0.079 * Vm) + 310000 * std::exp(0.3485 * Vm));
}

TEST_F(Robin, Y11TimeConstant) {
  const double atSwitch = testkit::relaxationOf(robin::rhs, atVoltage(-0.04), p, 11).tau * 1000;
  EXPECT_NEAR(atSwitch, 2.69, 0.005);
  // Half of each side, the upper one with the fourth rate term.
  const double Vm = -40;
  const double D = 0.5 * 0.057 * std::exp(-(Vm + 80) / 6.8) + 0.5 * 2.7 * std::exp(0.079 * Vm) +
                   310000 * std::exp(0.3485 * Vm) + 0.5 * 0.77 / (0.13 * (1 + std::exp(-(Vm + 10.66) / 11.1)));
  EXPECT_NEAR(atSwitch, 0.5 * 1.5 / D + 0.5 * 2.542, 1e-10 * atSwitch);
  // The switch is exactly 0.5 at -40 mV whatever its steepness.
  Vector flat = p;
  flat[49] = 1;
  EXPECT_NEAR(testkit::relaxationOf(robin::rhs, atVoltage(-0.04), flat, 11).tau * 1000, atSwitch, 1e-12 * atSwitch);

  EXPECT_NEAR(testkit::relaxationOf(robin::rhs, atVoltage(-0.02), p, 11).tau * 1000, 2.542, 1e-12);
  for (double V : {-0.06, -0.09}) {
    EXPECT_NEAR(testkit::relaxationOf(robin::rhs, atVoltage(V), p, 11).tau * 1000, lowerY11Branch(1000 * V),
                1e-10 * lowerY11Branch(1000 * V))
        << V;
  }
}

TEST_F(Robin, Y19TimeConstantIsAParameterInMilliseconds) {
  for (double tauMs : {200.0, 35.0}) {
    Vector params = p;
    params[kY19TimeConstant] = tauMs;
    for (double V : {-0.09, 0.02}) {
      EXPECT_NEAR(testkit::relaxationOf(robin::rhs, atVoltage(V), params, 19).tau * 1000, tauMs, 1e-12 * tauMs);
    }
  }
  Vector none = p;
  none[kY19TimeConstant] = 0;
  const Vector d = ydot(fixture.y0, none);
  for (int i = 0; i < robin::numStates; ++i) EXPECT_EQ(std::isinf(d[i]), i == 19) << "ydot[" << i << "]";
}

// The reference model's reach through the map, with the heron y14 module and
// without the release control, and robin's own entries.
std::vector<Indices> expectedParameterReach() {
  const std::vector<Indices> referenceReach = testkit::wrenParameterReach();
  std::vector<Indices> reach(robin::numParams);
  for (int k = 0; k <= 44; ++k) {
    Indices r = referenceReach[k];
    for (int i : {20, 21, 22}) r.erase(i);
    reach[robinIndexOf(k)] = r;
  }
  reach[robinIndexOf(33)] = {0};  // the y14 module's fixed reversal
  reach[robinIndexOf(44)].erase(14);
  for (int k : {kHillMaximum, kHillHalfActivation, kHillFloor, kReleaseScale}) reach[k] = {1, 2};
  reach[kY19TimeConstant] = {19};
  return reach;
}

std::vector<Indices> expectedStateReach() {
  const std::vector<Indices> referenceReach = testkit::wrenStateReach();
  std::vector<Indices> reach(referenceReach.begin(), referenceReach.begin() + robin::numStates);
  for (Indices& r : reach) {
    for (int i : {20, 21, 22}) r.erase(i);
  }
  // y[3] and y[4] gate the release.
  reach[3] = {1, 2, 3};
  reach[4] = {0, 1, 2, 4};
  return reach;
}

TEST_F(Robin, EachParameterReachesExactlyTheDerivativesThatReadIt) {
  Vector params = p;
  params[49] = 300;  // keeps every switch away from exactly 0 and 1
  const std::vector<Indices> expected = expectedParameterReach();
  for (int k = 0; k < robin::numParams; ++k) {
    EXPECT_EQ(testkit::reachedByParameter(robin::rhs, fixture.y0, params, k), expected[k]) << "p[" << k << "]";
  }
}

TEST_F(Robin, EachStateReachesExactlyTheDerivativesThatReadIt) {
  Vector params = p;
  params[49] = 300;
  const std::vector<Indices> expected = expectedStateReach();
  for (int i = 0; i < robin::numStates; ++i) {
    EXPECT_EQ(testkit::reachedByState(robin::rhs, fixture.y0, params, i), expected[i]) << "y[" << i << "]";
  }
}

}  // namespace
