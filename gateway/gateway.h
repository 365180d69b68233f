// The module entry: argument checks, integrator set-up, the three kinds of
// run and the output slots, for one model with dimensions fixed at compile
// time. A module binds it to its model:
//
//   struct Model : gateway::ModelDefaults {
//     static constexpr int numStates = ..., numParams = ..., numInputs = ...;
//     static int rhs(realtype t, N_Vector y, N_Vector ydot, void* userData);
//   };
//   extern "C" void mexFunction(...) { gateway::mexGateway<Model>(...); }
#ifndef CELLSIM_GATEWAY_GATEWAY_H
#define CELLSIM_GATEWAY_GATEWAY_H

#include "gateway/argument_checks.h"
#include "gateway/call_resources.h"
#include "gateway/errors.h"
#include "gateway/messages.h"
#include "gateway/output_arrays.h"
#include "gateway/sensitivity_scales.h"
#include "gateway/user_data.h"
#include "gateway/wall_clock.h"
#include "integrator/integrator.h"

#include <mex.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace gateway {

struct ModelDefaults {
  // Free-step outputs are counted in blocks of this many columns.
  static constexpr int32_t blockSize = 50000000;
  // Their storage starts at this many columns (at most one block) and
  // doubles, up to the end of the block, as the run fills it: a short run
  // takes little address space, which batch systems limit.
  static constexpr int32_t firstReserve = 1024;
  // Column counts are 32-bit.
  static constexpr int32_t maxColumns = INT32_MAX;
};

// The integrator's limits, constants of the gateway.
inline constexpr double maxStep = 100000.0;
inline constexpr double minStep = 1e-14;
inline constexpr int maxConvFails = 1000000;
inline constexpr long maxNumSteps = 1000000000;
inline constexpr int maxErrTestFails = 15;

template <class Model>
class Call {
 public:
  static constexpr int numStates = Model::numStates;
  static constexpr int numParams = Model::numParams;
  static constexpr int numInputs = Model::numInputs;
  static constexpr int numSens = numParams + numStates;
  static constexpr size_t sensitivityRows = static_cast<size_t>(numStates) * numSens;

  Call(const CallArguments& args) : args_(args) {}

  // Sets up, runs, releases the working set; the outputs stay in `res_`.
  void run() {
    res_.switchValue = args_.switchValue;
    res_.numSens = numSens;
    setUp();
    if (sensitivitiesOn()) setUpSensitivities();
    start_ = readClock();
    const int32_t n = args_.t.length;
    if (n == 1)
      singleTime();
    else if (n == 2)
      freeStep();
    else
      fixedTimes();
    releaseWorkingSet(&res_);
  }

  void placeOutputs(int nlhs, mxArray* plhs[]) {
    if (nlhs == 0) {
      plhs[0] = res_.timeOutput;
      mxDestroyArray(res_.stateOutput);
    } else if (nlhs == 1) {
      plhs[0] = res_.stateOutput;
      mxDestroyArray(res_.timeOutput);
    } else {
      plhs[0] = res_.timeOutput;
      plhs[1] = res_.stateOutput;
      if (nlhs >= 3 && sensitivitiesOn()) plhs[2] = res_.sensitivityOutput;
    }
    res_.timeOutput = res_.stateOutput = res_.sensitivityOutput = nullptr;
  }

  // What is left when a host exception passes through.
  void releaseAll() { releaseCall(&res_); }

 private:
  bool sensitivitiesOn() const { return args_.switchValue == 1; }
  double reltol() const { return args_.tolerances.data[0]; }
  double abstol() const { return args_.tolerances.data[1]; }
  double maxtime() const { return args_.tolerances.data[2]; }

  [[noreturn]] void fail(const char* text) { memErr(text, &res_); }

  template <class T>
  T* allocate(size_t count) {
    auto* buffer = static_cast<T*>(std::malloc(count * sizeof(T)));
    if (buffer == nullptr) fail(text::noMemory);
    return buffer;
  }

