#include "model/helpers.h"

namespace cellsim {

double interpolate(const double* xs, const double* ys, std::int32_t n,
                   std::int32_t type, double x) {
  if (x >= xs[n - 1]) return ys[n - 1];
  if (xs[0] >= x) return ys[0];

  // Bisect to xs[lo] <= x < xs[hi]. A not-a-number x fails every comparison
  // and ends at [0, 1]; with one or two points there is nothing to bisect
  // (one point leaves the degenerate [0, 0]).
  std::int32_t lo = 0;
  std::int32_t hi = n - 1;
  if (n > 2) {
    std::int32_t mid = (n - 1) / 2;
    do {
      if (x >= xs[mid]) {
        lo = mid;
      } else {
        hi = mid;
      }
      mid = lo + (hi - lo) / 2;
    } while (lo != hi - 1);
  }

  switch (type) {
    case stepInterpolation:
      return ys[lo];
    case linearInterpolation:
      return (x - xs[lo]) * (ys[hi] - ys[lo]) / (xs[hi] - xs[lo]) + ys[lo];
    case splineInterpolation: {
      const double h = xs[hi] - xs[lo];
      const double A = (xs[hi] - x) / h;
      const double B = (x - xs[lo]) / h;
      return ys[lo] * A + ys[hi] * B +
             ((A * A * A - A) * ys[n + lo] + (B * B * B - B) * ys[n + hi]) * (h * h) / 6;
    }
    default:
      return x;
  }
}

double tpow(double base, std::uint32_t exponent) {
  double result = (exponent & 1u) ? base : 1.0;
  for (;;) {
    exponent >>= 1;
    if (exponent == 0) return result;
    base = base * base;
    if (exponent & 1u) result = result * base;
  }
}

double intPow(double base, std::int32_t exponent) {
  if (exponent >= 0) return tpow(base, static_cast<std::uint32_t>(exponent));
  // Unsigned negation, so that the most negative exponent has a magnitude.
  const std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(exponent);
  return 1 / tpow(base, magnitude);
}

double maximum(double a, double b) { return a > b ? a : b; }

double minimum(double a, double b) { return b < a ? b : a; }

}  // namespace cellsim
