/*
 * Evaluates one logistic expression; swapping a and b gives the complement to 1, up to rounding.
 */
#include "model/sigfun.h"

#include <cmath>

namespace cellsim {

double sigfun(double a, double b, double s) {
  return 1 / (std::exp(-s * (a - b)) + 1);
}

}  // namespace cellsim
