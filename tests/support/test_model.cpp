// A small model with a closed-form solution, for checking every kind of run
// against exact values: state 0 relaxes to p[2]/p[0] at rate p[0]; states 1
// and 2 rotate at angular frequency p[1].
#include "gateway/gateway.h"

namespace {

int testModelRhs(realtype, N_Vector y, N_Vector ydot, void* userData) {
  const double* s = N_VGetArrayPointer(y);
  double* ds = N_VGetArrayPointer(ydot);
  const double* p = static_cast<UserData*>(userData)->p;
  ds[0] = p[2] - p[0] * s[0];
  ds[1] = p[1] * s[2];
  ds[2] = -p[1] * s[1];
  return 0;
}

struct TestModel : gateway::ModelDefaults {
  static constexpr int numStates = 3;
  static constexpr int numParams = 3;
  static constexpr int numInputs = 2;
  static constexpr CVRhsFn rhs = testModelRhs;
  // Small enough that output growth is reached in a test.
  static constexpr int32_t blockSize = 4;
#ifdef CELLSIM_TEST_MAX_COLUMNS
  static constexpr int32_t maxColumns = CELLSIM_TEST_MAX_COLUMNS;
#endif
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  gateway::mexGateway<TestModel>(nlhs, plhs, nrhs, prhs);
}
