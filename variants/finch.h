// Variant finch: the reference model with the finch form of the y14 module;
// 23 states, 52 parameters laid out as the reference model's.
#ifndef CELLSIM_VARIANTS_FINCH_H
#define CELLSIM_VARIANTS_FINCH_H

#include <sundials/sundials_nvector.h>

namespace finch {

constexpr int numStates = 23;
constexpr int numParams = 52;

// The model's right-hand side, with the contract of wren::rhs.
int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data);

}  // namespace finch

#endif