  void setUp() {
    userData_.u = args_.u;
    // The state vector has storage of its own, also in sensitivity runs, so
    // that perturbing an initial-value entry of extendedParams never moves
    // the state while a difference quotient is formed.
    std::memcpy(yStorage_, args_.y0, sizeof yStorage_);
    if (sensitivitiesOn()) {
      res_.extendedParams = allocate<double>(numSens);
      std::memcpy(res_.extendedParams, args_.p, numParams * sizeof(double));
      std::memcpy(res_.extendedParams + numParams, args_.y0, numStates * sizeof(double));
      userData_.p = res_.extendedParams;
    } else {
      userData_.p = args_.p;
    }
    const double t0 = args_.t.length == 1 ? 0.0 : args_.t.data[0];

    res_.cvode_mem = integrator::CVodeCreate(CV_BDF);
    res_.y = N_VMake_Serial(numStates, yStorage_, integrator::sunContext(res_.cvode_mem));
    if (integrator::CVodeInit(res_.cvode_mem, Model::rhs, t0, res_.y) != CV_SUCCESS) fail(text::initFailed);
    if (integrator::CVodeSStolerances(res_.cvode_mem, reltol(), abstol()) != CV_SUCCESS)
      fail(text::tolerancesFailed);
    integrator::CVodeSetMaxStep(res_.cvode_mem, maxStep);
    integrator::CVodeSetMinStep(res_.cvode_mem, minStep);
    integrator::CVodeSetMaxConvFails(res_.cvode_mem, maxConvFails);
    integrator::CVodeSetMaxNumSteps(res_.cvode_mem, maxNumSteps);
    integrator::CVodeSetMaxErrTestFails(res_.cvode_mem, maxErrTestFails);
    integrator::CVodeSetMaxTime(res_.cvode_mem, maxtime());
    if (integrator::CVodeSetUserData(res_.cvode_mem, &userData_) != CV_SUCCESS) fail(text::userDataFailed);
    if (integrator::CVDense(res_.cvode_mem, numStates) != CV_SUCCESS) fail(text::linearSolverFailed);
  }

  void setUpSensitivities() {
    res_.yS = N_VCloneEmptyVectorArray(numSens, res_.y);
    if (res_.yS == nullptr) fail(text::noMemory);
    res_.yS0Block = allocate<double>(sensitivityRows);
    if (args_.yS0 != nullptr) {
      std::memcpy(res_.yS0Block, args_.yS0, sensitivityRows * sizeof(double));
    } else {
      // Parameters start at zero, initial values as the identity.
      std::memset(res_.yS0Block, 0, sensitivityRows * sizeof(double));
      for (int j = 0; j < numStates; ++j)
        res_.yS0Block[static_cast<size_t>(numParams) * numStates + static_cast<size_t>(j) * (numStates + 1)] = 1.0;
    }
    res_.abstolS = allocate<double>(numSens);
    for (int s = 0; s < numSens; ++s) {
      N_VSetArrayPointer_Serial(res_.yS0Block + static_cast<size_t>(s) * numStates, res_.yS[s]);
      res_.abstolS[s] = abstol();
    }
    res_.plist = allocate<int>(numSens);
    for (int s = 0; s < numSens; ++s) res_.plist[s] = s;
    res_.pbar = allocate<double>(numSens);
    sensitivityScales(res_.extendedParams, numSens, res_.pbar);

    integrator::CVodeSensInit(res_.cvode_mem, numSens, CV_SIMULTANEOUS, nullptr, res_.yS);
    integrator::CVodeSensSStolerances(res_.cvode_mem, reltol(), res_.abstolS);
    const int flag = integrator::CVodeSetSensParams(res_.cvode_mem, res_.extendedParams, res_.pbar, res_.plist);
    std::free(res_.plist);
    res_.plist = nullptr;
    std::free(res_.pbar);
    res_.pbar = nullptr;
    if (flag != CV_SUCCESS) fail(text::sensParamsFailed);

    res_.sensitivityOutput = createOutput(sensitivityRows, static_cast<size_t>(args_.t.length), &res_);
  }

  bool clockExceeded() const { return std::difftime(readClock(), start_) > maxtime(); }

  void storeState(double* states, int32_t k) {
    std::memcpy(states + static_cast<size_t>(k) * numStates, yStorage_, sizeof yStorage_);
  }

  void singleTime() {
    res_.timeOutput = createOutput(1, 1, &res_);
    res_.stateOutput = createOutput(numStates, 1, &res_);
    realtype tret = 0.0;
    const int flag = integrator::CVode(res_.cvode_mem, args_.t.data[0], res_.y, &tret, CV_NORMAL);
    if (flag < 0) handleError(&res_, flag);
    storeState(mxGetPr(res_.stateOutput), 0);
    mxGetPr(res_.timeOutput)[0] = tret;
  }

