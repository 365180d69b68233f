// Everything one call creates, so that every way out of the call releases
// all of it. Nothing here relies on destructors: the host's error mechanism
// may leave the call without unwinding.
#ifndef CELLSIM_GATEWAY_CALL_RESOURCES_H
#define CELLSIM_GATEWAY_CALL_RESOURCES_H

#include <mex.h>
#include <nvector/nvector_serial.h>

#include <cstddef>

struct CallResources {
  int switchValue;            // sensitivities exist only when it is 1
  int numSens;                // sensitivity vectors in `yS`
  N_Vector y;                 // state vector over storage it does not own
  void* cvode_mem;            // the integrator
  double* extendedParams;     // parameters then initial state (sensitivity runs)
  N_Vector* yS;               // sensitivity vectors over the yS0 block
  double* yS0Block;           // initial sensitivities, then those at each point
  double* abstolS;            // absolute tolerance per sensitivity parameter
  int* plist;                 // sensitivity parameter indices, during set-up only
  double* pbar;               // sensitivity parameter scales, during set-up only
  mxArray* timeOutput;
  mxArray* stateOutput;
  mxArray* sensitivityOutput;
};

// Releases whatever of the call still exists, output arrays included, and
// marks it released; safe to call again.
void releaseCall(CallResources* resources);
// Releases the call's working objects but keeps its output arrays.
void releaseWorkingSet(CallResources* resources);

// Ends the call after a negative integrator flag: releases everything,
// prints the flag's message, raises "Aborting".
[[noreturn]] void handleError(CallResources* resources, int flag);
// The console message of an integrator flag.
const char* flagMessage(int flag);

// Ends the call with `text` after releasing everything.
[[noreturn]] void memErr(const char* text, CallResources* resources);

// Gives `array` rows x columns, keeping the columns both sizes share, and
// returns its new data block. Ends the call through memErr when the host
// cannot provide the memory.
double* reAllocate2DOutputMemory(double* data, mxArray* array, size_t rows, size_t columns,
                                 CallResources* resources);

#endif
