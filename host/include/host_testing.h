// Test-side control of the stand-in host: calling a module's entry as the
// host would, reading what it printed and raised, counting what is alive,
// and injecting faults.
#ifndef CELLSIM_HOST_TESTING_H
#define CELLSIM_HOST_TESTING_H

#include "mex.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace host {

using MexFunction = void (*)(int, mxArray**, int, const mxArray**);

struct CallOutcome {
  bool raised = false;      // the call ended through mexErrMsgTxt
  std::string errorText;    // its text
  std::string console;      // everything printed with mexPrintf
};

// Calls the entry on this thread. mexErrMsgTxt returns here by a long jump,
// so nothing on the module's stack is unwound, as in the real host.
__attribute__((visibility("default"))) CallOutcome call(MexFunction entry, int nlhs, mxArray** plhs,
                                                        int nrhs, const mxArray** prhs);

// Arrays of any class, zero-filled; those of a class without numeric data
// (unknown, cell, struct, function handle, object) have no storage. A
// phantom array claims its size but has no storage: for element-count checks
// on arrays too large to allocate.
__attribute__((visibility("default"))) mxArray* createArray(mxClassID classId, size_t rows, size_t columns);
__attribute__((visibility("default"))) mxArray* createPhantomArray(mxClassID classId, size_t rows, size_t columns);
__attribute__((visibility("default"))) bool isLiveArray(const mxArray* array);
// A sparse double array of these values (column-major, rows * columns of
// them): only the nonzero ones are stored, and mxGetPr gives those.
__attribute__((visibility("default"))) mxArray* createSparse(size_t rows, size_t columns,
                                                             const std::vector<double>& values);
// A complex double array: mxGetPr gives the real part; the imaginary part is
// kept apart.
__attribute__((visibility("default"))) mxArray* createComplex(size_t rows, size_t columns,
                                                              const std::vector<double>& real,
                                                              const std::vector<double>& imaginary);
// How many values mxGetPr gives: the nonzeros of a sparse array, none for an
// array without numeric data. The imaginary part, or null when real.
__attribute__((visibility("default"))) size_t storedValues(const mxArray* array);
__attribute__((visibility("default"))) const double* imaginaryPart(const mxArray* array);

// What is alive now: arrays, and allocator blocks (attached or not).
__attribute__((visibility("default"))) long liveArrays();
__attribute__((visibility("default"))) long liveBlocks();
// Blocks attached to no live array.
__attribute__((visibility("default"))) long detachedBlocks();

// The next `successes` calls of mxRealloc on this thread succeed, the one
// after them returns null; negative disarms.
__attribute__((visibility("default"))) void failReallocAfter(int successes);
// Likewise for mxCreateDoubleMatrix and mxMalloc.
__attribute__((visibility("default"))) void failCreateAfter(int successes);

// A scripted calendar clock for test builds that read it: each reading takes
// the next value; the last one repeats.
__attribute__((visibility("default"))) void scriptClock(const std::vector<std::time_t>& readings);
__attribute__((visibility("default"))) std::time_t readScriptedClock();
__attribute__((visibility("default"))) long scriptedClockReadings();

}  // namespace host

#endif
