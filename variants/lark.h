// Variant lark: the reference model with the lark form of the y14 module;
// 23 states, 51 parameters (p[8] is the module's single scale, the
// reference p[51] is absent).
#ifndef CELLSIM_VARIANTS_LARK_H
#define CELLSIM_VARIANTS_LARK_H

#include <sundials/sundials_nvector.h>

namespace lark {

constexpr int numStates = 23;
constexpr int numParams = 51;

// The model's right-hand side, with the contract of wren::rhs.
int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data);

}  // namespace lark

#endif
