// The membrane terms of the reference model, their places in the membrane
// equation and the two balances, and the fluxes between cell and store.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/wren.h"
#include "model_testkit.h"

namespace {

using testkit::Vector;

// Scales that switch each membrane term on or off, and the flux parameters.
constexpr int kScales[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 28, 31, 51};
// Indices into p for the store fluxes, kept apart from kScales because these move substance
// between y[1] and y[2] and are no part of the membrane equation.
constexpr int kUptake = 17, kLeak = 16, kReleaseRate = 50;

// Parameters with every membrane term and flux off but the term of scale k.
Vector onlyTermOfScale(Vector p, int k) {
  for (int scale : kScales) {
    if (scale != k) p[scale] = 0;
  }
  // The fluxes feed ydot[2] as well, so with them left on the divalent balance would show more
  // than the chosen term.
  p[kUptake] = p[kLeak] = p[kReleaseRate] = 0;
  return p;
}

// A plain transcription of the reversal terms.
struct Reversals {
  double rtOverF, E_A, E_B, E_C, E_M;
};

Reversals reversals(const Vector& y, const Vector& p) {
  Reversals r;
  r.rtOverF = p[35] * p[36] / p[34];
  r.E_A = r.rtOverF * std::log(p[38] / p[37]);
  r.E_B = r.rtOverF * std::log(p[39] / y[17]);
  r.E_C = 0.5 * r.rtOverF * std::log(p[40] / y[2]);
  // p[19] weighs ion B against ion A: at 0 the expression reduces to E_A, and as it grows it
  // approaches E_B.
  r.E_M = r.rtOverF * std::log((p[39] * p[19] + p[38]) / (p[19] * y[17] + p[37]));
  return r;
}

// Factor of the y[2] balance, 1 when p[11] is 0 and smaller the larger p[11] is. It enters
// toDivalent below; beta_1 has the same shape for y[1].
double beta_2(const Vector& y, const Vector& p) {
  return 1 / (p[11] * p[13] / std::pow(y[2] + p[13], 2) + 1);
}

class WrenCurrents : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    fixture = testkit::loadFixture("wren");
    y = fixture.y0;
    y[0] = GetParam();
  }
  testkit::Fixture fixture;
  Vector y;
};

// Each term enters the membrane equation with weight -1, the divalent-ion
// balance and the ion-B balance with its own weight.
struct Placement {
  const char* term;
  int scale;
  // Weights are relative to the net term. T28 carries -2 for the divalent ion and 3 for ion B,
  // which add up to its 1 in the membrane equation; a negative weight gives ydot[2] the same sign
  // as the term.
  double divalentWeight;
  double ionBWeight;
};

TEST_P(WrenCurrents, EachTermEntersTheBalancesWithItsWeight) {
  const Vector& p = fixture.p;
  const double toDivalent = p[43] / (2 * p[42] * p[34] / 1e18) * beta_2(y, p);
  const double toIonB = p[43] / (p[34] * p[42] / 1e18);
  const Placement placements[] = {
      {"T0", 0, 0, 0},    {"T1", 1, 0, 0},   {"T2", 2, 1, 0},    {"T3", 3, 0, 0},    {"T4", 4, 0, 1},
      {"T5", 5, 1, 0},    {"T6", 6, 1, 0},   {"T7", 7, 0, 1},    {"T8", 8, 0, 1},    {"T9", 9, 0, 0},
      {"T10", 10, 0, 1},  {"T28", 28, -2, 3}, {"T31", 31, 0, 3}, {"T51", 51, 0, 0},
  };
  for (const Placement& placement : placements) {
    const Vector ydot = testkit::evaluate(wren::rhs, y, onlyTermOfScale(p, placement.scale));
    // With a single term left, ydot[0] is minus that term, so its size comes from the model itself
    // and this test pins the weights alone.
    const double term = -ydot[0];
    // At a term of 0 both comparisons below would have a tolerance of 0 and pass for whatever
    // weight the table holds.
    EXPECT_NE(term, 0) << placement.term;
    EXPECT_NEAR(ydot[2], -placement.divalentWeight * term * toDivalent, 1e-12 * std::fabs(term * toDivalent))
        << placement.term;
    EXPECT_NEAR(ydot[17], -placement.ionBWeight * term * toIonB, 1e-12 * std::fabs(term * toIonB))
        << placement.term;
  }
}

