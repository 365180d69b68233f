// Lark, finch and heron: the reference model with their own y14 module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "expected_dependencies.h"
#include "model/wren.h"
#include "model_testkit.h"
#include "variants/finch.h"
#include "variants/heron.h"
#include "variants/lark.h"

namespace {

using testkit::Indices;
using testkit::Vector;

// Reversal terms of ions A and B, in plain transcription.
double rtOverF(const Vector& p) { return p[35] * p[36] / p[34]; }
double E_A(const Vector& p) { return rtOverF(p) * std::log(p[38] / p[37]); }
// Unlike E_A, this reversal moves with the state: it reads y[17], which must be positive for the
// logarithm.
double E_B(const Vector& y, const Vector& p) { return rtOverF(p) * std::log(p[39] / y[17]); }

struct Y14Variant {
  const char* name;
  CVRhsFn rhs;
  int numStates;
  int numParams;
  // Indices into p, not values. One test spares these entries while it zeroes the other scales,
  // another zeroes exactly these, so an index left out here would break both.
  std::vector<int> scales;  // of the module's membrane parts
  // The module's membrane term and its share in the ion-B balance, V/s.
  std::function<double(const Vector& y, const Vector& p)> I14, I14_B;
  // Its gate's steady state and time constant (s) at Vm (mV).
  std::function<double(double Vm)> x_inf, tau;
};

const Y14Variant kLark{
    "lark",
    lark::rhs,
    lark::numStates,
    lark::numParams,
    {8},
    [](const Vector& y, const Vector& p) {
      return 0.74 * 0.63 * p[8] * y[14] * (y[0] - E_A(p)) + 0.74 * 0.37 * p[8] * y[14] * (y[0] - E_B(y, p));
    },
    [](const Vector& y, const Vector& p) { return 0.74 * 0.37 * p[8] * y[14] * (y[0] - E_B(y, p)); },
    [](double Vm) { return 1 / (1 + std::exp((Vm + 69) / 8)); },
    [](double Vm) { return 5.6 / (std::exp((Vm + 65) / 7) + 1 + std::exp(-(Vm + 65) / 19)); },
};

double finchGate(const Vector& y, const Vector& p) { return y[14] * y[14] * p[38] / (p[38] + 45); }

const Y14Variant kFinch{
    "finch",
    finch::rhs,
    finch::numStates,
    finch::numParams,
    {8, 51},
    [](const Vector& y, const Vector& p) {
      return finchGate(y, p) * (p[51] * (y[0] - E_A(p)) + p[8] * (y[0] - E_B(y, p)));
    },
    [](const Vector& y, const Vector& p) { return p[8] * finchGate(y, p) * (y[0] - E_B(y, p)); },
    [](double Vm) { return 1 / (1 + std::exp((Vm + 52.5) / 9)); },
    [](double Vm) { return 0.7 / (10.6 * std::exp(Vm / 18) + 0.0708 * std::exp(-(Vm + 5) / 20.28)); },
};

// The ion-B share has its own driving difference, V - E_B, so it is not a fixed fraction of I14
// and can stay nonzero when I14 vanishes at V = p[33].
const Y14Variant kHeron{
    "heron",
    heron::rhs,
    heron::numStates,
    heron::numParams,
    {8},
    [](const Vector& y, const Vector& p) { return p[8] * y[14] * (y[0] - p[33]); },
    [](const Vector& y, const Vector& p) { return 0.42 * p[8] * y[14] * (y[0] - E_B(y, p)); },
    [](double Vm) { return 1 / (1 + std::exp((Vm + 77.85) / 5)); },
    [](double Vm) { return 1.9 / (std::exp((Vm + 15) / 10) + 1); },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Y14Variant; without it a failing parameter would print as raw bytes.
void PrintTo(const Y14Variant& variant, std::ostream* os) { *os << variant.name; }

class Y14Variants : public ::testing::TestWithParam<Y14Variant> {
 protected:
  // Must stay declared before fixture: members initialise in declaration order, and the
  // initialiser of fixture reads variant.name.
  const Y14Variant& variant = GetParam();
  testkit::Fixture fixture = testkit::loadFixture(variant.name);

  // V is in volts, as y[0] is, whereas a variant's x_inf and tau take millivolts.
  Vector atVoltage(double V) const {
    Vector y = fixture.y0;
    y[0] = V;
    return y;
  }
};

TEST_P(Y14Variants, FixtureHasTheModelDimensions) {
  EXPECT_EQ(fixture.p.size(), static_cast<std::size_t>(variant.numParams));
  EXPECT_EQ(fixture.y0.size(), static_cast<std::size_t>(variant.numStates));
}

// The reference model reads the same vector, with any value as its p[51]
// where the variant has none.
Vector asReferenceParameters(const Vector& p, double p51) {
  Vector reference = p;
  // The 51 entries of lark and heron get p51 appended as index 51; finch already has a p[51] that
  // its module reads, and passes through unchanged.
  if (reference.size() == 51) reference.push_back(p51);
  return reference;
}

TEST_P(Y14Variants, MatchesTheReferenceModelOutsideTheY14Module) {
  // The set must match exactly, so the test fails both when another derivative strays from the
  // reference and when one of these three happens to agree with it.
  const Indices y14Module{0, 14, 17};
  const testkit::Fixture wrenFixture = testkit::loadFixture("wren");
  for (const Vector& y0 : {fixture.y0, wrenFixture.y0}) {
    for (double V : {y0[0], -0.09, -0.03, 0.02}) {
      Vector y = y0;
      y[0] = V;
      const Vector ydot = testkit::evaluate(variant.rhs, y, fixture.p);
      // Two far-apart values show that the reference's p[51] does not leak into the other
      // derivatives. For finch both rounds make the same comparison.
      for (double p51 : {14.0, 1e3}) {
        const Vector reference = testkit::evaluate(wren::rhs, y, asReferenceParameters(fixture.p, p51));
        EXPECT_EQ(testkit::differingEntries(ydot, reference), y14Module) << "V = " << V << ", p51 = " << p51;
      }
    }
  }
}

// The reference model's reach, changed where the y14 module reads
// differently: no switch in the module, and the parameters it reads.
std::vector<Indices> expectedParameterReach(const Y14Variant& variant) {
  std::vector<Indices> reach = testkit::wrenParameterReach();
  reach.resize(variant.numParams);
  // p[44] is the switch steepness; without a switch in the gate kinetics, ydot[14] does not depend
  // on it.
  reach[44].erase(14);
  // The fixed reversal enters heron's membrane term alone; the ion-B share uses E_B, so p[33] does
  // not reach ydot[17].
  if (std::string(variant.name) == "heron") reach[33] = {0};
  return reach;
}

TEST_P(Y14Variants, EachParameterReachesExactlyTheDerivativesThatReadIt) {
  Vector p = fixture.p;
  p[44] = 300;  // keeps every switch away from exactly 0 and 1
  const std::vector<Indices> expected = expectedParameterReach(variant);
  for (int k = 0; k < variant.numParams; ++k) {
    EXPECT_EQ(testkit::reachedByParameter(variant.rhs, fixture.y0, p, k), expected[k]) << "p[" << k << "]";
  }
}

TEST_P(Y14Variants, EachStateReachesWhatItReachesInTheReferenceModel) {
  Vector p = fixture.p;
  // A switch at exactly 0 would cancel the term it multiplies, and the states in that term would
  // look unread.
  p[44] = 300;
  const std::vector<Indices> expected = testkit::wrenStateReach();
  for (int i = 0; i < variant.numStates; ++i) {
    EXPECT_EQ(testkit::reachedByState(variant.rhs, fixture.y0, p, i), expected[i]) << "y[" << i << "]";
  }
}

// Every membrane term and flux off but the module's.
Vector onlyTheY14Module(const Y14Variant& variant, Vector p) {
  for (int scale : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 28, 31, 51}) {
    const bool ofModule = std::find(variant.scales.begin(), variant.scales.end(), scale) != variant.scales.end();
    // The size check matters for index 51, which lies past the end of a 51-entry vector.
    if (!ofModule && scale < variant.numParams) p[scale] = 0;
  }
  p[16] = p[17] = p[50] = 0;
  return p;
}

// With the other terms zeroed, ydot[0] is just -I14 and ydot[17] just the converted I14_B, so each
// can be compared directly with its transcription.
TEST_P(Y14Variants, ModuleTermsAgreeWithPlainTranscriptions) {
  Vector p = onlyTheY14Module(variant, fixture.p);
  // The list copies the fixture's p[38] before the body overwrites it. Changing p[38] also moves
  // E_A, which the transcriptions recompute from the same p.
  for (double outerA : {p[38], 45.0}) {  // 45 halves finch's gate factor
    p[38] = outerA;
    // Keep these voltages away from a module's reversal: the tolerance is relative to I14 and
    // shrinks to nothing there, while the rounding error of two cancelling parts does not.
    for (double V : {-0.09, -0.0717, -0.017, 0.02}) {
      for (double gate : {0.1, 0.8}) {
        Vector y = atVoltage(V);
        y[14] = gate;
        const Vector ydot = testkit::evaluate(variant.rhs, y, p);
        const double I14 = variant.I14(y, p);
        const double I14_B = variant.I14_B(y, p);
        EXPECT_NEAR(-ydot[0], I14, 1e-12 * std::fabs(I14)) << "V = " << V << ", y[14] = " << gate;
        const double ionB = -p[43] * I14_B / (p[34] * p[42] / 1e18);
        EXPECT_NEAR(ydot[17], ionB, 1e-12 * std::fabs(ionB)) << "V = " << V << ", y[14] = " << gate;
      }
    }
  }
}

TEST_P(Y14Variants, GateKineticsAgreeWithPlainTranscriptions) {
  for (double V : {-0.1, -0.069, -0.0525, -0.03, 0.01}) {
    const testkit::Relaxation r = testkit::relaxationOf(variant.rhs, atVoltage(V), fixture.p, 14);
    // x_inf lies between 0 and 1, so its tolerance is absolute; tau varies widely with voltage and
    // gets a relative one.
    EXPECT_NEAR(r.x_inf, variant.x_inf(1000 * V), 1e-12) << V;
    EXPECT_NEAR(r.tau, variant.tau(1000 * V), 1e-10 * variant.tau(1000 * V)) << V;
  }
}

TEST_P(Y14Variants, WithoutScaleTheModuleCarriesNoCurrentButItsGateMoves) {
  Vector p = fixture.p;
  for (int scale : variant.scales) p[scale] = 0;
  Vector shut = fixture.y0;
  shut[14] = 0;
  Vector open = fixture.y0;
  open[14] = 0.7;
  const Vector atShut = testkit::evaluate(variant.rhs, shut, p);
  const Vector atOpen = testkit::evaluate(variant.rhs, open, p);
  // Exact equality holds because each part of the module has a zero factor, whatever the gate.
  EXPECT_EQ(atShut[0], atOpen[0]);
  EXPECT_EQ(atShut[17], atOpen[17]);
  EXPECT_EQ(atOpen[14], testkit::evaluate(variant.rhs, open, fixture.p)[14]);
  // Keeps the check above from passing merely because both derivatives are zero.
  EXPECT_NE(atOpen[14], 0);
}

// The last argument makes the variant's name the test suffix, as in
// Variants/Y14Variants.FixtureHasTheModelDimensions/lark, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Variants, Y14Variants, ::testing::Values(kLark, kFinch, kHeron),
                         [](const ::testing::TestParamInfo<Y14Variant>& info) { return info.param.name; });

