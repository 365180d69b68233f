/*
 * Drives CVODES over a right-hand side from t = 0 and collects what happens to V, the state y[0],
 * on the way. Two root functions make the integrator stop where V crosses the threshold and where
 * dV/dt is zero; the loop records each stop and resumes towards the same output time. A separate
 * routine estimates upward crossings from evenly spaced samples alone, so that both readings can
 * be compared.
 */
#include "direct_integration.h"

#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "gateway/user_data.h"

namespace testkit {

namespace {

constexpr double kUpstrokeThreshold = -0.020;  // V

// Only negative flags throw; CV_ROOT_RETURN is positive and must pass through to the loop.
void check(int flag, const char* call) {
  if (flag < 0) throw std::runtime_error(std::string(call) + " failed with flag " + std::to_string(flag));
}

template <class T>
T* checkPointer(T* pointer, const char* call) {
  if (!pointer) throw std::runtime_error(std::string(call) + " returned null");
  return pointer;
}

// The integrator hands one user-data pointer to the right-hand side and to
// the root function; the model reads it as its UserData, the first member.
struct DriverData {
  // Must stay first: CVODES passes the address of the whole record to rhs, which reads a UserData
  // there.
  UserData userData;
  CVRhsFn rhs;
  N_Vector scratch;  // the derivatives the root function needs
};

// g[0]: V against the upstroke threshold; g[1]: dV/dt, zero at the extremes.
int roots(realtype t, N_Vector y, realtype* g, void* user_data) {
  DriverData* data = static_cast<DriverData*>(user_data);
  // A root function is not given the derivatives, so rhs runs again into its own vector. A nonzero
  // flag returned from here halts the integration.
  const int flag = data->rhs(t, y, data->scratch, &data->userData);
  g[0] = NV_Ith_S(y, 0) - kUpstrokeThreshold;
  g[1] = NV_Ith_S(data->scratch, 0);
  return flag;
}

// Owns what one integration creates.
struct Resources {
  SUNContext ctx = nullptr;
  N_Vector y = nullptr;
  N_Vector scratch = nullptr;
  SUNMatrix A = nullptr;
  SUNLinearSolver LS = nullptr;
  void* cvode_mem = nullptr;
  // Also runs when setup throws halfway, with the later members still null. The context goes last
  // because the other objects were created from it.
  ~Resources() {
    CVodeFree(&cvode_mem);
    SUNLinSolFree(LS);
    SUNMatDestroy(A);
    N_VDestroy(scratch);
    N_VDestroy(y);
    SUNContext_Free(&ctx);
  }
};

}  // namespace

Trajectory integrateDirectly(CVRhsFn rhs, const std::vector<double>& y0, const std::vector<double>& p,
                             const IntegrationSettings& settings) {
  const sunindextype n = static_cast<sunindextype>(y0.size());
  std::vector<double> params = p;
  Resources r;
  check(SUNContext_Create(nullptr, &r.ctx), "SUNContext_Create");
  r.y = checkPointer(N_VNew_Serial(n, r.ctx), "N_VNew_Serial");
  r.scratch = checkPointer(N_VNew_Serial(n, r.ctx), "N_VNew_Serial");
  std::copy(y0.begin(), y0.end(), N_VGetArrayPointer(r.y));

  DriverData data{{nullptr, params.data()}, rhs, r.scratch};
  r.cvode_mem = checkPointer(CVodeCreate(settings.method, r.ctx), "CVodeCreate");
  check(CVodeInit(r.cvode_mem, rhs, 0.0, r.y), "CVodeInit");
  check(CVodeSStolerances(r.cvode_mem, settings.reltol, settings.abstol), "CVodeSStolerances");
  check(CVodeSetUserData(r.cvode_mem, &data), "CVodeSetUserData");
  // The limit counts the steps of one CVode call, which without sampling may span the whole run;
  // the default is 500.
  check(CVodeSetMaxNumSteps(r.cvode_mem, 1000000), "CVodeSetMaxNumSteps");
  r.A = checkPointer(SUNDenseMatrix(n, n, r.ctx), "SUNDenseMatrix");
  r.LS = checkPointer(SUNLinSol_Dense(r.y, r.A, r.ctx), "SUNLinSol_Dense");
  check(CVodeSetLinearSolver(r.cvode_mem, r.LS, r.A), "CVodeSetLinearSolver");
  check(CVodeRootInit(r.cvode_mem, 2, roots), "CVodeRootInit");

  Trajectory out;
  // Any first turning point replaces the infinities; they remain if none is found.
  out.minimum = std::numeric_limits<double>::infinity();
  out.peak = -std::numeric_limits<double>::infinity();
  const bool sampling = settings.sampleInterval > 0;
  // Rounds because a quotient can fall just short: 0.3/0.1 gives 2.9999999999999996, which
  // truncation would make 2.
  const long numSamples = sampling ? std::lround(settings.tEnd / settings.sampleInterval) : 1;
  if (sampling) out.sampledV.push_back(y0[0]);
  realtype t = 0;
  for (long k = 1; k <= numSamples; ++k) {
    const double tOut = sampling ? k * settings.sampleInterval : settings.tEnd;
    // A root return leaves t short of tOut, so the call is repeated until the grid point itself is
    // reached.
    while (t < tOut) {
      const int flag = CVode(r.cvode_mem, tOut, r.y, &t, CV_NORMAL);
      check(flag, "CVode");
      if (flag != CV_ROOT_RETURN) continue;
      int found[2] = {0, 0};
      check(CVodeGetRootInfo(r.cvode_mem, found), "CVodeGetRootInfo");
      const double V = NV_Ith_S(r.y, 0);
      // The sign gives the direction: +1 is a rise through the threshold, -1 the fall after it,
      // which is not recorded.
      if (found[0] > 0) out.upstrokes.push_back(t);
      if (found[1] != 0) {
        out.minimum = std::min(out.minimum, V);
        out.peak = std::max(out.peak, V);
      }
    }
    if (sampling) out.sampledV.push_back(NV_Ith_S(r.y, 0));
  }
  out.yEnd.assign(N_VGetArrayPointer(r.y), N_VGetArrayPointer(r.y) + n);
  check(CVodeGetNumSteps(r.cvode_mem, &out.steps), "CVodeGetNumSteps");
  return out;
}

std::vector<double> sampledCrossings(const std::vector<double>& samples, double interval,
                                     double threshold) {
  std::vector<double> out;
  for (std::size_t k = 1; k < samples.size(); ++k) {
    // The strict and the inclusive comparison count a sample exactly on the threshold once and
    // keep the divisor positive. Samples -0.03 and -0.01 with threshold -0.02 and interval 0.01
    // give fraction 0.5, hence 0.005.
    if (samples[k - 1] < threshold && samples[k] >= threshold) {
      const double fraction = (threshold - samples[k - 1]) / (samples[k] - samples[k - 1]);
      out.push_back((static_cast<double>(k - 1) + fraction) * interval);
    }
  }
  return out;
}

}  // namespace testkit
