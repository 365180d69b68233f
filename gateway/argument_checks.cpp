#include "gateway/argument_checks.h"

#include "gateway/errors.h"
#include "gateway/messages.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr size_t largestCount = INT32_MAX;

// Counts printed with %d and lengths formed in 32 bits must fit.
void refuseHugeArguments(int nrhs, const mxArray* prhs[]) {
  const int read = nrhs < 7 ? nrhs : 7;
  for (int i = 0; i < read; ++i)
    if (mxGetNumberOfElements(prhs[i]) > largestCount) gateway::raise(gateway::text::tooLarge);
}

void checkLength(const mxArray* array, int expected, const char* message) {
  const size_t found = mxGetNumberOfElements(array);
  if (found != static_cast<size_t>(expected)) {
    mexPrintf(message, expected, static_cast<int>(found));
    gateway::raise("");
  }
}

// Every array whose numbers are read passes its class test, then the
// sparse and the complex test, before the next check: t, the tolerance
// vector, y0, p, the switch and (when read) yS0, each where its class is
// tested. Full real arrays meet the checks exactly as before.
void checkDouble(const mxArray* array) {
  if (!mxIsDouble(array)) gateway::raise(gateway::text::notDoubles);
  refuseSparseOrComplex(array);
}

// Octave ends the process when asked for the data of a function handle. No
// model reads u, so an array without numeric data hands on null.
bool hasNumericData(const mxArray* array) { return mxIsNumeric(array) || mxIsLogical(array) || mxIsChar(array); }

}  // namespace

int readSwitchValue(double first) {
  const double truncated = std::trunc(first);
  if (!(truncated >= INT32_MIN && truncated <= INT32_MAX)) return 0;
  return static_cast<int>(truncated);
}

CallArguments checkArguments(const Dimensions& dims, int nlhs, int nrhs, const mxArray* prhs[]) {
  using namespace gateway::text;
  if (nrhs >= 1 && nrhs <= 4) gateway::raise(argumentCount);
  refuseHugeArguments(nrhs, prhs);

  checkLength(prhs[1], dims.numStates, initialConditionLength);
  checkLength(prhs[2], dims.numParams, parameterLength);
  checkLength(prhs[3], dims.numInputs, inputLength);
  if (mxGetNumberOfElements(prhs[4]) != 3) gateway::raise(toleranceVector);

  CallArguments args{};
  grabVectorFromMatlab(&args.t, prhs[0]);
  grabVectorFromMatlab(&args.tolerances, prhs[4]);
  checkDouble(prhs[1]);
  checkDouble(prhs[2]);
  if (args.t.length < 1) gateway::raise(timeVectorEmpty);

  const bool sixth = nrhs >= 6;
  const bool seventh = nrhs >= 7;
  if (sixth && args.t.length <= 2) gateway::raise(sensitivityNeedsFixedTimes);
  if (sixth && nlhs < 3) gateway::raise(sensitivityNeedsThreeOutputs);
  const size_t sensitivityValues = static_cast<size_t>(dims.numStates) * static_cast<size_t>(dims.numSens);
  if (seventh && mxGetNumberOfElements(prhs[6]) < sensitivityValues) gateway::raise(sensitivityInitialLength);
  if (sixth) checkDouble(prhs[5]);
  if (sixth && mxGetNumberOfElements(prhs[5]) == 0) gateway::raise(sensitivitySwitchEmpty);

  args.switchValue = sixth ? readSwitchValue(mxGetPr(prhs[5])[0]) : 0;
  if (args.switchValue == 1 && seventh) checkDouble(prhs[6]);

  // Integrator-chosen steps run forward from t0 to t1 only.
  if (args.t.length == 2 && !(args.t.data[1] > args.t.data[0])) gateway::raise(freeStepSpan);

  args.y0 = mxGetPr(prhs[1]);
  args.p = mxGetPr(prhs[2]);
  args.u = prhs[3] != nullptr && hasNumericData(prhs[3]) ? mxGetPr(prhs[3]) : nullptr;
  args.yS0 = (args.switchValue == 1 && seventh) ? mxGetPr(prhs[6]) : nullptr;
  return args;
}
