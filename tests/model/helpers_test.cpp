/*
 * Pins down the numeric helpers to the exact double: table interpolation, integer powers, and the
 * choice of the larger or smaller value. Most cases sit in small tables run by one loop, and
 * results are compared without tolerance, so a change in the order of operations or in the
 * handling of not-a-number can fail a test even where the mathematics is the same.
 */
#include "model/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using cellsim::interpolate;
using cellsim::intPow;
using cellsim::maximum;
using cellsim::minimum;
using cellsim::tpow;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kStep = cellsim::stepInterpolation;
constexpr std::int32_t kLinear = cellsim::linearInterpolation;
constexpr std::int32_t kSpline = cellsim::splineInterpolation;
// The last two are unknown types; they show that the clamps at the table's ends apply before the
// type is looked at.
constexpr std::int32_t kAllTypes[] = {kStep, kLinear, kSpline, 3, -1};

// Abscissae 0..3; values, then the second derivatives for the spline.
const double kXs[] = {0, 1, 2, 3};
// For a table of n points the spline finds the second derivative of point i at entry n + i, so
// with n = 4 the interval [1, 2] uses 2 and 3.
const double kYs[] = {10, 20, 40, 80, 1, 2, 3, 4};

// Unlike ==, tells 0.0 from -0.0 and accepts two not-a-numbers as equal, provided their signs
// agree; their payloads are ignored.
bool sameBits(double a, double b) { return std::signbit(a) == std::signbit(b) && (a == b || (a != a && b != b)); }

TEST(Interpolate, EndsAndBeyondGiveTheEndValuesForEveryType) {
  for (std::int32_t type : kAllTypes) {
    for (double x : {0.0, -1.0, -kInf}) EXPECT_EQ(interpolate(kXs, kYs, 4, type, x), 10) << type << " " << x;
    for (double x : {3.0, 5.0, kInf}) EXPECT_EQ(interpolate(kXs, kYs, 4, type, x), 80) << type << " " << x;
  }
}

struct InteriorCase {
  std::int32_t type;
  double x;
  double expected;
};

TEST(Interpolate, InteriorPoints) {
  const InteriorCase cases[] = {
      // An inner abscissa belongs to the interval that begins there.
      {kStep, 1, 20},
      {kLinear, 1, 20},
      {kSpline, 1, 20},
      {kStep, 0.5, 10},
      {kLinear, 0.5, 15},
      {kStep, 1.5, 20},
      {kLinear, 1.5, 30},
      // 30 + ((0.125 - 0.5)·2 + (0.125 - 0.5)·3)/6, exact in binary.
      {kSpline, 1.5, 29.6875},
      {kStep, 2.5, 40},
      {kLinear, 2.5, 60},
      {kSpline, 2.5, 59.5625},
      // Unknown types return the point itself.
      {3, 1.5, 1.5},
      {-1, 2.25, 2.25},
  };
  for (const InteriorCase& c : cases) {
    EXPECT_EQ(interpolate(kXs, kYs, 4, c.type, c.x), c.expected) << "type " << c.type << ", x = " << c.x;
  }
}

TEST(Interpolate, LinearFormsTheProductBeforeTheDivision) {
  // The point 0.1 lies inside the only interval and both ordinates and abscissae start at 0, so
  // the formula reduces to the bare product and quotient.
  const double xs[] = {0, 0.2};
  const double ys[] = {0, 0.1};
  // 0.1·0.1/0.2 rounds to 0.05000000000000001; 0.1·(0.1/0.2) to 0.05.
  ASSERT_NE(0.1 * 0.1 / 0.2, 0.1 * (0.1 / 0.2));
  EXPECT_EQ(interpolate(xs, ys, 2, kLinear, 0.1), 0.1 * 0.1 / 0.2);
}

// The step type returns the value at the interval's left end, so the result names the interval
// chosen: x = 2.25 must give 102. Sizes 2 to 17 cover even and uneven halvings.
TEST(Interpolate, BisectionFindsTheIntervalInTablesOfEverySize) {
  for (std::int32_t n = 2; n <= 17; ++n) {
    std::vector<double> xs, ys;
    for (std::int32_t i = 0; i < n; ++i) {
      xs.push_back(i);
      ys.push_back(100 + i);
    }
    for (std::int32_t i = 0; i + 1 < n; ++i) {
      // The start of an interval, a point inside it, and one just before the next begins.
      for (double offset : {0.0, 0.25, 0.999}) {
        const double x = i + offset;
        if (x <= 0) continue;  // the lower clamp
        EXPECT_EQ(interpolate(xs.data(), ys.data(), n, kStep, x), 100 + i) << "n = " << n << ", x = " << x;
      }
    }
  }
}

TEST(Interpolate, EqualAbscissaeUseTheIntervalFromTheLastOfThem) {
  const double xs[] = {0, 1, 1, 1, 2};
  const double ys[] = {0, 10, 20, 30, 40};
  EXPECT_EQ(interpolate(xs, ys, 5, kStep, 1), 30);
  EXPECT_EQ(interpolate(xs, ys, 5, kLinear, 1), 30);  // no 0/0 from an empty interval
  // Halfway between 30 and 40, the values at the last 1 and at 2.
  EXPECT_EQ(interpolate(xs, ys, 5, kLinear, 1.5), 35);
}

