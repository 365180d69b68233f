// The record that the integrator hands to a model's right-hand side.
#ifndef CELLSIM_GATEWAY_USER_DATA_H
#define CELLSIM_GATEWAY_USER_DATA_H

struct UserData {
  double* u;  // the inputs as given (null when they have no numeric data); read by no model
  double* p;  // the parameters: the caller's array, or extendedParams in sensitivity runs
};

#endif
