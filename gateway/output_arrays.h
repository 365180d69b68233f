// Creation of the output matrices; a call that cannot have one ends cleanly.
#ifndef CELLSIM_GATEWAY_OUTPUT_ARRAYS_H
#define CELLSIM_GATEWAY_OUTPUT_ARRAYS_H

#include "gateway/call_resources.h"

#include <mex.h>

#include <cstddef>

// A zero-filled rows x columns matrix.
mxArray* createOutput(size_t rows, size_t columns, CallResources* resources);

// A rows x columns matrix whose values are undefined until written, taken
// from the host's allocator so that it can be resized with mxRealloc and
// nothing is spent filling columns that are about to be written.
mxArray* reserveOutput(size_t rows, size_t columns, CallResources* resources);

#endif
