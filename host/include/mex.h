/*
 * Stand-in for the host's MEX and array interface, as far as the modules use
 * it. Arrays are column-major with 64-bit sizes. Modules built against a real
 * host include that host's own header instead.
 */
#ifndef CELLSIM_HOST_MEX_H
#define CELLSIM_HOST_MEX_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Unknown, cell, struct, function handle and object arrays hold no numeric
   data: asking for their data is a fault. */
typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxCHAR_CLASS,
  mxLOGICAL_CLASS,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxFUNCTION_CLASS,
  mxOBJECT_CLASS
} mxClassID;

/* Console output. */
int mexPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Raises an error in the host with this text; never returns. */
void mexErrMsgTxt(const char* text) __attribute__((noreturn));

bool mxIsDouble(const mxArray* array);
/* Of double or single class. */
bool mxIsNumeric(const mxArray* array);
bool mxIsLogical(const mxArray* array);
bool mxIsChar(const mxArray* array);
/* A sparse array keeps only its nonzero values. */
bool mxIsSparse(const mxArray* array);
/* A complex array keeps its imaginary part apart from its real part. */
bool mxIsComplex(const mxArray* array);
/* The real data, column-major; of a sparse array its nonzero values only.
   A fault on an array without numeric data. */
double* mxGetPr(const mxArray* array);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);

/* A new real double matrix, filled with zeros; null when it cannot be had. */
mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity);
void mxDestroyArray(mxArray* array);

/* The host's allocator: blocks that may be attached to arrays. */
void* mxMalloc(size_t bytes);
void* mxCalloc(size_t count, size_t size);
void* mxRealloc(void* block, size_t bytes);
void mxFree(void* block);

void mxSetPr(mxArray* array, double* block);
void mxSetM(mxArray* array, mwSize rows);
void mxSetN(mxArray* array, mwSize columns);

/* What every module exports. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
void mexfilerequiredapiversion(unsigned int* builtByRelease, unsigned int* targetApiVersion);

#ifdef __cplusplus
}
#endif

#endif
