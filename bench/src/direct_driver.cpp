/*
 * Integrates a model over given output times with CVODES, called directly or through the project's
 * adapter, and times the whole cycle from creation to release. runDirect() picks Library or
 * Adapter as the Side of the template run(), which calls create, init, configure, optionally
 * sensInit, then step for each later time, and finally stats and release. The solution vector
 * wraps a plain array, so run() copies each result from there into the output.
 */
#include "direct_driver.h"

#include "common.h"
#include "gateway/gateway.h"
#include "gateway/user_data.h"
#include "integrator/integrator.h"
#include "gateway/sensitivity_scales.h"

#include <cvodes/cvodes_ls.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// Only negative flags are errors; CVODES uses positive ones for successful returns that carry
// extra information.
void check(int flag, const char* what) {
  if (flag < 0) throw std::runtime_error(std::string(what) + " failed with flag " + std::to_string(flag));
}

// The model reads its UserData through the user-data pointer: the record
// comes first, so the counting wrapper can pass the same pointer on.
struct CountingData {
  UserData userData;
  CVRhsFn rhs;
  long calls;
};

// Counts calls from the integrator, the Jacobian differences and the sensitivity differences
// alike. The model's return value goes back unchanged, so the library reacts to its failures as it
// would without the wrapper.
int countingRhs(realtype t, N_Vector y, N_Vector ydot, void* user_data) {
  auto* data = static_cast<CountingData*>(user_data);
  ++data->calls;
  return data->rhs(t, y, ydot, user_data);
}

// The library's own entry points under one set of names, so both drivers
// share one body.
struct Library {
  SUNContext context = nullptr;
  void* mem = nullptr;
  SUNMatrix matrix = nullptr;
  SUNLinearSolver solver = nullptr;

  // The context comes first because the solver memory, vector, matrix and linear solver are all
  // created in it. The vector uses the caller's storage without copying, so storage must outlive
  // it.
  void create(int numStates, N_Vector* y, double* storage) {
    check(SUNContext_Create(nullptr, &context), "SUNContext_Create");
    mem = ::CVodeCreate(CV_BDF, context);
    if (mem == nullptr) throw std::runtime_error("CVodeCreate failed");
    *y = N_VMake_Serial(numStates, storage, context);
  }
  void* stats() const { return mem; }
  int init(CVRhsFn f, double t0, N_Vector y) { return ::CVodeInit(mem, f, t0, y); }
  // Runs after init(), since CVODES refuses tolerances before CVodeInit.
  void configure(double reltol, double abstol, void* userData, int numStates, N_Vector y) {
    check(::CVodeSStolerances(mem, reltol, abstol), "CVodeSStolerances");
    ::CVodeSetMaxStep(mem, gateway::maxStep);
    ::CVodeSetMinStep(mem, gateway::minStep);
    ::CVodeSetMaxConvFails(mem, gateway::maxConvFails);
    ::CVodeSetMaxNumSteps(mem, gateway::maxNumSteps);
    ::CVodeSetMaxErrTestFails(mem, gateway::maxErrTestFails);
    check(::CVodeSetUserData(mem, userData), "CVodeSetUserData");
    // No Jacobian function is set, so CVODES builds the dense matrix from difference quotients of
    // the right-hand side. The matrix and solver remain this struct's to free.
    matrix = SUNDenseMatrix(numStates, numStates, context);
    solver = SUNLinSol_Dense(y, matrix, context);
    check(::CVodeSetLinearSolver(mem, solver, matrix), "CVodeSetLinearSolver");
  }
  // In CV_NORMAL mode the integrator may step past tout and interpolate back, so y holds the
  // solution at the requested time.
  int step(double tout, N_Vector y, double* tret) { return ::CVode(mem, tout, y, tret, CV_NORMAL); }
  // The null function makes CVODES form the sensitivity right-hand sides by difference quotients.
  // It perturbs p in place, so p must be the very array that the model reads.
  void sensInit(int ns, N_Vector* yS, double reltol, double* abstolS, double* p, double* pbar, int* plist) {
    check(::CVodeSensInit(mem, ns, CV_SIMULTANEOUS, nullptr, yS), "CVodeSensInit");
    check(::CVodeSensSStolerances(mem, reltol, abstolS), "CVodeSensSStolerances");
    check(::CVodeSetSensParams(mem, p, pbar, plist), "CVodeSetSensParams");
  }
  int getSens(double* t, N_Vector* yS) { return ::CVodeGetSens(mem, t, yS); }
  // Destroying the vector leaves its storage alone. The context goes last, after everything
  // created in it.
  void release(N_Vector* y) {
    N_VDestroy_Serial(*y);
    ::CVodeFree(&mem);
    SUNLinSolFree(solver);
    SUNMatDestroy(matrix);
    SUNContext_Free(&context);
  }
};

