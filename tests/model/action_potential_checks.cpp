#include "action_potential_checks.h"

#include <gtest/gtest.h>

#include "direct_integration.h"

namespace testkit {

namespace {

constexpr double kUpstrokeThreshold = -0.020;  // V
constexpr double kNotedInterval = 0.010;       // s, the sampling of the noted upstroke times

}  // namespace

void PrintTo(const ActionPotentialNotes& notes, std::ostream* os) { *os << notes.model; }

void expectActionPotentialsAsNoted(const ActionPotentialNotes& notes) {
  const Fixture fixture = loadFixture(notes.model);
  IntegrationSettings settings;
  settings.tEnd = 10;
  settings.reltol = 1e-8;
  settings.abstol = 1e-10;
  settings.sampleInterval = kNotedInterval;
  const Trajectory run = integrateDirectly(notes.rhs, fixture.y0, fixture.p, settings);

  // The notes give the extremes to 0.1 mV.
  EXPECT_NEAR(run.minimum * 1000, notes.minimum, 0.15);
  EXPECT_NEAR(run.peak * 1000, notes.peak, 0.15);

  ASSERT_GE(run.upstrokes.size(), 2u);
  const double period = (run.upstrokes.back() - run.upstrokes.front()) / (run.upstrokes.size() - 1);
  EXPECT_NEAR(period, notes.period, 1e-3);

  // The noted upstroke times were read from V sampled every 10 ms, by linear
  // interpolation between samples; read so, they agree to their last digit.
  std::vector<double> sampled;
  for (double t : sampledCrossings(run.sampledV, kNotedInterval, kUpstrokeThreshold)) {
    if (t <= 2) sampled.push_back(t);
  }
  ASSERT_EQ(sampled.size(), 2u);
  EXPECT_NEAR(sampled[0], notes.upstrokes[0], 1e-4);
  EXPECT_NEAR(sampled[1], notes.upstrokes[1], 1e-4);

  // The exact crossings: the first is where the data put it; the second
  // within the error of the 10-ms reading.
  EXPECT_NEAR(run.upstrokes[0], notes.upstrokes[0], 1e-4);
  EXPECT_NEAR(run.upstrokes[1], notes.upstrokes[1], 5e-3);
  EXPECT_GT(run.upstrokes[2], 2.0);
}

}  // namespace testkit
