// The checks a call's arguments pass before anything is created.
#ifndef CELLSIM_GATEWAY_ARGUMENT_CHECKS_H
#define CELLSIM_GATEWAY_ARGUMENT_CHECKS_H

#include "gateway/matlab_vector.h"

#include <mex.h>

struct Dimensions {
  int numStates;
  int numParams;
  int numInputs;
  int numSens;
};

struct CallArguments {
  MatlabVector t;
  MatlabVector tolerances;        // reltol, abstol, maxtime
  const double* y0;
  double* p;
  double* u;                      // null when the slot holds no array or no numeric data
  int switchValue;                // sensitivities are on exactly when it is 1
  const double* yS0;              // the seventh argument's data, or null
};

// Runs the checks in their order and reads the switch; the first failing
// check ends the call with its message.
CallArguments checkArguments(const Dimensions& dims, int nlhs, int nrhs, const mxArray* prhs[]);

// The first element truncated toward zero; NaN and values beyond the 32-bit
// range count as 0.
int readSwitchValue(double first);

#endif
