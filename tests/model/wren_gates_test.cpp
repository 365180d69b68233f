// The gate kinetics of the reference model: steady states, time constants
// and the switched forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "model/sigfun.h"
#include "model/wren.h"
#include "model_testkit.h"

namespace {

using testkit::Vector;

// Switch between two forms of a formula, with p[44] as its steepness. The transcriptions weigh one
// form by s and the other by 1 - s; the last test relies on s being 1/2 at p[44] = 0.
double S(const Vector& p, double a, double b) { return cellsim::sigfun(a, b, p[44]); }

// Steady states, transcribed in the order in which they are written, so
// that a gate set to its steady state has a derivative of exactly 0.
struct SteadyState {
  int state;
  std::function<double(const Vector& y, const Vector& p)> x_inf;
};

double Vm(const Vector& y) { return 1000 * y[0]; }

// Shared by y[11] and y[12]. Because of the root the value at -72.1 mV is 1 / sqrt(2), about 0.71,
// and not 0.5.
double x_inf11(const Vector& y) { return 1 / std::sqrt(std::exp((Vm(y) + 72.1) / 5.7) + 1); }

double x_inf21(const Vector& y, const Vector& p) {
  // Rises with y[2] and is one half where 1000·y[2] meets p[48] + y[20]. Writing it as 1 / (1 +
  // exp(-...)) would be the same in algebra but could round differently and break the comparison
  // with exactly 0.
  return 1 - 1 / (std::exp((1000 * y[2] - (p[48] + y[20])) / 0.003) + 1);
}

double x_inf22(const Vector& y, const Vector& p) {
  return 1 / (std::exp((1000 * y[2] - (y[20] + p[49])) / 0.001) + 1);
}

double x_inf3(const Vector& y, const Vector& p) {
  const double s = S(p, y[2], 0.00035);
  return (1 - s) * (1 / (std::pow(y[2] / 0.00035, 6.0) + 1)) + 1 / (std::pow(y[2] / 0.00035, 16.0) + 1) * s;
}

double x_inf7(const Vector& y) {
  // The divisor scales the sum to about 1 at y[2] = 0, where the three parts are 1, 0.1 and 0.3 /
  // (exp(-0.9375) + 1) = 0.216, together about 1.3156.
  return (1 / (std::pow(y[2] / 0.0006, 8.0) + 1) + 0.1 / (std::exp((y[2] - 0.0009) / 0.0001) + 1) +
          0.3 / (std::exp((y[2] - 0.00075) / 0.0008) + 1)) /
         1.3156;
}

// Covers y[3] to y[22] except y[17], which is a concentration and not a gate.
const SteadyState kSteadyStates[] = {
    {3, x_inf3},
    {4, [](const Vector& y, const Vector&) { return 1 / (std::exp(-(Vm(y) + 9.1) / 7) + 1); }},
    {5, [](const Vector& y, const Vector&) { return 1 / (std::exp((Vm(y) + 26) / 3) + 1); }},
    {6, [](const Vector& y, const Vector&) { return 0.67 / (std::exp(0.25 * (Vm(y) + 32)) + 1) + 0.33; }},
    {7, [](const Vector& y, const Vector&) { return x_inf7(y); }},
    {8,
     [](const Vector& y, const Vector& p) {
       // Potential of half activation in mV, set by p[40], p[21] and p[22] among others; the 1000
       // converts the bracket from volts so that it compares with Vm.
       const double Vh = (-p[35] * p[36] / (p[22] * p[34]) *
                              std::log(std::pow(p[40] / 2.6 + 1, 4.0) / (std::pow(p[40] / 0.58 + 1, 4.0) * p[21])) -
                          0.019) *
                         1000;
       return 1 / (std::exp((Vh - Vm(y)) / 4.9) + 1);
     }},
    {9, [](const Vector& y, const Vector&) { return 1 / (std::exp((Vm(y) + 88) / 50) + 1); }},
    {10, [](const Vector& y, const Vector&) { return 1 / (std::exp((-Vm(y) - 20) * 0.0625) + 1); }},
    {11, [](const Vector& y, const Vector&) { return x_inf11(y); }},
    {12, [](const Vector& y, const Vector&) { return x_inf11(y); }},
    {13,
     [](const Vector& y, const Vector&) {
       return 1 / std::pow(std::exp((-Vm(y) - 34.1) / 5.9) + 1, 0.3333333333333333);
     }},
    {14,
     [](const Vector& y, const Vector& p) {
       const double s = S(p, y[0], -0.08);
       return (1 - s) * 0.01329 + 0.99921 / (std::exp((Vm(y) + 97.134) / 8.1752) + 1) +
              s * 0.0002501 * std::exp(-Vm(y) / 12.861);
     }},
    {15, [](const Vector& y, const Vector&) { return 1 / (std::exp((Vm(y) + 53) / 13) + 1); }},
    {16, [](const Vector& y, const Vector&) { return 1 / (std::exp(-(Vm(y) - 22.3) / 18.75) + 1); }},
    {18, [](const Vector& y, const Vector&) { return 1 / (std::exp((-Vm(y) - 42.85) / 5.264) + 1); }},
    {19, [](const Vector& y, const Vector&) { return 1 / (std::exp((Vm(y) + 87.61) / 7.488) + 1); }},
    {20,
     [](const Vector& y, const Vector& p) {
       // Runs from about p[45] - p[46], where 1000·y[2] is well below p[47], up to p[45] well
       // above it. y[20] in turn shifts the midpoints of y[21] and y[22].
       return p[45] - p[46] / (std::exp((1000 * y[2] - p[47]) / 0.0082) + 1);
     }},
    {21, x_inf21},
    {22, x_inf22},
};

double steadyStateOf(int state, const Vector& y, const Vector& p) {
  for (const SteadyState& gate : kSteadyStates) {
    if (gate.state == state) return gate.x_inf(y, p);
  }
  throw std::logic_error("no such gate");
}

class WrenGates : public ::testing::Test {
 protected:
  testkit::Fixture fixture = testkit::loadFixture("wren");
  // Refers into fixture, so fixture must be declared first: members are initialised in the order
  // of their declaration.
  const Vector& p = fixture.p;