TEST(Interpolate, NotANumberFallsIntoTheFirstInterval) {
  for (std::int32_t n : {2, 3, 4}) {
    // Comparisons with not-a-number are false, so neither clamp applies. Only the step type shows
    // which interval was reached; the others carry the not-a-number into their result.
    EXPECT_EQ(interpolate(kXs, kYs, n, kStep, kNaN), 10) << n;
    EXPECT_TRUE(std::isnan(interpolate(kXs, kYs, n, kLinear, kNaN))) << n;
    EXPECT_TRUE(std::isnan(interpolate(kXs, kYs, n, kSpline, kNaN))) << n;
    EXPECT_TRUE(std::isnan(interpolate(kXs, kYs, n, 3, kNaN))) << n;
  }
}

TEST(Interpolate, OnePointTable) {
  const double xs[] = {2};
  const double ys[] = {7, 0.5};  // the value and, for the spline, its second derivative
  for (std::int32_t type : kAllTypes) {
    for (double x : {-kInf, 1.0, 2.0, 3.0, kInf}) EXPECT_EQ(interpolate(xs, ys, 1, type, x), 7) << type << " " << x;
  }
  // A not-a-number point passes both clamps; it returns as from the
  // degenerate interval [0, 0].
  EXPECT_EQ(interpolate(xs, ys, 1, kStep, kNaN), 7);
  EXPECT_TRUE(std::isnan(interpolate(xs, ys, 1, kLinear, kNaN)));
  EXPECT_TRUE(std::isnan(interpolate(xs, ys, 1, kSpline, kNaN)));
  EXPECT_TRUE(std::isnan(interpolate(xs, ys, 1, 3, kNaN)));
}

// The exponent is 64 bits wide so that one table type holds both the unsigned 32-bit range of tpow
// and the negative exponents of intPow.
struct PowerCase {
  double base;
  std::int64_t exponent;
  double expected;
};

// The two largest exponents differ in parity, hence -1 and 1. 2^1024 is just beyond the largest
// double, and 0.5^1075 is half the smallest subnormal, a tie that rounds to 0.
TEST(Tpow, Values) {
  const PowerCase cases[] = {
      {2, 0, 1},
      {kNaN, 0, 1},
      {kInf, 0, 1},
      {0, 0, 1},
      {3.5, 1, 3.5},
      {kNaN, 1, kNaN},
      {2, 10, 1024},
      {-2, 3, -8},
      {-2, 4, 16},
      {2, 31, 2147483648.0},
      {-1, 4294967295, -1},
      {-1, 4294967294, 1},
      {2, 1024, kInf},
      {0.5, 1075, 0},
  };
  for (const PowerCase& c : cases) {
    EXPECT_TRUE(sameBits(tpow(c.base, static_cast<std::uint32_t>(c.exponent)), c.expected))
        << "tpow(" << c.base << ", " << c.exponent << ") = " << tpow(c.base, static_cast<std::uint32_t>(c.exponent));
  }
}

TEST(Tpow, SquaresAndMultipliesFromTheLowestBit) {
  // Exponent 5 = 101b: the base, times its fourth power formed as a square of
  // a square.
  const double x = 1.1;
  // 1.1 is inexact in binary, so each product rounds and another order of multiplication may
  // differ in the last bit.
  const double square = x * x;
  EXPECT_EQ(tpow(x, 5), x * (square * square));
  // 6 = 110b: the square times the fourth power.
  EXPECT_EQ(tpow(x, 6), square * (square * square));
}

TEST(IntPow, Values) {
  const PowerCase cases[] = {
      {kNaN, 0, 1},
      {2, 10, 1024},
      {2, -1, 0.5},
      {2, -3, 0.125},
      {-2, -3, -0.125},
      {0.0, -1, kInf},
      {-0.0, -1, -kInf},
      {-0.0, -2, kInf},
      // The most negative exponent has the magnitude 2^31.
      {2, INT32_MIN, 0},
      {-1, INT32_MIN, 1},
      {0.5, INT32_MIN, kInf},
      {1, INT32_MAX, 1},
  };
  for (const PowerCase& c : cases) {
    EXPECT_TRUE(sameBits(intPow(c.base, static_cast<std::int32_t>(c.exponent)), c.expected))
        << "intPow(" << c.base << ", " << c.exponent << ")";
  }
  // The power is formed first and inverted once; raising the rounded 1/1.1 would carry its error
  // through every product.
  EXPECT_EQ(intPow(1.1, -5), 1 / tpow(1.1, 5));
}

struct ChoiceCase {
  double a, b, maximum, minimum;
};

// The expectations are those of a > b ? a : b and b < a ? b : a, so swapping the arguments can
// change the result. Only a comparison that sees the sign of zero can check the last two cases.
TEST(MaximumMinimum, NotANumberAndSignedZero) {
  const ChoiceCase cases[] = {
      {1, 2, 2, 1},
      {2, 1, 2, 1},
      {-kInf, kInf, kInf, -kInf},
      // A comparison with not-a-number fails: maximum gives b, minimum a.
      {kNaN, 1, 1, kNaN},
      {1, kNaN, kNaN, 1},
      // Equal values: maximum gives b, minimum a.
      {0.0, -0.0, -0.0, 0.0},
      {-0.0, 0.0, 0.0, -0.0},
  };
  for (const ChoiceCase& c : cases) {
    EXPECT_TRUE(sameBits(maximum(c.a, c.b), c.maximum)) << "maximum(" << c.a << ", " << c.b << ")";
    EXPECT_TRUE(sameBits(minimum(c.a, c.b), c.minimum)) << "minimum(" << c.a << ", " << c.b << ")";
  }
}

}  // namespace
