// The wall-clock limit of one integrator call, with a scripted clock: every
// reading is a value from the script, so whole-second counts are exact.
#include "integrator/integrator.h"
#include "integrator_test_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host_testing.h"

namespace integrator_test {
namespace {

// 0, 1, 2, ...: each reading one second after the one before.
std::vector<std::time_t> ticking(int count) {
  std::vector<std::time_t> script;
  for (int i = 0; i < count; ++i) script.push_back(i);
  return script;
}

// Must match the adapter's line character for character. With %e both numbers carry seven
// significant digits, so this text check is coarser than the bit comparisons made beside it.
std::string lineFor(double t, double dt) {
  char line[128];
  std::snprintf(line, sizeof line, "Simulation time exceeded: t=%e, dt=%e\n", t, dt);
  return line;
}

// The state and internal time after `steps` one-step calls of the library.
struct Reference {
  std::vector<double> y;
  double t;
  double lastStep;
};

// Replays the run on the library alone, where no wall-clock limit applies. Pass the same tout as
// the call under test, because it can influence the initial step size and through it every later
// step. With steps = 0 the result is the initial state at time 0.
Reference afterSteps(const Problem& problem, int steps, double tout) {
  Integration library(problem, false);
  double tret = 0.0;
  for (int i = 0; i < steps; ++i) library.step(tout, CV_ONE_STEP, &tret);
  Reference reference{values(library.y), tret, 0.0};
  CVodeGetLastStep(library.mem, &reference.lastStep);
  return reference;
}

struct TripCase {
  double limit;
  int stepsBeforeTrip;  // with one second per reading after the start stamp
};

class TripCount : public ::testing::TestWithParam<TripCase> {};

// Readings: start stamp 0, then checks at 1, 2, 3...: the check that sees a
// count above the limit ends the call before its step.
TEST_P(TripCount, TripsAtTheFirstCountAboveTheLimit) {
  const TripCase c = GetParam();
  const Problem problem = rotationProblem();
  host::scriptClock(ticking(100));
  Integration ours(problem, true);
  integrator::CVodeSetMaxTime(ours.mem, c.limit);
  double tret = 0.0;
  int flag = 0;
  const std::string report = captureStderr([&] { flag = ours.step(50.0, CV_NORMAL, &tret); });
  EXPECT_EQ(flag, CV_TOO_MUCH_WORK);
  EXPECT_EQ(ours.steps(), c.stepsBeforeTrip);
  Reference reference = afterSteps(problem, c.stepsBeforeTrip, 50.0);
  // With no step taken there is no last step size to report. A second library instance takes one
  // step to reveal the initial size, which leaves the state and time in reference untouched.
  if (c.stepsBeforeTrip == 0) {
    // Before the first step the line gives the initial step size it would try.
    Integration library(problem, false);
    double unused = 0.0;
    library.step(50.0, CV_ONE_STEP, &unused);
    CVodeGetActualInitStep(library.mem, &reference.lastStep);
  }
  EXPECT_TRUE(sameBits(tret, reference.t)) << "returns the current internal time";
  EXPECT_TRUE(sameBits(values(ours.y), reference.y)) << "and the state there, not interpolated";
  const std::string line = lineFor(reference.t, reference.lastStep);
  // Searching backwards from position 0 can match at the start alone, so this is a starts-with
  // test.
  ASSERT_EQ(report.rfind(line, 0), 0u) << report << "expected: " << line;
  // The search begins after the line, which also proves the order of the two messages.
  EXPECT_NE(report.find("mxstep steps taken before reaching tout", line.size()), std::string::npos)
      << "the library's step-count report follows the line";
}

INSTANTIATE_TEST_SUITE_P(WholeSeconds, TripCount,
                         ::testing::Values(TripCase{2.0, 2}, TripCase{2.5, 2}, TripCase{3.0, 3},
                                           TripCase{0.0, 0}, TripCase{0.999, 0}));

TEST(WallClockLimit, NotANumberAndInfinityNeverTrip) {
  for (double limit : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    // The second reading jumps a billion seconds, so a finite limit of ordinary size would trip.
    // No count compares greater than a NaN or infinity; a check written as "not within the limit"
    // would end the NaN case.
    host::scriptClock({0, 1000000000});
    Integration ours(rotationProblem(), true);
    Integration library(rotationProblem(), false);
    integrator::CVodeSetMaxTime(ours.mem, limit);
    double a = 0.0, b = 0.0;
    ASSERT_EQ(ours.step(20.0, CV_NORMAL, &a), CV_SUCCESS) << limit;
    ASSERT_EQ(library.step(20.0, CV_NORMAL, &b), CV_SUCCESS);
    EXPECT_TRUE(sameBits(values(ours.y), values(library.y)));
  }
}

TEST(WallClockLimit, NegativeLimitTripsBeforeTheFirstStep) {
  const Problem problem = rotationProblem();
  host::scriptClock({});
  Integration ours(problem, true, true);
  integrator::CVodeSetMaxTime(ours.mem, -1.0);
  // A value that the call cannot return by chance, so the comparison with t0 shows that tret was
  // written even though no step was taken.
  double tret = 99.0;
  int flag = 0;
  const std::string report = captureStderr([&] { flag = ours.step(2.0, CV_NORMAL, &tret); });
  EXPECT_EQ(flag, CV_TOO_MUCH_WORK);
  EXPECT_EQ(tret, problem.t0);
  EXPECT_TRUE(sameBits(values(ours.y), problem.y0));
  EXPECT_EQ(ours.steps(), 0);

  // The line gives the initial step size that the first step would try.
  Integration library(problem, false, true);
  double unused = 0.0;
  // The request must be 2.0 as in the call under test, since the initial step size can depend on
  // it.
  library.step(2.0, CV_NORMAL, &unused);
  double h0 = 0.0;
  CVodeGetActualInitStep(library.mem, &h0);
  ASSERT_EQ(report.rfind(lineFor(problem.t0, h0), 0), 0u) << report;

  // Nothing of the quiet first step remains: the integration goes on as a
  // fresh one would.
  integrator::CVodeSetMaxTime(ours.mem, std::numeric_limits<double>::infinity());
  // A further instance is needed because the one above has already advanced. The next request is
  // 0.5 and not 2.0, so anything kept from the sizing done for 2.0 could show up as a difference.
  Integration fresh(problem, false, true);
  for (double tout : {0.5, 2.0}) {
    double a = 0.0, b = 0.0;
    ASSERT_EQ(ours.step(tout, CV_NORMAL, &a), CV_SUCCESS);
    ASSERT_EQ(fresh.step(tout, CV_NORMAL, &b), CV_SUCCESS);
    EXPECT_TRUE(sameBits(values(ours.y), values(fresh.y)));
    ASSERT_EQ(ours.sens(&a), fresh.sens(&b));
    EXPECT_TRUE(sameBits(ours.sensStorage, fresh.sensStorage));
  }
}

TEST(WallClockLimit, NegativeLimitStillReportsStartUpFailuresFirst) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  integrator::CVodeSetMaxTime(ours.mem, -1.0);
  double tret = 0.0;
  int flag = 0;
  // Asking for the initial time leaves no span from which to size a first step. The separate flag
  // shows that this failure wins over the negative limit, which would give CV_TOO_MUCH_WORK.
  const std::string report = captureStderr([&] { flag = ours.step(0.0, CV_NORMAL, &tret); });
  EXPECT_EQ(flag, CV_TOO_CLOSE) << "a request at the initial time fails before any check";
  EXPECT_EQ(report.find("Simulation time exceeded"), std::string::npos);
  EXPECT_NE(report.find("tout too close to t0"), std::string::npos) << report;
}

TEST(WallClockLimit, NegativeLimitTripsInEveryLaterCallBeforeItsStep) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  double tret = 0.0;
  ASSERT_EQ(ours.step(1.0, CV_NORMAL, &tret), CV_SUCCESS);
  const long steps = ours.steps();
  double tn = 0.0, hu = 0.0;
  CVodeGetCurrentTime(ours.library(), &tn);
  CVodeGetLastStep(ours.library(), &hu);
  // After the call above ours.y holds the state interpolated to 1.0, not the one at tn. Replaying
  // the same number of single steps on the library gives the state the tripped calls must return.
  const std::vector<double> stateAtTn = [&] {
    Integration replay(rotationProblem(), false);
    double t = 0.0;
    for (long i = 0; i < steps; ++i) replay.step(1.0, CV_ONE_STEP, &t);
    return values(replay.y);
  }();
  integrator::CVodeSetMaxTime(ours.mem, -0.5);
  // The order matters. The interpolated return at 1.0 leaves a finished step not yet handed out,
  // and a one-step call would return it without a check. The normal-mode call goes first and
  // returns the state at tn, so the one-step call has to try a new step and meets the limit.
  for (int itask : {CV_NORMAL, CV_ONE_STEP}) {
    int flag = 0;
    const std::string report = captureStderr([&] { flag = ours.step(5.0, itask, &tret); });
    EXPECT_EQ(flag, CV_TOO_MUCH_WORK);
    EXPECT_EQ(ours.steps(), steps);
    EXPECT_TRUE(sameBits(tret, tn));
    EXPECT_TRUE(sameBits(values(ours.y), stateAtTn));
    EXPECT_EQ(report.rfind(lineFor(tn, hu), 0), 0u) << report;
  }
}

