// Small numeric functions of the model code: table lookup and integer
// powers, maximum and minimum with fixed not-a-number and signed-zero rules.
// They keep no state, allocate nothing and report no errors.
#ifndef CELLSIM_MODEL_HELPERS_H
#define CELLSIM_MODEL_HELPERS_H

#include <cstdint>

namespace cellsim {

// Interpolation types of `interpolate`; any other value returns x itself for
// a point strictly inside the table.
enum InterpolationType : std::int32_t {
  stepInterpolation = 0,
  linearInterpolation = 1,
  splineInterpolation = 2,
};

// Looks x up in the table of n >= 1 points (xs non-decreasing, unchecked).
// ys holds the n values; for spline interpolation it continues with the n
// second derivatives at the abscissae (ys[n + i] belongs to xs[i]). Points at
// or beyond either end give the end value, whatever the type. A
// not-a-number x gives ys[0] for step interpolation and not-a-number for the
// other types (x itself for unknown types), also with a one-point table.
double interpolate(const double* xs, const double* ys, std::int32_t n,
                   std::int32_t type, double x);

// base to the power exponent by square and multiply from the lowest bit up;
// exponent 0 gives exactly 1 for every base, not-a-number included.
double tpow(double base, std::uint32_t exponent);

// base to the power exponent; a negative exponent gives 1/tpow of its
// magnitude (-2147483648 included).
double intPow(double base, std::int32_t exponent);

// a when a > b, else b: equal values (+0, -0) and any not-a-number give b.
double maximum(double a, double b);

// b when b < a, else a: equal values (+0, -0) and any not-a-number give a.
double minimum(double a, double b);

}  // namespace cellsim

#endif