// The stated values of each module's kinetics.
struct StatedValue {
  const char* what;
  CVRhsFn rhs;
  const char* model;
  double Vm;
  double x_inf;  // or not a number when not stated
  double tauMs;  // likewise
  double tolerance;  // relative, of tau
};

// NaN compares unequal even to itself, so the loop below tests for it with std::isnan and not with
// ==.
constexpr double kUnstated = std::numeric_limits<double>::quiet_NaN();

TEST(Y14ModuleKinetics, StatedValues) {
  // At -15 mV heron gives 1900 / (exp(0) + 1) = 950 ms. At -200 mV the exponential is exp(-18.5),
  // about 9e-9, so tau misses 1900 ms by that relative amount, well inside 1e-7.
  const StatedValue cases[] = {
      {"lark steady state at -69 mV", lark::rhs, "lark", -69, 0.5, kUnstated, 0},
      // Each exponential of the denominator is 1.
      {"lark time constant at -65 mV", lark::rhs, "lark", -65, kUnstated, 5600.0 / 3, 1e-12},
      {"finch steady state at -52.5 mV", finch::rhs, "finch", -52.5, 0.5, kUnstated, 0},
      {"heron steady state at -77.85 mV", heron::rhs, "heron", -77.85, 0.5, kUnstated, 0},
      {"heron time constant at -15 mV", heron::rhs, "heron", -15, kUnstated, 950, 1e-12},
      {"heron time constant, strongly negative", heron::rhs, "heron", -200, kUnstated, 1900, 1e-7},
  };
  for (const StatedValue& c : cases) {
    const testkit::Fixture fixture = testkit::loadFixture(c.model);
    Vector y = fixture.y0;
    y[0] = c.Vm / 1000;
    const testkit::Relaxation r = testkit::relaxationOf(c.rhs, y, fixture.p, 14);
    if (!std::isnan(c.x_inf)) {
      EXPECT_NEAR(r.x_inf, c.x_inf, 1e-12) << c.what;
    }
    if (!std::isnan(c.tauMs)) {
      EXPECT_NEAR(r.tau * 1000, c.tauMs, c.tolerance * c.tauMs) << c.what;
    }
  }
}

