// The scaling factors (pbar) that the difference-quotient sensitivities are
// given: the order of magnitude of each sensitivity parameter, so that each
// is perturbed in proportion to itself rather than by an absolute amount
// (a parameter of 1e-10 moved by sqrt(reltol) gives right-hand sides the
// corrector cannot converge on). The library copies them and refuses zeros.
#ifndef CELLSIM_GATEWAY_SENSITIVITY_SCALES_H
#define CELLSIM_GATEWAY_SENSITIVITY_SCALES_H

#include <cmath>

namespace gateway {

// pbar[s] = |q[s]|, and 1 where q[s] is 0 or not finite.
inline void sensitivityScales(const double* q, int count, double* pbar) {
  for (int s = 0; s < count; ++s) {
    const double magnitude = std::fabs(q[s]);
    pbar[s] = magnitude != 0 && std::isfinite(magnitude) ? magnitude : 1.0;
  }
}

}  // namespace gateway

#endif
