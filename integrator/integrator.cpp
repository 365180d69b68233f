// The library is driven one internal step at a time, so that the wall-clock
// limit can be checked before every step; a normal-mode request interpolates
// at tout exactly as the library's own normal mode does (same steps, same
// test for having reached tout, same interpolation), so callers cannot tell
// the two apart.
#include "integrator/integrator.h"

#include "integrator/wall_clock.h"

#include <cvodes/cvodes_ls.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The library's own error reporting and default handler: reports issued here
// go through whatever handler the library memory has, like its own.
extern "C" void cvProcessError(void* cv_mem, int error_code, const char* module, const char* fname,
                               const char* msgfmt, ...);
extern "C" void cvErrHandler(int error_code, const char* module, const char* function, char* msg,
                             void* data);

namespace {

// The library's texts for the conditions this adapter reports itself.
const char* const noMemoryText = "cvode_mem = NULL illegal.";
const char* const maxStepsText = "At t = %lg, mxstep steps taken before reaching tout.";
const char* const badToutText = "Trouble interpolating at tout = %lg. tout too far back in direction of integration";

// The library's default limit of internal steps per call.
constexpr long defaultMaxSteps = 500;

struct Integration {
  SUNContext context;
  void* mem;
  CVRhsFn rhs;         // the model's right-hand side and its user data, which
  void* userData;      // the library reaches through rightHandSide
  SUNMatrix matrix;
  SUNLinearSolver linearSolver;
  double maxtime;      // wall-clock seconds per CVode call
  long mxstep;         // internal steps per call; not positive: no limit
  realtype t0;
  realtype tretlast;   // time of the last state returned
  N_Vector current;    // the library's output vector: the state at its internal time
  N_Vector initialState;
  int numSens;
  int sensMethod;
  N_Vector* initialSens;
};

Integration* integration(void* cvode_mem) { return static_cast<Integration*>(cvode_mem); }

void silentHandler(int, const char*, const char*, char*, void*) {}

// Every evaluation the library asks for goes through here. A time that is not
// finite means the step size is not (a start from non-finite values, or a
// span too small to size a step in): the library would retry such a step up
// to its limit of convergence failures, a million in the gateway's set-up,
// so the evaluation fails instead and the step ends at once.
int rightHandSide(realtype t, N_Vector y, N_Vector ydot, void* integrationData) {
  const Integration* in = static_cast<const Integration*>(integrationData);
  if (!std::isfinite(t)) return -1;
  return in->rhs(t, y, ydot, in->userData);
}

void destroyInitialCopies(Integration* in) {
  if (in->current != nullptr) N_VDestroy(in->current);
  if (in->initialState != nullptr) N_VDestroy(in->initialState);
  in->current = nullptr;
  in->initialState = nullptr;
}

// Copies y0, so that a trial first step can be undone and so that the state
// at the internal time is always at hand.
int keepInitialState(Integration* in, realtype t0, N_Vector y0) {
  if (in->current == nullptr) in->current = N_VClone(y0);
  if (in->initialState == nullptr) in->initialState = N_VClone(y0);
  if (in->current == nullptr || in->initialState == nullptr) return CV_MEM_FAIL;
  N_VScale(1.0, y0, in->current);
  N_VScale(1.0, y0, in->initialState);
  in->t0 = t0;
  in->tretlast = t0;
  return CV_SUCCESS;
}

long stepsTaken(Integration* in) {
  long nst = 0;
  ::CVodeGetNumSteps(in->mem, &nst);
  return nst;
}

realtype internalTime(Integration* in) {
  realtype tn = 0.0;
  ::CVodeGetCurrentTime(in->mem, &tn);
  return tn;
}

realtype lastStepSize(Integration* in) {
  realtype hu = 0.0;
  ::CVodeGetLastStep(in->mem, &hu);
  return hu;
}

bool limitExceeded(const Integration* in, std::time_t start) {
  return std::difftime(integrator::readClock(), start) > in->maxtime;
}

// Returns the state at the internal time tn, as the library does on its exits.
int returnCurrent(Integration* in, int flag, realtype tn, N_Vector yout, realtype* tret) {
  if (yout != in->current) N_VScale(1.0, in->current, yout);
  in->tretlast = *tret = tn;
  return flag;
}

int tooMuchWork(Integration* in, realtype tn, N_Vector yout, realtype* tret) {
  cvProcessError(in->mem, CV_TOO_MUCH_WORK, "CVODES", "CVode", maxStepsText, tn);
  return returnCurrent(in, CV_TOO_MUCH_WORK, tn, yout, tret);
}

int limitExit(Integration* in, realtype tn, realtype h, N_Vector yout, realtype* tret) {
  std::fprintf(stderr, "Simulation time exceeded: t=%e, dt=%e\n", tn, h);
  return tooMuchWork(in, tn, yout, tret);
}

// The limit tripped before the first step of the integration. The step size
// that step would try is known only once the library has done its start-up
// work, which it does in the same call as the step: take the step quietly,
// read the initial step size, and undo the step.
int limitExitBeforeFirstStep(Integration* in, realtype tout, N_Vector yout, realtype* tret) {
  realtype tn = in->t0;
  ::CVodeSetErrHandlerFn(in->mem, silentHandler, nullptr);
  int flag = ::CVode(in->mem, tout, in->current, &tn, CV_ONE_STEP);
  realtype h0 = 0.0;
  ::CVodeGetActualInitStep(in->mem, &h0);
  ::CVodeSetErrHandlerFn(in->mem, cvErrHandler, in->mem);
  if (h0 == 0.0) {
    // The start-up work itself failed; that failure comes before any check.
    flag = ::CVode(in->mem, tout, in->current, &tn, CV_ONE_STEP);
    return returnCurrent(in, flag, tn, yout, tret);
  }
  ::CVodeReInit(in->mem, in->t0, in->initialState);
  if (in->initialSens != nullptr) ::CVodeSensReInit(in->mem, in->sensMethod, in->initialSens);
  N_VScale(1.0, in->initialState, in->current);
  return limitExit(in, in->t0, h0, yout, tret);
}

int interpolate(Integration* in, realtype tout, N_Vector yout, realtype* tret) {
  in->tretlast = *tret = tout;
  return ::CVodeGetDky(in->mem, tout, 0, yout);
}

bool reached(realtype tn, realtype tout, realtype h) { return (tn - tout) * h >= 0.0; }

}  // namespace

