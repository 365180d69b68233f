// Variant heron: the reference model with the heron form of the y14 module;
// 23 states, 51 parameters (p[33] is the module's fixed reversal potential,
// the reference p[51] is absent).
#ifndef CELLSIM_VARIANTS_HERON_H
#define CELLSIM_VARIANTS_HERON_H

#include <sundials/sundials_nvector.h>

namespace heron {

constexpr int numStates = 23;
constexpr int numParams = 51;

// The model's right-hand side, with the contract of wren::rhs.
int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data);

}  // namespace heron

#endif
