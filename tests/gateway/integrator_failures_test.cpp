// Integrator failures during set-up and runs: the console line of the flag
// and "Aborting", or the set-up text alone; nothing of the call survives
// (checked after every call), whatever was stored before.
#include "gateway_test_support.h"

namespace gateway_test {
namespace {

const std::string tooClose = "ERROR: Initial time too close to final time\n";
const std::string illegalInput = "ERROR: Input for CVode was illegal\n";
const std::string tooMuchWork = "ERROR: Solver took maximum number of internal steps, but hasn't reached t_out\n";
const std::string tooMuchAccuracy = "ERROR: Could not attain desired accuracy\n";
const std::string tolerancesFailed = "ERROR: Failed to set tolerances";

struct Failure {
  const char* name;
  std::vector<double> t;
  Tolerances tol;
  bool sensitivities;
  std::string console;
  std::string error;
};

std::ostream& operator<<(std::ostream& out, const Failure& c) { return out << c.name; }

class Fails : public GatewayTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(Fails, WithTheFlagsMessage) {
  const Failure& c = GetParam();
  const ArgList args = c.sensitivities ? withSwitch(baseArgs(c.t, c.tol), 1.0) : baseArgs(c.t, c.tol);
  Result result = run(testModel(), 3, args);
  EXPECT_TRUE(result.raised());
  EXPECT_EQ(result.console(), c.console);
  EXPECT_EQ(result.error(), c.error);
}

const Tolerances fine{1e-10, 1e-12, 100.0};
const Tolerances negativeMaxtime{1e-10, 1e-12, -1.0};
const Tolerances unattainable{1e-20, 1e-20, 100.0};

std::vector<Failure> failures() {
  return {
      // The first output time equals the initial time.
      {"TooCloseSingleTimeAtZero", {0.0}, fine, false, tooClose, "Aborting"},
      {"TooCloseFixedTimes", {1.0, 1.0, 2.0}, fine, false, tooClose, "Aborting"},
      {"TooCloseWithSensitivities", {0.0, 0.0, 1.0}, fine, true, tooClose, "Aborting"},
      // A time behind the start of the last internal step.
      {"IllegalInputBehindLastStep", {0.0, 2.0, 0.1}, fine, false, illegalInput, "Aborting"},
      {"IllegalInputBackwards", {0.0, -2.0, -0.1}, fine, false, illegalInput, "Aborting"},
      {"IllegalInputAfterPointsStored", {0.0, 0.3, 0.6, 2.0, 2.5, 0.1, 3.0}, fine, false, illegalInput, "Aborting"},
      {"IllegalInputWithSensitivities", {0.0, 0.5, 2.0, 0.1}, fine, true, illegalInput, "Aborting"},
      // A negative wall-clock limit trips before the first step in every run.
      {"NegativeMaxtimeSingleTime", {1.0}, negativeMaxtime, false, tooMuchWork, "Aborting"},
      {"NegativeMaxtimeFreeStep", {0.0, 1.0}, negativeMaxtime, false, tooMuchWork, "Aborting"},
      {"NegativeMaxtimeFixedTimes", {0.0, 0.5, 1.0}, negativeMaxtime, false, tooMuchWork, "Aborting"},
      {"NegativeMaxtimeWithSensitivities", {0.0, 0.5, 1.0}, negativeMaxtime, true, tooMuchWork, "Aborting"},
      // Tolerances below what double precision can resolve.
      {"TooMuchAccuracySingleTime", {1.0}, unattainable, false, tooMuchAccuracy, "Aborting"},
      {"TooMuchAccuracyFreeStep", {0.0, 1.0}, unattainable, false, tooMuchAccuracy, "Aborting"},
      {"TooMuchAccuracyFixedTimes", {0.0, 0.5, 1.0}, unattainable, true, tooMuchAccuracy, "Aborting"},
      // Refused tolerances end the set-up before any output exists.
      {"NegativeReltolSingleTime", {1.0}, {-1e-6, 1e-8, 100.0}, false, "", tolerancesFailed},
      {"NegativeAbstolFreeStep", {0.0, 1.0}, {1e-6, -1e-8, 100.0}, false, "", tolerancesFailed},
      {"NegativeReltolFixedTimes", {0.0, 0.5, 1.0}, {-1e-6, 1e-8, 100.0}, false, "", tolerancesFailed},
      {"NegativeAbstolWithSensitivities", {0.0, 0.5, 1.0}, {1e-6, -1e-8, 100.0}, true, "", tolerancesFailed},
  };
}

INSTANTIATE_TEST_SUITE_P(Runs, Fails, ::testing::ValuesIn(failures()),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gateway_test
