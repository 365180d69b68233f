#include "gateway/output_arrays.h"

#include "gateway/messages.h"

mxArray* createOutput(size_t rows, size_t columns, CallResources* resources) {
  mxArray* array = mxCreateDoubleMatrix(rows, columns, mxREAL);
  if (array == nullptr) memErr(gateway::text::noMemory, resources);
  return array;
}

mxArray* reserveOutput(size_t rows, size_t columns, CallResources* resources) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(rows, columns, &bytes) || __builtin_mul_overflow(bytes, sizeof(double), &bytes))
    memErr(gateway::text::noMemory, resources);
  mxArray* array = mxCreateDoubleMatrix(0, 0, mxREAL);
  if (array == nullptr) memErr(gateway::text::noMemory, resources);
  auto* block = static_cast<double*>(mxMalloc(bytes));
  if (block == nullptr) {
    mxDestroyArray(array);
    memErr(gateway::text::noMemory, resources);
  }
  // Some hosts give even a 0 x 0 matrix a data block, which mxSetPr would
  // orphan; others give none, and mxFree of null does nothing.
  mxFree(mxGetPr(array));
  mxSetPr(array, block);
  mxSetM(array, rows);
  mxSetN(array, columns);
  return array;
}
