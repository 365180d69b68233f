// The adapter drives the library one step at a time; everything a caller can
// see must match the library's own normal and one-step modes bit for bit.
#include "integrator/integrator.h"
#include "integrator_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host_testing.h"

namespace integrator_test {
namespace {

// Output times with a mix of: several steps per request, a request inside
// the last step, and a repeated request.
std::vector<double> requestTimes() {
  std::vector<double> times;
  // Gives eight times, 0.05, 0.42 and so on up to about 2.64. The lines after it ask for 2.64
  // again, then for a point 1e-6 further on, then for a long stretch to 7.5.
  for (double t = 0.05; t < 3.0; t += 0.37) times.push_back(t);
  times.push_back(times.back());
  times.push_back(times.back() + 1e-6);
  times.push_back(7.5);
  return times;
}

// Moves both sides through the same requests in lockstep. The return flags are asserted, not just
// expected, because once one side fails or lags the later comparisons mean nothing.
void expectSameRun(const Problem& problem, bool sensitivities) {
  host::scriptClock({});
  Integration ours(problem, true, sensitivities);
  Integration library(problem, false, sensitivities);
  for (double tout : requestTimes()) {
    double tretOurs = 0.0, tretLibrary = 0.0;
    ASSERT_EQ(ours.step(tout, CV_NORMAL, &tretOurs), library.step(tout, CV_NORMAL, &tretLibrary));
    EXPECT_TRUE(sameBits(tretOurs, tretLibrary)) << tout;
    EXPECT_TRUE(sameBits(values(ours.y), values(library.y))) << "state at " << tout;
    // Equal values alone could hide an extra or missing internal step, so the step counts are
    // compared as well.
    EXPECT_EQ(ours.steps(), library.steps()) << tout;
    if (sensitivities) {
      ASSERT_EQ(ours.sens(&tretOurs), library.sens(&tretLibrary));
      EXPECT_TRUE(sameBits(tretOurs, tretLibrary));
      EXPECT_TRUE(sameBits(ours.sensStorage, library.sensStorage)) << "sensitivities at " << tout;
    }
  }
}

TEST(NormalMode, MatchesTheLibrarysNormalModeBitForBit) { expectSameRun(rotationProblem(), false); }

TEST(NormalMode, MatchesTheLibrarysNormalModeWithSensitivities) { expectSameRun(rotationProblem(), true); }

TEST(NormalMode, BackwardIntegrationMatchesTheLibrary) {
  host::scriptClock({});
  Problem problem = rotationProblem();
  Integration ours(problem, true);
  Integration library(problem, false);
  for (double tout : {-0.3, -1.1, -1.1, -2.0}) {
    double a = 0.0, b = 0.0;
    ASSERT_EQ(ours.step(tout, CV_NORMAL, &a), library.step(tout, CV_NORMAL, &b));
    EXPECT_TRUE(sameBits(values(ours.y), values(library.y))) << tout;
  }
}

TEST(OneStepMode, MatchesTheLibrarysOneStepMode) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true, true);
  Integration library(rotationProblem(), false, true);
  // In one-step mode 5.0 gives the direction and helps to size the first step; it does not stop
  // the run, so all 40 calls can take a step.
  for (int i = 0; i < 40; ++i) {
    double a = 0.0, b = 0.0;
    ASSERT_EQ(ours.step(5.0, CV_ONE_STEP, &a), library.step(5.0, CV_ONE_STEP, &b));
    EXPECT_TRUE(sameBits(a, b));
    EXPECT_TRUE(sameBits(values(ours.y), values(library.y)));
    ASSERT_EQ(ours.sens(&a), library.sens(&b));
    EXPECT_TRUE(sameBits(ours.sensStorage, library.sensStorage));
  }
}

TEST(OneStepMode, AfterAnInterpolatedReturnTheStepNotYetReturnedComesFirst) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  Integration library(rotationProblem(), false);
  double a = 0.0, b = 0.0;
  // The last internal step normally overshoots 0.3 and the state is interpolated back. The library
  // then owes the caller the end of that step, which the next one-step call hands out before
  // advancing.
  ASSERT_EQ(ours.step(0.3, CV_NORMAL, &a), library.step(0.3, CV_NORMAL, &b));
  const long stepsBefore = ours.steps();
  const long readingsBefore = host::scriptedClockReadings();
  ASSERT_EQ(ours.step(5.0, CV_ONE_STEP, &a), library.step(5.0, CV_ONE_STEP, &b));
  EXPECT_TRUE(sameBits(a, b));
  EXPECT_TRUE(sameBits(values(ours.y), values(library.y)));
  EXPECT_EQ(ours.steps(), stepsBefore) << "no step is taken for it";
  EXPECT_EQ(host::scriptedClockReadings(), readingsBefore) << "and no clock is read";
}