// At -52.5 mV the denominator is about 0.574 + 0.737 = 1.310, so tau is 0.7 / 1.310 = 0.534 s; at
// -80 mV it is about 0.124 + 2.859 = 2.983, which gives 0.235 s.
TEST(FinchY14Module, TimeConstantIsAboutHalfASecondAtHalfActivation) {
  const testkit::Fixture fixture = testkit::loadFixture("finch");
  Vector y = fixture.y0;
  y[0] = -0.0525;
  const double atHalf = testkit::relaxationOf(finch::rhs, y, fixture.p, 14).tau;
  EXPECT_GT(atHalf, 0.5);
  EXPECT_LT(atHalf, 0.55);
  y[0] = -0.08;
  const double atRest = testkit::relaxationOf(finch::rhs, y, fixture.p, 14).tau;
  EXPECT_GT(atRest, 0.2);
  EXPECT_LT(atRest, 0.25);
}

// A gate term linear in y[14] would change sign between the two states. Entry 14 is not compared,
// since the relaxation reads y[14] itself and not its square.
TEST(FinchY14Module, TermsDependOnTheGateOnlyThroughItsSquare) {
  const testkit::Fixture fixture = testkit::loadFixture("finch");
  Vector plus = fixture.y0;
  Vector minus = fixture.y0;
  plus[14] = 0.3;
  minus[14] = -0.3;
  const Vector a = testkit::evaluate(finch::rhs, plus, fixture.p);
  const Vector b = testkit::evaluate(finch::rhs, minus, fixture.p);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[17], b[17]);
}

