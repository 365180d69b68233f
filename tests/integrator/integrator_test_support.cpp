/*
 * Runs one CVODES problem either through the adapter in namespace integrator or on the library
 * directly, with the same settings, so that tests can compare the two bit for bit. The constructor
 * fixes the side, and step, sens and library follow it. The vectors y and yS are views on storage
 * and sensStorage, so results land where a test can read them without a copy. Helpers compare
 * doubles by their bytes and collect what goes to standard error.
 */
#include "integrator_test_support.h"

#include "integrator/integrator.h"
#include "test_model_rhs.h"

#include <cvodes/cvodes_ls.h>
#include <gtest/gtest.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace integrator_test {

Problem rotationProblem() {
  Problem problem;
  problem.rhs = testModelRhs;
  problem.p = {2.0, 5.0, 1.0};
  problem.y0 = {3.0, 1.0, 0.5};
  return problem;
}

Integration::Integration(const Problem& problem, bool throughAdapter, bool sensitivities)
    : adapter(throughAdapter), params(problem.p), storage(problem.y0) {
  const int n = static_cast<int>(problem.y0.size());
  if (adapter) {
    mem = integrator::CVodeCreate(CV_BDF);
    context = integrator::sunContext(mem);
  } else {
    SUNContext_Create(nullptr, &context);
    mem = ::CVodeCreate(CV_BDF, context);
  }
  y = N_VMake_Serial(n, storage.data(), context);
  userData.p = params.data();
  if (sensitivities) {
    numSens = static_cast<int>(params.size()) + n;
    sensStorage.assign(static_cast<size_t>(numSens) * n, 0.0);
    // The block holds one row of n values per sensitivity, parameters first. Parameter rows start
    // at zero and the initial-state rows form an identity: with 3 parameters and n = 3, the ones
    // sit at indices 9, 13 and 17 of 18.
    for (int j = 0; j < n; ++j) sensStorage[(params.size() + j) * n + j] = 1.0;
    yS = N_VCloneEmptyVectorArray(numSens, y);
    for (int s = 0; s < numSens; ++s) N_VSetArrayPointer(sensStorage.data() + s * n, yS[s]);
  }
  std::vector<double> abstolS(numSens, problem.abstol);
  std::vector<int> plist(numSens);
  for (int s = 0; s < numSens; ++s) plist[s] = s;
  // Sensitivity parameters are the parameters followed by the initial state.
  if (sensitivities) params.insert(params.end(), problem.y0.begin(), problem.y0.end());
  // The insertion may have moved the buffer, so the pointer is taken again.
  userData.p = params.data();

  if (adapter) {
    namespace in = integrator;
    EXPECT_EQ(in::CVodeInit(mem, problem.rhs, problem.t0, y), CV_SUCCESS);
    EXPECT_EQ(in::CVodeSStolerances(mem, problem.reltol, problem.abstol), CV_SUCCESS);
    in::CVodeSetMaxStep(mem, 100000.0);
    in::CVodeSetMinStep(mem, 1e-14);
    in::CVodeSetMaxConvFails(mem, 1000000);
    in::CVodeSetMaxNumSteps(mem, 1000000000);
    in::CVodeSetMaxErrTestFails(mem, 15);
    EXPECT_EQ(in::CVodeSetUserData(mem, &userData), CV_SUCCESS);
    EXPECT_EQ(in::CVDense(mem, n), CV_SUCCESS);
    if (sensitivities) {
      // With a null sensitivity right-hand side CVODES uses difference quotients and perturbs
      // params in place, so CVodeSetSensParams must get the same array that userData.p points to.
      EXPECT_EQ(in::CVodeSensInit(mem, numSens, CV_SIMULTANEOUS, nullptr, yS), CV_SUCCESS);
      EXPECT_EQ(in::CVodeSensSStolerances(mem, problem.reltol, abstolS.data()), CV_SUCCESS);
      EXPECT_EQ(in::CVodeSetSensParams(mem, params.data(), nullptr, plist.data()), CV_SUCCESS);
    }
  } else {
    EXPECT_EQ(::CVodeInit(mem, problem.rhs, problem.t0, y), CV_SUCCESS);
    EXPECT_EQ(::CVodeSStolerances(mem, problem.reltol, problem.abstol), CV_SUCCESS);
    ::CVodeSetMaxStep(mem, 100000.0);
    ::CVodeSetMinStep(mem, 1e-14);
    ::CVodeSetMaxConvFails(mem, 1000000);
    ::CVodeSetMaxNumSteps(mem, 1000000000);
    ::CVodeSetMaxErrTestFails(mem, 15);
    EXPECT_EQ(::CVodeSetUserData(mem, &userData), CV_SUCCESS);
    matrix = SUNDenseMatrix(n, n, context);
    solver = SUNLinSol_Dense(y, matrix, context);
    EXPECT_EQ(::CVodeSetLinearSolver(mem, solver, matrix), CV_SUCCESS);
    if (sensitivities) {
      EXPECT_EQ(::CVodeSensInit(mem, numSens, CV_SIMULTANEOUS, nullptr, yS), CV_SUCCESS);
      EXPECT_EQ(::CVodeSensSStolerances(mem, problem.reltol, abstolS.data()), CV_SUCCESS);
      EXPECT_EQ(::CVodeSetSensParams(mem, params.data(), nullptr, plist.data()), CV_SUCCESS);
    }
  }
}

// Vectors go before the context they were made in. On the direct side the solver and matrix
// outlive the memory that uses them; on the adapter side the context came from the handle and is
// not freed here.
Integration::~Integration() {
  if (yS != nullptr) N_VDestroyVectorArray(yS, numSens);
  N_VDestroy(y);
  if (adapter) {
    integrator::CVodeFree(&mem);
  } else {
    ::CVodeFree(&mem);
    SUNLinSolFree(solver);
    SUNMatDestroy(matrix);
    SUNContext_Free(&context);
  }
}

int Integration::step(double tout, int itask, double* tret) {
  return adapter ? integrator::CVode(mem, tout, y, tret, itask) : ::CVode(mem, tout, y, tret, itask);
}

int Integration::sens(double* tret) {
  return adapter ? integrator::CVodeGetSens(mem, tret, yS) : ::CVodeGetSens(mem, tret, yS);
}

void* Integration::library() const { return adapter ? integrator::libraryMemory(mem) : mem; }

long Integration::steps() const {
  long nst = 0;
  CVodeGetNumSteps(library(), &nst);
  return nst;
}

std::vector<double> values(N_Vector v) {
  const double* data = N_VGetArrayPointer(v);
  return std::vector<double>(data, data + N_VGetLength(v));
}

// Stricter than ==: 0.0 and -0.0 differ, while a NaN matches a NaN with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Redirects descriptor 2, so output of the whole process is caught, other threads included. The
// first flush keeps earlier text out of the file; the second pushes the body's text in before the
// descriptor is restored.
std::string captureStderr(const std::function<void()>& body) {
  std::fflush(stderr);
  char path[] = "/tmp/cellsim-stderr-XXXXXX";
  const int file = mkstemp(path);
  const int saved = dup(2);
  dup2(file, 2);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  return text.str();
}

}  // namespace integrator_test
