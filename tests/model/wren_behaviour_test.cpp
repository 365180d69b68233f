// The reference model integrated from its test data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "action_potential_checks.h"
#include "direct_integration.h"
#include "model/wren.h"
#include "model_testkit.h"

namespace {

TEST(WrenBehaviour, FiresActionPotentialsAsNoted) {
  testkit::expectActionPotentialsAsNoted({"wren", wren::rhs, -77.5, 34.5, 1.729, {0.2000, 1.9248}});
}

// The same run by a second method (Adams, Newton iteration) at much tighter
// tolerances.
TEST(WrenBehaviour, AgreesWithAnAdamsIntegrationAtTightTolerance) {
  const testkit::Fixture fixture = testkit::loadFixture("wren");
  testkit::IntegrationSettings bdf;
  bdf.tEnd = 3.5;  // in diastole, where the states change slowly
  testkit::IntegrationSettings adams = bdf;
  adams.method = CV_ADAMS;
  adams.reltol = 1e-10;
  adams.abstol = 1e-12;
  const testkit::Trajectory a = testkit::integrateDirectly(wren::rhs, fixture.y0, fixture.p, bdf);
  const testkit::Trajectory b = testkit::integrateDirectly(wren::rhs, fixture.y0, fixture.p, adams);

  ASSERT_EQ(a.upstrokes.size(), 2u);
  ASSERT_EQ(b.upstrokes.size(), a.upstrokes.size());
  for (std::size_t i = 0; i < a.upstrokes.size(); ++i) EXPECT_NEAR(a.upstrokes[i], b.upstrokes[i], 1e-5);
  EXPECT_NEAR(a.peak, b.peak, 1e-6);
  EXPECT_NEAR(a.minimum, b.minimum, 1e-6);
  // Every state at the end, in diastole: relative 1e-5, or 1e-9 for the
  // small gates.
  for (int i = 0; i < wren::numStates; ++i) {
    EXPECT_NEAR(a.yEnd[i], b.yEnd[i], std::max(1e-5 * std::fabs(b.yEnd[i]), 1e-9)) << "y[" << i << "]";
  }
}

}  // namespace