TEST(LarkY14Module, TermVanishesBetweenTheTwoReversals) {
  const testkit::Fixture fixture = testkit::loadFixture("lark");
  const Vector& p = fixture.p;
  Vector y = fixture.y0;
  // Solves 0.63 * (V - E_A) + 0.37 * (V - E_B) = 0 for V. E_B reads y[17], not y[0], so setting
  // the voltage does not shift it.
  y[0] = 0.63 * E_A(p) + 0.37 * E_B(y, p);
  Vector shut = y;
  shut[14] = 0;
  const Vector open = testkit::evaluate(lark::rhs, y, p);
  const Vector closed = testkit::evaluate(lark::rhs, shut, p);
  // The two parts cancel up to rounding in ydot[0]; the ion-B part alone
  // remains in ydot[17].
  const double partB = 0.74 * 0.37 * p[8] * y[14] * (y[0] - E_B(y, p));
  EXPECT_NEAR(open[0], closed[0], 1e-12 * std::fabs(partB));
  // Subtracting the closed-gate derivative leaves the module's share, but can lose leading digits,
  // hence 1e-6 and not 1e-12.
  EXPECT_NEAR(open[17] - closed[17], -p[43] * partB / (p[34] * p[42] / 1e18), 1e-6 * std::fabs(open[17] - closed[17]));
}

TEST(HeronY14Module, TermVanishesAtItsFixedReversalButNotItsShare) {
  const testkit::Fixture fixture = testkit::loadFixture("heron");
  const Vector& p = fixture.p;
  Vector y = fixture.y0;
  y[0] = p[33];
  Vector shut = y;
  shut[14] = 0;
  const Vector open = testkit::evaluate(heron::rhs, y, p);
  const Vector closed = testkit::evaluate(heron::rhs, shut, p);
  // V - p[33] is exactly 0 here, so no tolerance is needed, unlike in lark, where two nonzero
  // parts cancel.
  EXPECT_EQ(open[0], closed[0]);
  const double share = 0.42 * p[8] * y[14] * (p[33] - E_B(y, p));
  EXPECT_NEAR(open[17] - closed[17], -p[43] * share / (p[34] * p[42] / 1e18), 1e-6 * std::fabs(open[17] - closed[17]));
}

}  // namespace