// Plain transcriptions of the terms with the most structure, each compared
// with the term alone in the membrane equation.
struct Transcription {
  const char* term;
  int scale;
  std::function<double(const Vector& y, const Vector& p)> value;
};

const Transcription kTranscriptions[] = {
    {"T1", 1,
     [](const Vector& y, const Vector& p) {
       const Reversals r = reversals(y, p);
       // The last factor grows with y[2] from 1 towards 1.6; at y[2] = 3.8e-5 it is 1 + 0.6 / 2 =
       // 1.3.
       return p[1] * (y[0] - r.E_M) * y[10] * y[10] * (1 + 0.6 / (1 + std::pow(3.8e-5 / y[2], 1.4)));
     }},
    {"T2", 2,
     [](const Vector& y, const Vector& p) {
       const double V = y[0];
       const double u = 2 * V * p[34] / (p[35] * p[36]);
       return 4 * p[2] * V * p[34] * p[34] / (p[35] * p[36]) * (y[2] * std::exp(u) - 0.341 * p[40]) /
              (std::exp(u) - 1) * y[4] * y[5] * y[6] * y[7];
     }},
    {"T3", 3,
     [](const Vector& y, const Vector& p) {
       const Reversals r = reversals(y, p);
       const double d = 1000 * (y[0] - r.E_A);
       const double a = 3.91 / (1 + std::exp(0.5942 * (d - 200)));
       const double b = (std::exp(0.5886 * (d - 10)) - 1.509 * std::exp(0.0002 * (d + 100))) /
                        (1 + std::exp(0.4547 * d));
       return a / (a + b) * p[3] * (y[0] - r.E_A) * std::sqrt(p[38] / 5.4);
     }},
    {"T28", 28,
     [](const Vector& y, const Vector& p) {
       const double u = y[0] * p[34] / (p[35] * p[36]);
       const double g = std::exp((p[27] - 1) * u);
       return p[28] * (std::exp(p[27] * u) * std::pow(y[17], 3) * p[40] - g * std::pow(p[39], 3) * y[2] * p[26]) /
              ((std::pow(p[24], 3) + std::pow(p[39], 3)) * (p[23] + p[40]) * (1 + p[25] * g));
     }},
    {"T31", 31,
     [](const Vector& y, const Vector& p) {
       const double u = y[0] * p[34] / (p[35] * p[36]);
       return p[31] * p[38] / (p[38] + p[29]) * y[17] / (p[30] + y[17]) /
              (1 + 0.1245 * std::exp(-0.1 * u) + 0.0353 * std::exp(-u));
     }},
};

TEST_P(WrenCurrents, TermsAgreeWithPlainTranscriptions) {
  for (const Transcription& t : kTranscriptions) {
    const double expected = t.value(y, fixture.p);
    const double term = -testkit::evaluate(wren::rhs, y, onlyTermOfScale(fixture.p, t.scale))[0];
    EXPECT_NEAR(term, expected, 1e-12 * std::fabs(expected)) << t.term;
  }
}

TEST_P(WrenCurrents, ClosedGatesLeaveOnlyTheUngatedTerms) {
  // y[17] is left out of both lines because it is a concentration: E_B takes log(p[39] / y[17]),
  // which is infinite at 0.
  for (int i = 4; i <= 16; ++i) y[i] = 0;
  y[18] = y[19] = 0;
  Vector ungatedOnly = fixture.p;
  // These are the terms with a gate as a factor. At closed gates they are exactly 0 whatever their
  // scale, so the two evaluations are compared without a tolerance; a term listed here that still
  // flowed would make them differ.
  for (int scale : {0, 1, 2, 4, 8, 9, 10, 51}) ungatedOnly[scale] = 0;
  // T3, T31, T28, T5, T7 and T6 are all that remain.
  EXPECT_EQ(testkit::evaluate(wren::rhs, y, fixture.p)[0], testkit::evaluate(wren::rhs, y, ungatedOnly)[0]);
}