namespace integrator {

void* CVodeCreate(int lmm) {
  SUNContext context = nullptr;
  if (SUNContext_Create(nullptr, &context) != 0) return nullptr;
  void* mem = ::CVodeCreate(lmm, context);
  auto* in = static_cast<Integration*>(std::calloc(1, sizeof(Integration)));
  if (mem == nullptr || in == nullptr) {
    ::CVodeFree(&mem);
    std::free(in);
    SUNContext_Free(&context);
    return nullptr;
  }
  in->context = context;
  in->mem = mem;
  in->maxtime = DBL_MAX;
  in->mxstep = defaultMaxSteps;
  return in;
}

SUNContext sunContext(void* cvode_mem) {
  return cvode_mem != nullptr ? integration(cvode_mem)->context : nullptr;
}

void* libraryMemory(void* cvode_mem) {
  return cvode_mem != nullptr ? integration(cvode_mem)->mem : nullptr;
}

int CVodeInit(void* cvode_mem, CVRhsFn f, realtype t0, N_Vector y0) {
  if (cvode_mem == nullptr) return ::CVodeInit(nullptr, f, t0, y0);
  Integration* in = integration(cvode_mem);
  in->maxtime = DBL_MAX;
  in->rhs = f;
  int flag = ::CVodeInit(in->mem, f != nullptr ? rightHandSide : nullptr, t0, y0);
  if (flag != CV_SUCCESS) return flag;
  flag = ::CVodeSetUserData(in->mem, in);
  if (flag != CV_SUCCESS) return flag;
  return keepInitialState(in, t0, y0);
}

int CVodeReInit(void* cvode_mem, realtype t0, N_Vector y0) {
  if (cvode_mem == nullptr) return ::CVodeReInit(nullptr, t0, y0);
  Integration* in = integration(cvode_mem);
  int flag = ::CVodeReInit(in->mem, t0, y0);
  if (flag != CV_SUCCESS) return flag;
  return keepInitialState(in, t0, y0);
}

int CVodeSStolerances(void* cvode_mem, realtype reltol, realtype abstol) {
  return ::CVodeSStolerances(libraryMemory(cvode_mem), reltol, abstol);
}

int CVodeSetMaxStep(void* cvode_mem, realtype hmax) {
  return ::CVodeSetMaxStep(libraryMemory(cvode_mem), hmax);
}

int CVodeSetMinStep(void* cvode_mem, realtype hmin) {
  return ::CVodeSetMinStep(libraryMemory(cvode_mem), hmin);
}

int CVodeSetMaxConvFails(void* cvode_mem, int maxncf) {
  return ::CVodeSetMaxConvFails(libraryMemory(cvode_mem), maxncf);
}

int CVodeSetMaxNumSteps(void* cvode_mem, long int mxsteps) {
  int flag = ::CVodeSetMaxNumSteps(libraryMemory(cvode_mem), mxsteps);
  // The library sees one step per call, so the count per call is kept here.
  if (flag == CV_SUCCESS) integration(cvode_mem)->mxstep = mxsteps == 0 ? defaultMaxSteps : mxsteps;
  return flag;
}

int CVodeSetMaxErrTestFails(void* cvode_mem, int maxnef) {
  return ::CVodeSetMaxErrTestFails(libraryMemory(cvode_mem), maxnef);
}

int CVodeSetMaxTime(void* cvode_mem, realtype maxtime) {
  if (cvode_mem == nullptr) {
    cvProcessError(nullptr, CV_MEM_NULL, "CVODES", "CVodeSetMaxTime", noMemoryText);
    return CV_MEM_NULL;
  }
  integration(cvode_mem)->maxtime = maxtime;
  return CV_SUCCESS;
}

int CVodeSetUserData(void* cvode_mem, void* user_data) {
  if (cvode_mem == nullptr) return ::CVodeSetUserData(nullptr, user_data);
  integration(cvode_mem)->userData = user_data;
  return CV_SUCCESS;
}

int CVDense(void* cvode_mem, sunindextype n) {
  if (cvode_mem == nullptr) return ::CVodeSetLinearSolver(nullptr, nullptr, nullptr);
  Integration* in = integration(cvode_mem);
  if (in->current == nullptr) return CVLS_ILL_INPUT;  // the vector template comes from CVodeInit
  if (in->linearSolver != nullptr) SUNLinSolFree(in->linearSolver);
  if (in->matrix != nullptr) SUNMatDestroy(in->matrix);
  in->matrix = SUNDenseMatrix(n, n, in->context);
  in->linearSolver = in->matrix != nullptr ? SUNLinSol_Dense(in->current, in->matrix, in->context) : nullptr;
  if (in->linearSolver == nullptr) return CVLS_MEM_FAIL;
  // No Jacobian function: the solver forms it by difference quotients.
  return ::CVodeSetLinearSolver(in->mem, in->linearSolver, in->matrix);
}

int CVode(void* cvode_mem, realtype tout, N_Vector yout, realtype* tret, int itask) {
  if (cvode_mem == nullptr) return ::CVode(nullptr, tout, yout, tret, itask);
  Integration* in = integration(cvode_mem);
  if (yout == nullptr || tret == nullptr || (itask != CV_NORMAL && itask != CV_ONE_STEP) ||
      in->current == nullptr)
    return ::CVode(in->mem, tout, yout, tret, itask);  // the library's own argument reports

  // Returns that take no step read no clock.
  if (stepsTaken(in) > 0) {
    realtype tn = internalTime(in);
    realtype h = lastStepSize(in);
    if (itask == CV_NORMAL && reached(tn, tout, h)) {
      if (interpolate(in, tout, yout, tret) == CV_SUCCESS) return CV_SUCCESS;
      cvProcessError(in->mem, CV_ILL_INPUT, "CVODES", "CVode", badToutText, tout);
      return CV_ILL_INPUT;
    }
    realtype troundoff = 100.0 * DBL_EPSILON * (std::fabs(tn) + std::fabs(h));
    if (itask == CV_ONE_STEP && std::fabs(tn - in->tretlast) > troundoff)
      return returnCurrent(in, CV_SUCCESS, tn, yout, tret);  // a step not yet returned
  }

  const std::time_t start = readClock();
  for (long nstloc = 0;; ++nstloc) {
    const bool firstStep = stepsTaken(in) == 0;
    if (limitExceeded(in, start)) {
      if (firstStep) return limitExitBeforeFirstStep(in, tout, yout, tret);
      return limitExit(in, internalTime(in), lastStepSize(in), yout, tret);
    }
    if (in->mxstep > 0 && nstloc >= in->mxstep) return tooMuchWork(in, internalTime(in), yout, tret);

    realtype tn = 0.0;
    int flag = ::CVode(in->mem, tout, in->current, &tn, CV_ONE_STEP);
    if (flag < 0 || itask == CV_ONE_STEP) return returnCurrent(in, flag, tn, yout, tret);
    if (reached(tn, tout, lastStepSize(in))) {
      (void)interpolate(in, tout, yout, tret);  // tout lies within the step just taken
      return CV_SUCCESS;
    }
  }
}

int CVodeSensInit(void* cvode_mem, int Ns, int ism, CVSensRhsFn fS, N_Vector* yS0) {
  if (cvode_mem == nullptr) return ::CVodeSensInit(nullptr, Ns, ism, fS, yS0);
  Integration* in = integration(cvode_mem);
  int flag = ::CVodeSensInit(in->mem, Ns, ism, fS, yS0);
  if (flag != CV_SUCCESS) return flag;
  if (in->initialSens != nullptr) N_VDestroyVectorArray(in->initialSens, in->numSens);
  in->initialSens = N_VCloneVectorArray(Ns, yS0[0]);
  if (in->initialSens == nullptr) return CV_MEM_FAIL;
  for (int s = 0; s < Ns; ++s) N_VScale(1.0, yS0[s], in->initialSens[s]);
  in->numSens = Ns;
  in->sensMethod = ism;
  return CV_SUCCESS;
}

int CVodeSensSStolerances(void* cvode_mem, realtype reltolS, realtype* abstolS) {
  return ::CVodeSensSStolerances(libraryMemory(cvode_mem), reltolS, abstolS);
}

int CVodeSetSensParams(void* cvode_mem, realtype* p, realtype* pbar, int* plist) {
  return ::CVodeSetSensParams(libraryMemory(cvode_mem), p, pbar, plist);
}

int CVodeGetSens(void* cvode_mem, realtype* tret, N_Vector* yS) {
  if (cvode_mem == nullptr) return ::CVodeGetSens(nullptr, tret, yS);
  Integration* in = integration(cvode_mem);
  *tret = in->tretlast;
  return ::CVodeGetSensDky(in->mem, in->tretlast, 0, yS);
}

void CVodeFree(void** cvode_mem) {
  if (cvode_mem == nullptr || *cvode_mem == nullptr) return;
  Integration* in = integration(*cvode_mem);
  ::CVodeFree(&in->mem);
  if (in->linearSolver != nullptr) SUNLinSolFree(in->linearSolver);
  if (in->matrix != nullptr) SUNMatDestroy(in->matrix);
  destroyInitialCopies(in);
  if (in->initialSens != nullptr) N_VDestroyVectorArray(in->initialSens, in->numSens);
  SUNContext_Free(&in->context);
  std::free(in);
  *cvode_mem = nullptr;
}

}  // namespace integrator