TEST(WallClockLimit, OneStepModeMakesExactlyOneCheck) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  // A limit of 0 passes while stamp and check fall in the same second, because 0 is not above 0.
  // The loop relies on the empty script giving that.
  integrator::CVodeSetMaxTime(ours.mem, 0.0);
  double tret = 0.0;
  for (int i = 0; i < 5; ++i) {
    const long before = host::scriptedClockReadings();
    ASSERT_EQ(ours.step(5.0, CV_ONE_STEP, &tret), CV_SUCCESS);
    EXPECT_EQ(host::scriptedClockReadings() - before, 2) << "start stamp and one check";
  }
  // A limit of 0 with the second changing between stamp and check trips.
  host::scriptClock({100, 101});
  // The difference is 101 - 100 = 1, which is above 0. The stamp is taken anew in each call, so
  // changing the script between calls is enough.
  EXPECT_EQ(ours.step(5.0, CV_ONE_STEP, &tret), CV_TOO_MUCH_WORK);
}

TEST(WallClockLimit, ManyShortCallsNeverTrip) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  double tret = 0.0;
  ASSERT_EQ(ours.step(1.0, CV_NORMAL, &tret), CV_SUCCESS);  // past the start-up's many small steps
  host::scriptClock(ticking(100000));
  integrator::CVodeSetMaxTime(ours.mem, 6.0);
  // Each call may make six checks, reading 1 to 6 seconds after its own stamp, and a seventh would
  // trip. Steps of 0.01 in tout need few internal steps or none, so a failure here would mean that
  // time is carried over from earlier calls.
  for (double tout = 1.01; tout < 10.0; tout += 0.01) ASSERT_EQ(ours.step(tout, CV_NORMAL, &tret), CV_SUCCESS);
  EXPECT_GT(host::scriptedClockReadings(), 100) << "far more seconds in all than the limit";
}

