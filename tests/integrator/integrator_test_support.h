// Shared pieces of the integrator tests: a small problem, the library set up
// directly for comparison, and capture of the standard error stream.
#ifndef CELLSIM_TESTS_INTEGRATOR_SUPPORT_H
#define CELLSIM_TESTS_INTEGRATOR_SUPPORT_H

#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gateway/user_data.h"

namespace integrator_test {

// A problem to integrate: right-hand side, parameters, initial state.
struct Problem {
  CVRhsFn rhs;
  std::vector<double> p;
  std::vector<double> y0;
  double t0 = 0.0;
  double reltol = 1e-8;
  double abstol = 1e-10;
};

// The test model's equations: smooth, with many steps over a long span.
Problem rotationProblem();

// The settings the gateway gives every integration, applied either through
// the adapter or to the library directly.
struct Integration {
  explicit Integration(const Problem& problem, bool throughAdapter, bool sensitivities = false);
  ~Integration();
  Integration(const Integration&) = delete;

  int step(double tout, int itask, double* tret);  // CVode of the chosen side
  int sens(double* tret);                          // CVodeGetSens of the chosen side
  void* library() const;                           // the library memory for getters
  long steps() const;

  bool adapter;
  SUNContext context = nullptr;
  void* mem = nullptr;             // adapter handle or library memory
  SUNMatrix matrix = nullptr;
  SUNLinearSolver solver = nullptr;
  std::vector<double> params;
  UserData userData{};
  std::vector<double> storage;
  N_Vector y = nullptr;
  int numSens = 0;
  std::vector<double> sensStorage;
  N_Vector* yS = nullptr;
};

std::vector<double> values(N_Vector v);
bool sameBits(const std::vector<double>& a, const std::vector<double>& b);
bool sameBits(double a, double b);

// Runs `body` with the process's standard error stream going to a file, and
// returns what was written.
std::string captureStderr(const std::function<void()>& body);

}  // namespace integrator_test

#endif
