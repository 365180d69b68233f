// Variant robin: 20 states (no release-control states y[20] to y[22]) and a
// renumbered vector of 50 parameters; the heron y14 module, a Hill release
// gated by y[3] and y[4], its own y11 time constant and a parameter as the
// y19 time constant.
#ifndef CELLSIM_VARIANTS_ROBIN_H
#define CELLSIM_VARIANTS_ROBIN_H

#include <sundials/sundials_nvector.h>

namespace robin {

constexpr int numStates = 20;
constexpr int numParams = 50;

// The model's right-hand side, with the contract of wren::rhs.
int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data);

}  // namespace robin

#endif