TEST(WallClockLimit, SetBeforeInitIsReplacedByThePreset) {
  host::scriptClock({});
  // Built by hand because the constructor of Integration already calls CVodeInit, which leaves no
  // room to set a limit before it.
  void* mem = integrator::CVodeCreate(CV_BDF);
  ASSERT_EQ(integrator::CVodeSetMaxTime(mem, -1.0), CV_SUCCESS);
  double storage[3] = {3.0, 1.0, 0.5};
  N_Vector y = N_VMake_Serial(3, storage, integrator::sunContext(mem));
  Problem problem = rotationProblem();
  UserData userData{nullptr, problem.p.data()};
  ASSERT_EQ(integrator::CVodeInit(mem, problem.rhs, 0.0, y), CV_SUCCESS);
  integrator::CVodeSStolerances(mem, 1e-6, 1e-8);
  integrator::CVodeSetUserData(mem, &userData);
  integrator::CVDense(mem, 3);
  double tret = 0.0;
  // A limit of -1 still in force would end this call before its first step, so success shows that
  // CVodeInit replaced it.
  EXPECT_EQ(integrator::CVode(mem, 1.0, y, &tret, CV_NORMAL), CV_SUCCESS);
  // The vector was made in the handle's context, so it has to go before the handle is freed.
  N_VDestroy(y);
  integrator::CVodeFree(&mem);
  EXPECT_EQ(mem, nullptr);
  integrator::CVodeFree(&mem);  // a null handle is no fault
}

