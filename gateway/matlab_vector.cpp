#include "gateway/matlab_vector.h"

#include "gateway/errors.h"
#include "gateway/messages.h"

void grabVectorFromMatlab(MatlabVector* vector, const mxArray* array) {
  if (!mxIsDouble(array)) gateway::raise(gateway::text::notDoubles);
  refuseSparseOrComplex(array);
  // The data first: Octave turns a range (0:0.001:1) into a matrix when its
  // data is asked for, and loses the dimensions it made for the range's
  // view if they were asked for before.
  vector->data = mxGetPr(array);
  // Arrays this large are refused before any view is made of them.
  vector->length = static_cast<int32_t>(mxGetN(array)) * static_cast<int32_t>(mxGetM(array));
}

void refuseSparseOrComplex(const mxArray* array) {
  if (mxIsSparse(array)) gateway::raise(gateway::text::sparseArray);
  if (mxIsComplex(array)) gateway::raise(gateway::text::complexArray);
}
