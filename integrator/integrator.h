// The integrator as the gateway uses it: CVODES set up for one integration,
// with a wall-clock limit on every call of the main entry.
//
// The functions keep the library's names and arguments (mapped onto the
// release at hand), so call sites read as the library's own; `cvode_mem` is
// this adapter's handle, which owns the library memory, its context, the
// dense matrix and the linear solver.
#ifndef CELLSIM_INTEGRATOR_INTEGRATOR_H
#define CELLSIM_INTEGRATOR_INTEGRATOR_H

#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>

namespace integrator {

// A new integration with its own context; null when it cannot be had.
void* CVodeCreate(int lmm);
// The context that vectors of this integration are made in (null for null).
SUNContext sunContext(void* cvode_mem);

// Also presets the wall-clock limit to the largest finite double (no limit).
int CVodeInit(void* cvode_mem, CVRhsFn f, realtype t0, N_Vector y0);
// Keeps the wall-clock limit.
int CVodeReInit(void* cvode_mem, realtype t0, N_Vector y0);
int CVodeSStolerances(void* cvode_mem, realtype reltol, realtype abstol);
int CVodeSetMaxStep(void* cvode_mem, realtype hmax);
int CVodeSetMinStep(void* cvode_mem, realtype hmin);
int CVodeSetMaxConvFails(void* cvode_mem, int maxncf);
int CVodeSetMaxNumSteps(void* cvode_mem, long int mxsteps);
int CVodeSetMaxErrTestFails(void* cvode_mem, int maxnef);
// Wall-clock seconds allowed for one call of CVode; stored unchecked.
int CVodeSetMaxTime(void* cvode_mem, realtype maxtime);
int CVodeSetUserData(void* cvode_mem, void* user_data);
// Dense matrix and dense direct solver, with the difference-quotient Jacobian.
int CVDense(void* cvode_mem, sunindextype n);

// CV_NORMAL or CV_ONE_STEP. Before every internal step the seconds since the
// call began stepping are compared with the limit; an exceeded limit ends the
// call with CV_TOO_MUCH_WORK at the current internal time.
int CVode(void* cvode_mem, realtype tout, N_Vector yout, realtype* tret, int itask);

int CVodeSensInit(void* cvode_mem, int Ns, int ism, CVSensRhsFn fS, N_Vector* yS0);
int CVodeSensSStolerances(void* cvode_mem, realtype reltolS, realtype* abstolS);
int CVodeSetSensParams(void* cvode_mem, realtype* p, realtype* pbar, int* plist);
// The sensitivities at the time of the state CVode returned last.
int CVodeGetSens(void* cvode_mem, realtype* tret, N_Vector* yS);

// Releases everything of the integration; a null handle does nothing.
void CVodeFree(void** cvode_mem);

// The library memory, for its read-only getters (statistics, step sizes).
void* libraryMemory(void* cvode_mem);

}  // namespace integrator

#endif