TEST(NormalMode, InternalStepLimitAppliesPerCall) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  Integration library(rotationProblem(), false);
  integrator::CVodeSetMaxNumSteps(ours.mem, 3);
  ::CVodeSetMaxNumSteps(library.mem, 3);
  double a = 0.0, b = 0.0;
  std::string ourReport, libraryReport;
  int ourFlag = 0, libraryFlag = 0;
  // The flag leaves the lambda by reference because captureStderr returns just the text. Each side
  // is captured separately so that the two reports can be compared whole.
  ourReport = captureStderr([&] { ourFlag = ours.step(50.0, CV_NORMAL, &a); });
  libraryReport = captureStderr([&] { libraryFlag = library.step(50.0, CV_NORMAL, &b); });
  EXPECT_EQ(ourFlag, CV_TOO_MUCH_WORK);
  EXPECT_EQ(libraryFlag, CV_TOO_MUCH_WORK);
  // An adapter that steps the library one step at a time must add up its own steps: a limit
  // applied to each inner call would not stop at 3.
  EXPECT_EQ(ours.steps(), 3);
  EXPECT_TRUE(sameBits(a, b));
  EXPECT_TRUE(sameBits(values(ours.y), values(library.y)));
  EXPECT_EQ(ourReport, libraryReport);
  // Guards the comparison above, which two empty reports would also pass.
  EXPECT_NE(ourReport.find("mxstep steps taken before reaching tout"), std::string::npos);
  // The count starts again with every call.
  ASSERT_EQ(ours.step(50.0, CV_NORMAL, &a), CV_TOO_MUCH_WORK);
  EXPECT_EQ(ours.steps(), 6);
}

TEST(NormalMode, RequestBehindTheLastStepIsIllegalAsInTheLibrary) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  Integration library(rotationProblem(), false);
  double a = 0.0, b = 0.0;
  ASSERT_EQ(ours.step(2.0, CV_NORMAL, &a), CV_SUCCESS);
  ASSERT_EQ(library.step(2.0, CV_NORMAL, &b), CV_SUCCESS);
  int ourFlag = 0, libraryFlag = 0;
  // Interpolation reaches back over the last internal step and no further. After the run to 2.0
  // that step ends at or beyond 2.0 and does not stretch back to 0.1, so the request cannot be
  // answered.
  const std::string ourReport = captureStderr([&] { ourFlag = ours.step(0.1, CV_NORMAL, &a); });
  const std::string libraryReport = captureStderr([&] { libraryFlag = library.step(0.1, CV_NORMAL, &b); });
  EXPECT_EQ(ourFlag, CV_ILL_INPUT);
  EXPECT_EQ(libraryFlag, CV_ILL_INPUT);
  EXPECT_EQ(ourReport, libraryReport);
}

TEST(NormalMode, RequestWithinTheStepsTakenInterpolatesWithoutReadingTheClock) {
  host::scriptClock({0, 0, 0});
  Integration ours(rotationProblem(), true);
  double tret = 0.0;
  ASSERT_EQ(ours.step(1.0, CV_NORMAL, &tret), CV_SUCCESS);
  double tn = 0.0, hu = 0.0;
  CVodeGetCurrentTime(ours.library(), &tn);
  CVodeGetLastStep(ours.library(), &hu);
  const long readings = host::scriptedClockReadings();
  const long steps = ours.steps();
  integrator::CVodeSetMaxTime(ours.mem, -1.0);  // would trip at any check
  // The last step spans tn - hu to tn, so its midpoint can be interpolated whatever step sizes the
  // integrator chose.
  ASSERT_EQ(ours.step(tn - hu / 2, CV_NORMAL, &tret), CV_SUCCESS);
  EXPECT_EQ(tret, tn - hu / 2);
  EXPECT_EQ(host::scriptedClockReadings(), readings);
  EXPECT_EQ(ours.steps(), steps);
}

TEST(Sensitivities, BelongToTheRequestedTimeAfterANormalModeCall) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true, true);
  double tret = 0.0;
  ASSERT_EQ(ours.step(0.77, CV_NORMAL, &tret), CV_SUCCESS);
  double tsens = 0.0;
  ASSERT_EQ(ours.sens(&tsens), CV_SUCCESS);
  // Exact equality is right here: the sensitivities are evaluated at the time the last call
  // returned, which is the requested time itself and not the internal one.
  EXPECT_EQ(tsens, 0.77);
  double tn = 0.0;
  CVodeGetCurrentTime(ours.library(), &tn);
  EXPECT_GT(tn, 0.77) << "the last internal step lies beyond the requested time";
  // The sensitivity of the relaxing state to its own initial value is exp(-p0 t).
  const size_t n = 3, initialValueOfState0 = 3;
  // Rows 0 to 2 belong to the parameters, so row 3 is the initial value of state 0 and the entry
  // is 3 * 3 + 0 = 9. It starts at 1 and should have fallen to about 0.214 by t = 0.77.
  EXPECT_NEAR(ours.sensStorage[initialValueOfState0 * n + 0], std::exp(-2.0 * 0.77), 1e-6);
}

}  // namespace
}  // namespace integrator_test