// The adapter, set up exactly as the gateway sets it up (without a
// wall-clock limit that could trip).
struct Adapter {
  void* mem = nullptr;

  // The context is taken from the adapter's memory here, so the vector can be made only after
  // CVodeCreate.
  void create(int numStates, N_Vector* y, double* storage) {
    mem = integrator::CVodeCreate(CV_BDF);
    if (mem == nullptr) throw std::runtime_error("CVodeCreate failed");
    *y = N_VMake_Serial(numStates, storage, integrator::sunContext(mem));
  }
  // Gives the library's own memory, so that run() reads the counters with the same calls for both
  // sides.
  void* stats() const { return integrator::libraryMemory(mem); }
  int init(CVRhsFn f, double t0, N_Vector y) { return integrator::CVodeInit(mem, f, t0, y); }
  void configure(double reltol, double abstol, void* userData, int numStates, N_Vector) {
    check(integrator::CVodeSStolerances(mem, reltol, abstol), "CVodeSStolerances");
    integrator::CVodeSetMaxStep(mem, gateway::maxStep);
    integrator::CVodeSetMinStep(mem, gateway::minStep);
    integrator::CVodeSetMaxConvFails(mem, gateway::maxConvFails);
    integrator::CVodeSetMaxNumSteps(mem, gateway::maxNumSteps);
    integrator::CVodeSetMaxErrTestFails(mem, gateway::maxErrTestFails);
    integrator::CVodeSetMaxTime(mem, 1e9);
    check(integrator::CVodeSetUserData(mem, userData), "CVodeSetUserData");
    check(integrator::CVDense(mem, numStates), "CVDense");
  }
  int step(double tout, N_Vector y, double* tret) { return integrator::CVode(mem, tout, y, tret, CV_NORMAL); }
  void sensInit(int ns, N_Vector* yS, double reltol, double* abstolS, double* p, double* pbar, int* plist) {
    check(integrator::CVodeSensInit(mem, ns, CV_SIMULTANEOUS, nullptr, yS), "CVodeSensInit");
    check(integrator::CVodeSensSStolerances(mem, reltol, abstolS), "CVodeSensSStolerances");
    check(integrator::CVodeSetSensParams(mem, p, pbar, plist), "CVodeSetSensParams");
  }
  int getSens(double* t, N_Vector* yS) { return integrator::CVodeGetSens(mem, t, yS); }
  void release(N_Vector* y) {
    N_VDestroy_Serial(*y);
    integrator::CVodeFree(&mem);
  }
};

