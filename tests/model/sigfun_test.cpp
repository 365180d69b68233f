#include "model/sigfun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using cellsim::sigfun;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ExactCase {
  double a, b, s, expected;
};

TEST(Sigfun, ExactValues) {
  const ExactCase cases[] = {
      // At the threshold, for every finite steepness.
      {0.3, 0.3, 1e5, 0.5},
      {-7, -7, -2.5, 0.5},
      {1e300, 1e300, 1e-300, 0.5},
      // No steepness.
      {1, 0, 0, 0.5},
      {-1e300, 1e300, 0, 0.5},
      // Far from the threshold: the exponential underflows or overflows,
      // and the result is exact, not a number never.
      {1, 0, 1000, 1},
      {0, 1, 1000, 0},
      {-1e300, 1e300, 1e10, 0},
      {1e300, -1e300, 1e10, 1},
      // A negative steepness falls.
      {1, 0, -1000, 0},
      {0, 1, -1000, 1},
  };
  for (const ExactCase& c : cases) {
    EXPECT_EQ(sigfun(c.a, c.b, c.s), c.expected) << "sigfun(" << c.a << ", " << c.b << ", " << c.s << ")";
  }
}

TEST(Sigfun, IsTheLogisticOfTheScaledDistance) {
  // exp(-ln 3) = 1/3, so the switch gives 3/4 up to rounding.
  EXPECT_DOUBLE_EQ(sigfun(std::log(3.0), 0, 1), 0.75);
  EXPECT_DOUBLE_EQ(sigfun(0, std::log(3.0), 1), 0.25);
  // Only a - b and s matter.
  EXPECT_DOUBLE_EQ(sigfun(-0.05, -0.06, 100), sigfun(0.01, 0, 100));
  EXPECT_DOUBLE_EQ(sigfun(0.01, 0, 100), sigfun(0.02, 0, 50));
  // The two sides add up to 1.
  EXPECT_DOUBLE_EQ(sigfun(0.2, 0.1, 7) + sigfun(0.1, 0.2, 7), 1);
}

TEST(Sigfun, RisesMonotonicallyForPositiveSteepness) {
  double previous = 0;
  for (double a = -0.1; a <= 0.1; a += 0.001) {
    const double value = sigfun(a, 0, 100);
    EXPECT_GE(value, previous);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 1);
    previous = value;
  }
}

TEST(Sigfun, InfiniteSteepnessAtTheThresholdIsNotANumber) {
  // Evaluated as written: -inf·0 has no value.
  EXPECT_TRUE(std::isnan(sigfun(1, 1, kInf)));
}

}  // namespace
