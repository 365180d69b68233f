// The reference cell model: 23 states, 52 parameters.
#ifndef CELLSIM_MODEL_WREN_H
#define CELLSIM_MODEL_WREN_H

#include <sundials/sundials_nvector.h>

namespace wren {

constexpr int numStates = 23;
constexpr int numParams = 52;

// The model's right-hand side, registered with the integrator: reads the
// states of y and the parameters through user_data (a UserData record), and
// writes all numStates derivatives into ydot. Reads neither t nor the
// inputs; always returns 0.
int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data);

}  // namespace wren

#endif