template <class Side>
DirectRun run(CVRhsFn rhs, int numStates, const std::vector<double>& times, const std::vector<double>& y0,
              std::vector<double>& p, const DirectSettings& settings) {
  const int numParams = static_cast<int>(p.size());
  const int numSens = numParams + numStates;
  const size_t sensRows = static_cast<size_t>(numStates) * numSens;
  // The output arrays are filled before the clock starts, so their allocation is not part of the
  // measured time.
  DirectRun out;
  // Zero-filled like the host's output arrays.
  out.states.assign(static_cast<size_t>(numStates) * times.size(), 0.0);
  if (settings.sensitivities) out.sensitivities.assign(sensRows * times.size(), 0.0);
  // With sensitivities the model reads the parameters from the buffer that
  // the integrator perturbs: the parameters followed by the initial state.
  std::vector<double> extended(p);
  extended.insert(extended.end(), y0.begin(), y0.end());
  double u = 0.0;
  // The model gets the address of this record whether or not calls are counted; its first part
  // points at the buffer the parameters are read from.
  CountingData data{{&u, settings.sensitivities ? extended.data() : p.data()}, rhs, 0};
  const CVRhsFn registered = settings.countRhs ? countingRhs : rhs;

  out.seconds = timeIt([&] {
    std::vector<double> storage(y0);
    Side side;
    N_Vector y = nullptr;
    side.create(numStates, &y, storage.data());
    check(side.init(registered, times[0], y), "CVodeInit");
    side.configure(settings.reltol, settings.abstol, &data, numStates, y);

    std::vector<double> block;
    N_Vector* yS = nullptr;
    std::vector<double> abstolS(static_cast<size_t>(numSens), settings.abstol);
    std::vector<int> plist(static_cast<size_t>(numSens));
    std::vector<double> pbar(static_cast<size_t>(numSens));
    if (settings.sensitivities) {
      block.assign(sensRows, 0.0);
      // The first numParams columns stay zero, as the initial state does not depend on the
      // parameters; the rest form an identity matrix. With 3 states and 2 parameters the ones land
      // at 6, 10 and 14, the diagonal of columns 2 to 4.
      for (int j = 0; j < numStates; ++j)
        block[static_cast<size_t>(numParams) * numStates + static_cast<size_t>(j) * (numStates + 1)] = 1.0;
      // The clones come without data and are pointed at successive columns of block, so one memcpy
      // later takes all sensitivities at once.
      yS = N_VCloneEmptyVectorArray(numSens, y);
      for (int s = 0; s < numSens; ++s) {
        N_VSetArrayPointer_Serial(block.data() + static_cast<size_t>(s) * numStates, yS[s]);
        plist[static_cast<size_t>(s)] = s;
      }
      gateway::sensitivityScales(extended.data(), numSens, pbar.data());
      side.sensInit(numSens, yS, settings.reltol, abstolS.data(), extended.data(), pbar.data(), plist.data());
      std::memcpy(out.sensitivities.data(), block.data(), sensRows * sizeof(double));
    }
    // No step has been taken yet, so storage still holds y0, the first output column.
    std::memcpy(out.states.data(), storage.data(), numStates * sizeof(double));
    for (size_t k = 1; k < times.size(); ++k) {
      realtype tret = 0;
      check(side.step(times[k], y, &tret), "CVode");
      std::memcpy(out.states.data() + k * numStates, storage.data(), numStates * sizeof(double));
      if (settings.sensitivities) {
        // CVode() fills just the state; the sensitivities have to be fetched for the time it has
        // reached.
        check(side.getSens(&tret, yS), "CVodeGetSens");
        std::memcpy(out.sensitivities.data() + k * sensRows, block.data(), sensRows * sizeof(double));
      }
    }
    // The counters live in the solver memory and must be read before release() frees it.
    void* mem = side.stats();
    CVodeGetNumSteps(mem, &out.steps);
    CVodeGetNumRhsEvals(mem, &out.rhsIntegrator);
    CVodeGetNumLinRhsEvals(mem, &out.rhsJacobian);
    CVodeGetNumJacEvals(mem, &out.jacobians);
    CVodeGetNumErrTestFails(mem, &out.errTestFails);
    CVodeGetNumNonlinSolvConvFails(mem, &out.convFails);
    if (settings.sensitivities) CVodeGetNumRhsEvalsSens(mem, &out.rhsForSensitivities);
    // Frees the vectors but not their data, which block owns.
    if (yS != nullptr) N_VDestroyVectorArray(yS, numSens);
    side.release(&y);
  });
  // Stays 0 unless countRhs put the wrapper in place.
  out.rhsCalls = data.calls;
  return out;
}

}  // namespace

DirectRun runDirect(CVRhsFn rhs, int numStates, const std::vector<double>& times,
                    const std::vector<double>& y0, std::vector<double> p, const DirectSettings& settings) {
  // The first time is only the starting point, so a second is needed to have anything to integrate
  // to.
  if (times.size() < 2) throw std::invalid_argument("runDirect needs at least two times");
  // p is this function's own copy, which run() takes by reference, so the model can point into it
  // and the caller's values are untouched.
  if (settings.driver == Driver::library) return run<Library>(rhs, numStates, times, y0, p, settings);
  return run<Adapter>(rhs, numStates, times, y0, p, settings);
}

}  // namespace bench
