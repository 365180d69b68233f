// Read-only view of a host double array.
#ifndef CELLSIM_GATEWAY_MATLAB_VECTOR_H
#define CELLSIM_GATEWAY_MATLAB_VECTOR_H

#include <mex.h>

#include <cstdint>

struct MatlabVector {
  double* data;    // the host's storage; neither owned nor written
  int32_t length;  // columns times rows, in 32-bit arithmetic
};

// Raises the doubles error, before filling either field, when the array is
// not of double class.
void grabVectorFromMatlab(MatlabVector* vector, const mxArray* array);

#endif