// Potentials in volts. 0 must stay out of the list, since T2 divides by exp(u) - 1 and would be
// 0/0.
INSTANTIATE_TEST_SUITE_P(Voltages, WrenCurrents, ::testing::Values(-0.0717, -0.03, 0.02));

// The fluxes: uptake, threshold release and leak.
class WrenFluxes : public ::testing::Test {
 protected:
  testkit::Fixture fixture = testkit::loadFixture("wren");
  const Vector& p = fixture.p;

  double J_up(const Vector& y) const { return p[17] / (1 + std::pow(p[15] / y[2], 2)); }
  double beta_1(const Vector& y) const { return 1 / (1 + p[12] * p[14] / std::pow(y[1] + p[14], 2)); }
};

TEST_F(WrenFluxes, EqualConcentrationsLeaveTheUptakeAlone) {
  Vector y = fixture.y0;
  // Release and leak are both proportional to y[1] - y[2], so equal concentrations remove them
  // without touching a parameter.
  y[1] = y[2];
  const Vector ydot = testkit::evaluate(wren::rhs, y, p);
  EXPECT_NEAR(ydot[1], beta_1(y) * p[42] / p[41] * J_up(y), 1e-12 * std::fabs(ydot[1]));
  // Release and leak are 0 whatever their rates.
  Vector noRates = p;
  noRates[kReleaseRate] = 1e6;
  noRates[kLeak] = 1e6;
  EXPECT_EQ(testkit::evaluate(wren::rhs, y, noRates)[1], ydot[1]);
  EXPECT_EQ(testkit::evaluate(wren::rhs, y, noRates)[2], ydot[2]);
}

TEST_F(WrenFluxes, ReleaseAtTheStoreMidpointHasHalfItsRate) {
  Vector y = fixture.y0;
  y[1] = 0.3;
  y[21] = 0.4;
  y[22] = 0.9;
  // The 0.5 is the logistic factor 1 / (1 + exp(-(0.3 - 0.3) / 0.1)). With the gates at 0.4 and
  // 0.9, J_rel is 0.18 times p[50] · (y[1] - y[2]).
  const double J_rel = 0.5 * p[50] * y[21] * y[22] * (y[1] - y[2]);
  const double J_leak = (y[1] - y[2]) * p[16];
  const Vector ydot = testkit::evaluate(wren::rhs, y, p);
  EXPECT_NEAR(ydot[1], beta_1(y) * p[42] / p[41] * (J_up(y) - (J_rel + J_leak)), 1e-12 * std::fabs(ydot[1]));
}

TEST_F(WrenFluxes, ReleaseFollowsTheStoreConcentrationLogistically) {
  // Far above the midpoint the release has its full rate, far below none.
  Vector y = fixture.y0;
  y[21] = 0.4;
  y[22] = 0.9;
  for (double store : {0.05, 0.6}) {
    y[1] = store;
    // About 0.076 at a store of 0.05, from 1 / (1 + exp(2.5)), and 0.953 at 0.6, from 1 / (1 +
    // exp(-3)), so neither end may be rounded to 0 or 1 in the comparison.
    const double factor = 1 / (1 + std::exp(-(store - 0.3) / 0.1));
    const double J_rel = factor * p[50] * y[21] * y[22] * (y[1] - y[2]);
    const double J_leak = (y[1] - y[2]) * p[16];
    const double ydot1 = testkit::evaluate(wren::rhs, y, p)[1];
    EXPECT_NEAR(ydot1, beta_1(y) * p[42] / p[41] * (J_up(y) - (J_rel + J_leak)), 1e-12 * std::fabs(ydot1))
        << store;
  }
}

TEST_F(WrenFluxes, AClosedReleaseGateStopsTheRelease) {
  // The gates multiply each other, so either one at 0 has to stop the flux while the other keeps
  // its fixture value.
  for (int gate : {21, 22}) {
    Vector y = fixture.y0;
    y[gate] = 0;
    Vector noRelease = p;
    noRelease[kReleaseRate] = 0;
    const Vector open = testkit::evaluate(wren::rhs, y, p);
    const Vector shut = testkit::evaluate(wren::rhs, y, noRelease);
    EXPECT_EQ(open[1], shut[1]) << gate;
    EXPECT_EQ(open[2], shut[2]) << gate;
  }
}

}  // namespace
