// The test model's right-hand side, closed-form solvable: state 0 relaxes to
// p[2]/p[0] at rate p[0]; states 1 and 2 rotate at angular frequency p[1].
#ifndef CELLSIM_TESTS_TEST_MODEL_RHS_H
#define CELLSIM_TESTS_TEST_MODEL_RHS_H

#include "gateway/user_data.h"

#include <nvector/nvector_serial.h>

inline int testModelRhs(realtype, N_Vector y, N_Vector ydot, void* userData) {
  const double* s = N_VGetArrayPointer(y);
  double* ds = N_VGetArrayPointer(ydot);
  const double* p = static_cast<UserData*>(userData)->p;
  ds[0] = p[2] - p[0] * s[0];
  ds[1] = p[1] * s[2];
  ds[2] = -p[1] * s[1];
  return 0;
}

#endif