TEST(WallClockLimit, ReInitKeepsTheLimit) {
  host::scriptClock({});
  Integration ours(rotationProblem(), true);
  integrator::CVodeSetMaxTime(ours.mem, -1.0);
  // Unlike CVodeInit in the test above, a restart must leave the limit alone; the trip below is
  // the proof.
  ASSERT_EQ(integrator::CVodeReInit(ours.mem, 0.0, ours.y), CV_SUCCESS);
  double tret = 0.0;
  int flag = 0;
  captureStderr([&] { flag = ours.step(1.0, CV_NORMAL, &tret); });
  EXPECT_EQ(flag, CV_TOO_MUCH_WORK);
}

TEST(WallClockLimit, NullHandleIsReportedByName) {
  int flag = 0;
  const std::string report = captureStderr([&] { flag = integrator::CVodeSetMaxTime(nullptr, 1.0); });
  EXPECT_EQ(flag, CV_MEM_NULL);
  EXPECT_NE(report.find("CVodeSetMaxTime"), std::string::npos);
  EXPECT_NE(report.find("cvode_mem = NULL illegal."), std::string::npos);
}

}  // namespace
}  // namespace integrator_test

namespace integrator_test {
namespace {

// A start the library cannot size a step for: its initial step size is not
// a number, and it would retry that step a million times.
TEST(NonFiniteStart, EndsTheCallInsteadOfRetryingTheStep) {
  struct Case {
    const char* name;
    double tout;
    double y0;
  };
  // 1e-310 is below the smallest normal double, about 2.2e-308, so arithmetic on the span loses
  // precision or overflows when inverted. The other two cases bring in an infinity or a NaN
  // directly.
  for (const Case& c : {Case{"denormal span", 1e-310, 3.0}, Case{"infinite state", 1.0, INFINITY},
                        Case{"end time not a number", NAN, 3.0}}) {
    host::scriptClock({});
    Problem problem = rotationProblem();
    problem.y0[0] = c.y0;
    Integration ours(problem, true);
    double tret = 0.0;
    int flag = 0;
    captureStderr([&] { flag = ours.step(c.tout, CV_NORMAL, &tret); });
    // The cases may fail for different reasons, so any negative flag is accepted.
    EXPECT_LT(flag, 0) << c.name;
    EXPECT_EQ(ours.steps(), 0) << c.name;
    long evaluations = 0;
    CVodeGetNumRhsEvals(ours.library(), &evaluations);
    // The step count stays at 0 whether or not the step is retried, so the evaluations of the
    // right-hand side are what reveal a retry loop. The constructor allows a million convergence
    // failures, which would push them far beyond 100.
    EXPECT_LT(evaluations, 100) << c.name << ": the step was retried";
  }
}

}  // namespace
}  // namespace integrator_test
