/*
 * Releases everything one call has made and ends a failed call with its message. Both error exits,
 * one for integrator flags and one for plain texts, release first and raise last, because the
 * raise does not come back. Each release leaves a null pointer behind, so a host exception that
 * leads to a second release finds nothing left to free. Resizing an output takes the same exit
 * when memory runs out.
 */
#include "gateway/call_resources.h"

#include "gateway/errors.h"
#include "gateway/messages.h"
#include "integrator/integrator.h"

#include <cstdlib>

namespace {

void destroyArray(mxArray** array) {
  if (*array != nullptr) mxDestroyArray(*array);
  *array = nullptr;
}

template <class T>
void freeBuffer(T** buffer) {
  std::free(*buffer);
  *buffer = nullptr;
}

}  // namespace

void releaseWorkingSet(CallResources* r) {
  // Vectors go before the integrator, which owns the context they were made in.
  if (r->yS != nullptr) N_VDestroyVectorArray(r->yS, r->numSens);
  r->yS = nullptr;
  if (r->y != nullptr) N_VDestroy_Serial(r->y);
  r->y = nullptr;
  integrator::CVodeFree(&r->cvode_mem);
  freeBuffer(&r->extendedParams);
  freeBuffer(&r->yS0Block);
  freeBuffer(&r->abstolS);
  // Sensitivity set-up frees these two itself once the integrator has been given them, so they are
  // non-null here only if the call ended before that point.
  freeBuffer(&r->plist);
  freeBuffer(&r->pbar);
}

void releaseCall(CallResources* r) {
  destroyArray(&r->sensitivityOutput);
  destroyArray(&r->stateOutput);
  destroyArray(&r->timeOutput);
  releaseWorkingSet(r);
}

const char* flagMessage(int flag) {
  switch (flag) {
    case CV_TOO_MUCH_WORK: return "ERROR: Solver took maximum number of internal steps, but hasn't reached t_out\n";
    case CV_TOO_MUCH_ACC: return "ERROR: Could not attain desired accuracy\n";
    case CV_ERR_FAILURE: return "ERROR: Error tests failed too many times\n";
    case CV_CONV_FAILURE: return "ERROR: Convergence failure in solving the linear system\n";
    case CV_LINIT_FAIL: return "ERROR: Linear solver failed to initialize\n";
    case CV_LSETUP_FAIL: return "ERROR: Linear solver setup failed\n";
    case CV_RHSFUNC_FAIL: return "ERROR: Right hand side failed in an unrecoverable manner\n";
    case CV_REPTD_RHSFUNC_ERR: return "ERROR: Convergence test failures occured too many times in RHS\n";
    case CV_UNREC_RHSFUNC_ERR: return "ERROR: Unrecoverable error in the RHS\n";
    case CV_RTFUNC_FAIL: return "ERROR: Rootfinding function failed!\n";
    case CV_MEM_NULL: return "ERROR: No memory was allocated for cvode_mem\n";
    case CV_ILL_INPUT: return "ERROR: Input for CVode was illegal\n";
    case CV_NO_MALLOC: return "ERROR: Forgot or failed CVodeInit\n";
    case CV_TOO_CLOSE: return "ERROR: Initial time too close to final time\n";
    // Takes every flag without a case above, so a new flag needs its own case to get a useful
    // text.
    default: return "ERROR: I have no idea what's going on :(\n";
  }
}

void handleError(CallResources* resources, int flag) {
  releaseCall(resources);
  mexPrintf("%s", flagMessage(flag));
  gateway::raise(gateway::text::aborting);
}

void memErr(const char* text, CallResources* resources) {
  releaseCall(resources);
  gateway::raise(text);
}

double* reAllocate2DOutputMemory(double* data, mxArray* array, size_t rows, size_t columns,
                                 CallResources* resources) {
  // For 3 rows and 1024 columns this becomes 3 * 1024 * 8 = 24576. A product that wrapped would
  // pass for a small valid size, and later stores would run past the block.
  size_t bytes = 0;
  if (__builtin_mul_overflow(rows, columns, &bytes) || __builtin_mul_overflow(bytes, sizeof(double), &bytes))
    memErr(gateway::text::reallocationFailed, resources);
  auto* block = static_cast<double*>(mxRealloc(data, bytes));
  // A failed resize leaves the old block attached; it goes with its array.
  if (block == nullptr) memErr(gateway::text::reallocationFailed, resources);
  // The resize may have moved the data and freed the old block, so the array needs the new pointer
  // before anything reads or destroys it. Callers must go on with the returned pointer for the
  // same reason.
  mxSetPr(array, block);
  mxSetM(array, rows);
  mxSetN(array, columns);
  return block;
}