  void freeStep() {
    constexpr int32_t blockSize = Model::blockSize;
    static_assert(Model::firstReserve >= 1, "the storage doubles from its first reserve");
    const double tEnd = args_.t.data[1];
    // `capacity` is what the blocks counted so far hold; `reserved` is the
    // storage behind the outputs, which catches up with it geometrically.
    int32_t capacity = blockSize;
    int32_t blocks = 1;
    int32_t reserved = std::min(Model::firstReserve, capacity);
    res_.timeOutput = reserveOutput(1, static_cast<size_t>(reserved), &res_);
    res_.stateOutput = reserveOutput(numStates, static_cast<size_t>(reserved), &res_);
    double* times = mxGetPr(res_.timeOutput);
    double* states = mxGetPr(res_.stateOutput);

    times[0] = args_.t.data[0];
    storeState(states, 0);
    realtype tret = args_.t.data[0];
    int32_t k = 0;
    bool timedOut = false;
    while (tEnd > tret) {
      ++k;
      const int flag = integrator::CVode(res_.cvode_mem, tEnd, res_.y, &tret, CV_ONE_STEP);
      if (flag < 0) handleError(&res_, flag);
      if (k >= reserved) {
        if (k >= capacity) {
          // Column counts are 32-bit: the last block may be used only in part.
          if (capacity >= Model::maxColumns) fail(text::tooManyColumns);
          ++blocks;
          capacity = static_cast<int32_t>(std::min<int64_t>(int64_t{blocks} * blockSize, Model::maxColumns));
        }
        // Doubling within the first block; from then on whole blocks, since
        // twice the storage reaches past the next block's end.
        reserved = static_cast<int32_t>(std::min<int64_t>(int64_t{reserved} * 2, capacity));
        times = reAllocate2DOutputMemory(times, res_.timeOutput, 1, static_cast<size_t>(reserved), &res_);
        states = reAllocate2DOutputMemory(states, res_.stateOutput, numStates, static_cast<size_t>(reserved), &res_);
      }
      storeState(states, k);
      times[k] = tret;
      if (clockExceeded()) {
        mexPrintf(text::freeStepTimeout, tret);
        timedOut = true;
        break;
      }
    }
    if (!timedOut) {
      // The last step reached or passed tEnd: replace it by the point at tEnd.
      integrator::CVode(res_.cvode_mem, tEnd, res_.y, &tret, CV_NORMAL);
      storeState(states, k);
      times[k] = tret;
    }
    if (blocks > 1) mexPrintf(text::reallocations, blocks);
    const size_t columns = static_cast<size_t>(k) + 1;
    reAllocate2DOutputMemory(times, res_.timeOutput, 1, columns, &res_);
    reAllocate2DOutputMemory(states, res_.stateOutput, numStates, columns, &res_);
  }

  void fixedTimes() {
    const int32_t n = args_.t.length;
    res_.timeOutput = createOutput(1, static_cast<size_t>(n), &res_);
    res_.stateOutput = createOutput(numStates, static_cast<size_t>(n), &res_);
    double* times = mxGetPr(res_.timeOutput);
    double* states = mxGetPr(res_.stateOutput);
    double* sensitivities = sensitivitiesOn() ? mxGetPr(res_.sensitivityOutput) : nullptr;

    times[0] = args_.t.data[0];
    storeState(states, 0);
    if (sensitivitiesOn()) storeSensitivities(sensitivities, 0);
    for (int32_t k = 1; k < n; ++k) {
      realtype tret = 0.0;
      const int flag = integrator::CVode(res_.cvode_mem, args_.t.data[k], res_.y, &tret, CV_NORMAL);
      if (flag < 0) handleError(&res_, flag);
      storeState(states, k);
      times[k] = args_.t.data[k];
      if (sensitivitiesOn()) {
        realtype tsens = 0.0;
        const int sensFlag = integrator::CVodeGetSens(res_.cvode_mem, &tsens, res_.yS);
        if (sensFlag < 0) handleError(&res_, sensFlag);
        storeSensitivities(sensitivities, k);
      }
      if (clockExceeded()) {
        // The point just stored is dropped: k columns remain, in every output.
        mexPrintf("%s", text::fixedTimesTimeout);
        const size_t columns = static_cast<size_t>(k);
        reAllocate2DOutputMemory(times, res_.timeOutput, 1, columns, &res_);
        reAllocate2DOutputMemory(states, res_.stateOutput, numStates, columns, &res_);
        if (sensitivitiesOn())
          reAllocate2DOutputMemory(sensitivities, res_.sensitivityOutput, sensitivityRows, columns, &res_);
        break;
      }
    }
  }

  void storeSensitivities(double* sensitivities, int32_t k) {
    std::memcpy(sensitivities + static_cast<size_t>(k) * sensitivityRows, res_.yS0Block,
                sensitivityRows * sizeof(double));
  }

  const CallArguments& args_;
  CallResources res_{};
  UserData userData_{};
  double yStorage_[numStates];
  std::time_t start_ = 0;
};

template <class Model>
void mexGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  constexpr Dimensions dims{Model::numStates, Model::numParams, Model::numInputs,
                            Model::numParams + Model::numStates};
  if (nrhs == 0) {
    mexPrintf(text::usage, dims.numStates, dims.numParams, dims.numInputs);
    return;
  }
  const CallArguments args = checkArguments(dims, nlhs, nrhs, prhs);
  Call<Model> call(args);
  try {
    call.run();
  } catch (...) {
    // Only the host throws (where its error mechanism is an exception):
    // release what the call made and let the host's error go on.
    call.releaseAll();
    throw;
  }
  call.placeOutputs(nlhs, plhs);
}

}  // namespace gateway

#endif