  Vector atVoltage(double V) const {
    Vector y = fixture.y0;
    y[0] = V;
    return y;
  }
  double derivative(const Vector& y, int i) const { return testkit::evaluate(wren::rhs, y, p)[i]; }
};

TEST_F(WrenGates, AGateAtItsSteadyStateDoesNotMove) {
  for (double V : {-0.1, -0.0717, -0.06, -0.0385, -0.02, 0.03}) {
    for (double cellConcentration : {1.96e-5, 0.00035, 0.001}) {
      Vector y = atVoltage(V);
      y[2] = cellConcentration;
      for (const SteadyState& gate : kSteadyStates) {
        // A fresh copy for each gate, so that a gate moved to its steady state cannot shift the
        // next one, as y[20] would shift y[21] and y[22].
        Vector at = y;
        at[gate.state] = gate.x_inf(y, p);
        // The difference from the steady state is exactly 0 only if transcription and model round
        // alike; the time constant then drops out.
        EXPECT_EQ(derivative(at, gate.state), 0)
            << "y[" << gate.state << "] at V = " << V << ", y[2] = " << cellConcentration;
      }
    }
  }
}

TEST_F(WrenGates, Y3SteadyStateIsOneHalfAtItsThreshold) {
  // Both Hill curves are 0.5 at y[2] = 0.00035, whatever the switch gives.
  Vector y = fixture.y0;
  y[2] = 0.00035;
  y[3] = 0.5;
  EXPECT_EQ(derivative(y, 3), 0);
}

// Time constants of the gates whose derivative is linear in their own value.
struct TimeConstant {
  const char* what;
  int state;
  double V;
  // Takes mV and returns ms, while V above is in volts and the model's derivatives are per second.
  std::function<double(double Vm)> tauMs;
};

double lowerY11Branch(double Vm) {
  return 1.5 / (0.057 * std::exp(-(Vm + 80) / 6.8) + 2.7 * std::exp(0.079 * Vm) + 310000 * std::exp(0.3485 * Vm));
}

double y12RateBelow(double Vm) {  // per ms, below -40 mV
  return 0.02424 * std::exp(-0.01052 * Vm) / (1 + std::exp(-0.1378 * (Vm + 40.14))) +
         (-25428 * std::exp(0.2444 * Vm) - 6.948e-06 * std::exp(-0.04391 * Vm)) * (Vm + 37.78) /
             (1 + std::exp(0.311 * (Vm + 79.23)));
}

double wrenY14Tau(double Vm) {  // s
  const double a = 0.36 * (Vm + 148.8) / (std::exp(0.066 * (Vm + 148.8)) - 1);
  const double b = 0.1 * (Vm + 87.3) / (1 - std::exp(-0.2 * (Vm + 87.3)));
  // Subtracting 0.054 makes the result negative once a + b exceeds 1 / 0.054, about 18.5. At -200
  // mV a is about 19.08 and b nearly 0, which gives 0.0524 - 0.054 = -0.0016 s.
  return 1 / (a + b) - 0.054;
}

// Table-1 time constants in ms, in plain transcription.
double tau4(double Vm) {
  return (1.4 / (1 + std::exp((-35 - Vm) / 13)) + 0.25) * 1.4 / (1 + std::exp((Vm + 5) / 5)) +
         1 / (1 + std::exp((50 - Vm) / 20));
}
double tau5Unstretched(double Vm) {
  // The first part falls off with the fourth power of the distance from -27 mV: it is 1102.5 ms
  // there and practically 0 at -70 or +10 mV. At -27 mV the sum is 1102.5 + 20 + 3.6 + 76.6 =
  // 1202.7 ms.
  return 1102.5 * std::exp(-std::pow(std::pow(Vm + 27, 2) / 15, 2)) + 20 + 200 / (1 + std::exp((13 - Vm) / 10)) +
         180 / (1 + std::exp((Vm + 30) / 10));
}
double tau6(double Vm) {
  return 600 * std::exp(-std::pow(Vm + 25, 2) / 170) + 31 / (1 + std::exp((25 - Vm) / 10)) +
         16 / (1 + std::exp((Vm + 30) / 10));
}
double tau8(double Vm) { return 450 / (1 + std::exp((-45 - Vm) / 10)) * 6 / (1 + std::exp((Vm + 30) / 11.5)); }
double tau9(double Vm) { return 3 / (1 + std::exp((-60 - Vm) / 20)) * 1.12 / (1 + std::exp((Vm - 60) / 20)); }
double tau10(double Vm) { return 1100 / std::sqrt(1 + std::exp((-10 - Vm) / 6)) / (1 + std::exp((Vm - 60) / 20)); }
double tau13(double Vm) {
  return 1 / (1 + std::exp((-Vm - 60) / 5)) * (0.1 / (1 + std::exp((Vm + 35) / 5)) + 0.1 / (1 + std::exp((Vm - 50) / 200)));
}
double tau15(double Vm) {
  return 39.102 / (0.57 * std::exp(-0.08 * (Vm + 44)) + 0.065 * std::exp(0.1 * (Vm + 45.93))) + 6.06;
}
double tau16(double Vm) {
  return 14.40516 / (1.037 * std::exp(0.09 * (Vm + 30.61)) + 0.369 * std::exp(-0.12 * (Vm + 23.84))) + 2.75352;
}

// y[3], y[5], y[7], y[21] and y[22] have no row because their rates depend on whether the gate
// rises or falls, so they are not linear in their own value; tests below take them. y[18] is tied
// to y[13] instead.
const TimeConstant kTimeConstants[] = {
    {"y4 at -70 mV", 4, -0.07, tau4},
    {"y4 at +10 mV", 4, 0.01, tau4},
    {"y6 at -70 mV", 6, -0.07, tau6},
    {"y6 at -25 mV", 6, -0.025, tau6},
    {"y8 at -70 mV", 8, -0.07, tau8},
    {"y8 at +10 mV", 8, 0.01, tau8},
    {"y9 at -70 mV", 9, -0.07, tau9},
    {"y9 at +50 mV", 9, 0.05, tau9},
    {"y10 at -70 mV", 10, -0.07, tau10},
    {"y10 at +10 mV", 10, 0.01, tau10},
    {"y13 at -70 mV", 13, -0.07, tau13},
    {"y13 at -40 mV", 13, -0.04, tau13},
    {"y15 at -70 mV", 15, -0.07, tau15},
    {"y15 at +10 mV", 15, 0.01, tau15},
    {"y16 at -70 mV", 16, -0.07, tau16},
    {"y16 at +10 mV", 16, 0.01, tau16},
    {"y19 at -90 mV", 19, -0.09, [](double) { return 200.0; }},
    {"y19 at +20 mV", 19, 0.02, [](double) { return 200.0; }},
    {"y20", 20, -0.0717, [](double) { return 1000.0; }},
    {"y11 above -38.5 mV", 11, -0.02, [](double) { return 2.54205; }},
    {"y11 below -38.5 mV", 11, -0.06, lowerY11Branch},
    {"y12 above -40 mV", 12, -0.02,
     [](double Vm) { return 7 / (0.6 * std::exp(0.057 * Vm) / (1 + std::exp(-0.1 * (Vm + 32)))); }},
    {"y12 below -40 mV", 12, -0.06, [](double Vm) { return 7 / y12RateBelow(Vm); }},
    {"y14 at -71.7 mV", 14, -0.0717, [](double Vm) { return 1000 * wrenY14Tau(Vm); }},
};

TEST_F(WrenGates, TimeConstants) {
  for (const TimeConstant& c : kTimeConstants) {
    const double tau = testkit::relaxationOf(wren::rhs, atVoltage(c.V), p, c.state).tau;
    const double expected = c.tauMs(1000 * c.V) / 1000;
    EXPECT_NEAR(tau, expected, 1e-10 * std::fabs(expected)) << c.what;
  }
}

TEST_F(WrenGates, Y5TimeConstantWhereItsStretchIsOne) {
  for (double V : {-0.07, -0.027, 0.01}) {
    Vector y = atVoltage(V);
    // The stretch of a rising gate is 1 + 1433 · (y[2] - 5e-5), so this value makes it 1 and the
    // gate linear on both sides of its steady state.
    y[2] = 5e-5;
    const double expected = tau5Unstretched(1000 * V) / 1000;
    EXPECT_NEAR(testkit::relaxationOf(wren::rhs, y, p, 5).tau, expected, 1e-10 * expected) << V;
  }
}

TEST_F(WrenGates, Y14TimeConstantTurnsNegativeAtStrongPotentials) {
  // Used as computed: y[14] is then driven away from its steady state.
  for (double V : {-0.2, 0.1}) {
    const double tau = testkit::relaxationOf(wren::rhs, atVoltage(V), p, 14).tau;
    EXPECT_LT(tau, 0) << V;
    EXPECT_NEAR(tau, wrenY14Tau(1000 * V), 1e-10 * std::fabs(tau)) << V;
  }
  EXPECT_GT(testkit::relaxationOf(wren::rhs, atVoltage(-0.05), p, 14).tau, 0);
}

TEST_F(WrenGates, Y13AndY18ShareOneTimeConstant) {
  for (double V : {-0.09, -0.06, -0.03, 0.01}) {
    Vector y = atVoltage(V);
    const double d = 0.05;
    // Both gates are put the same distance below their steady states, where the derivative is d /
    // tau, so equal derivatives mean equal time constants.
    y[13] = steadyStateOf(13, y, p) - d;
    y[18] = steadyStateOf(18, y, p) - d;
    const Vector ydot = testkit::evaluate(wren::rhs, y, p);
    EXPECT_NEAR(ydot[13], ydot[18], 1e-12 * std::fabs(ydot[13])) << V;
  }
}

// y[21] and y[22] relax with one time constant while rising and another
// while falling; far from the steady state the switch is exactly 0 or 1.
struct RiseFall {
  const char* what;
  int state;
  double cellConcentration;  // sets the steady state
  double value;
  double tauMs;
};

TEST_F(WrenGates, ReleaseGatesRiseAndFallAtTheirOwnRates) {
  const RiseFall cases[] = {
      {"y21 rising", 21, 5e-5, 0.2, 18.75},
      {"y21 falling", 21, 1.96e-5, 0.8, 1.875},
      {"y22 rising", 22, 1.96e-5, 0.5, 175},
      {"y22 falling", 22, 5e-5, 0.5, 87.5},
  };
  for (const RiseFall& c : cases) {
    Vector y = fixture.y0;
    y[2] = c.cellConcentration;
    y[c.state] = c.value;
    const double x_inf = c.state == 21 ? x_inf21(y, p) : x_inf22(y, p);
    // Keeps the case far enough from the steady state for the switch to be saturated; a changed
    // fixture that moved x_inf near the value would stop here and not in the comparison below.
    ASSERT_GT(std::fabs(x_inf - c.value), 0.1) << c.what;
    EXPECT_DOUBLE_EQ(derivative(y, c.state), (x_inf - c.value) * 1000 / c.tauMs) << c.what;
  }
}

TEST_F(WrenGates, Y5RisesMoreSlowlyAsTheCellConcentrationGrows) {
  for (double V : {-0.07, -0.01}) {
    Vector y = atVoltage(V);
    // Depends on the potential alone, so changing y[2] below alters the time constant and leaves
    // the target where it is.
    const double x_inf = steadyStateOf(5, y, p);
    for (double offset : {-0.2, 0.2}) {  // rising, falling
      y[5] = x_inf + offset;
      y[2] = 5e-5;  // the factor is 1 here, for a rising and a falling gate
      const double atReference = derivative(y, 5);
      y[2] = 1e-3;
      // For a rising gate this is 0.00095 · 1433 + 1 = 2.361, so the derivative drops to about 42
      // % of the reference.
      const double stretch = offset < 0 ? (1e-3 - 5e-05) * 1433 + 1 : 1;
      EXPECT_NEAR(derivative(y, 5), atReference / stretch, 1e-12 * std::fabs(atReference))
          << "V = " << V << ", offset " << offset;
    }
  }
}

// y[3] and y[7]: a rising gate is held while V is well above -60 mV.
struct Constraint {
  const char* what;
  double V;
  double offset;       // of the gate from its steady state
  // The factor is 1 - S·S, with one switch for a rising gate and one for V above -60 mV: 1 - 1·1 =
  // 0 while rising and depolarised, 1 - 1·0.5 = 0.5 while rising at -60 mV, and 1 as soon as
  // either switch is 0.
  double rateFactor;   // of (x_inf - x)/tau
};

TEST_F(WrenGates, ConstraintFormHoldsRisingGatesWhileDepolarised) {
  const Constraint cases[] = {
      {"rising, depolarised", 0.01, -0.3, 0},
      {"falling, depolarised", 0.01, 0.3, 1},
      {"rising, polarised", -0.09, -0.3, 1},
      {"falling, polarised", -0.09, 0.3, 1},
      {"rising, at -60 mV", -0.06, -0.3, 0.5},
  };
  for (const Constraint& c : cases) {
    for (int gate : {3, 7}) {
      Vector y = atVoltage(c.V);
      const double x_inf = gate == 3 ? x_inf3(y, p) : x_inf7(y);
      const double tau = gate == 3 ? p[18] : p[20];
      y[gate] = x_inf + c.offset;
      EXPECT_DOUBLE_EQ(derivative(y, gate), c.rateFactor * (x_inf - y[gate]) / tau) << c.what << ", y[" << gate << "]";
    }
  }
}

TEST_F(WrenGates, WithoutSteepnessEverySwitchBlendsHalfAndHalf) {
  Vector flat = p;
  // Steepness 0 fixes the switches at 1/2 whatever the state, so the gates below that otherwise
  // depend on rising or falling become linear and relaxationOf applies to them.
  flat[44] = 0;
  const Vector y = fixture.y0;
  const double Vm = 1000 * y[0];
  const struct {
    int state;
    // For y[21], y[22] and y[11] the two time constants are averaged, not the rates: y[21] gets
    // (18.75 + 1.875) / 2 = 10.3125 ms. For y[3] and y[7] the rate carries the 3/4, so the time
    // constant is divided by it.
    double tau;  // s
  } cases[] = {
      {21, (18.75 + 1.875) / 2 / 1000},
      {22, (175 + 87.5) / 2 / 1000},
      {3, p[18] / 0.75},  // 1 - S·S = 3/4
      {7, p[20] / 0.75},
      {11, (2.54205 + lowerY11Branch(Vm)) / 2 / 1000},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(testkit::relaxationOf(wren::rhs, y, flat, c.state).tau, c.tau, 1e-10 * c.tau) << "y[" << c.state << "]";
  }
}

}  // namespace
