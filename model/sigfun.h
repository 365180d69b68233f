// The logistic switch with which the models blend two expressions at a
// threshold.
#ifndef CELLSIM_MODEL_SIGFUN_H
#define CELLSIM_MODEL_SIGFUN_H

namespace cellsim {

// 1/(exp(-s·(a - b)) + 1): the value a against the threshold b with the
// steepness s. For s > 0 it rises from 0 (a far below b) through exactly 0.5
// (a = b) to 1 (a far above b). No special cases: an overflowing exponential
// gives 0, an underflowing one 1.
double sigfun(double a, double b, double s);

}  // namespace cellsim

#endif
