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
// not of double class, and then the error of refuseSparseOrComplex.
void grabVectorFromMatlab(MatlabVector* vector, const mxArray* array);

// The data of a sparse array holds its nonzero values only, and that of a
// complex one its real part: either would be read as other numbers. Raises
// the sparse error, then the complex one.
void refuseSparseOrComplex(const mxArray* array);

#endif
