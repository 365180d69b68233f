// The test-only module: the gateway bound to a model with a closed-form
// solution, for checking every kind of run against exact values.
#include "gateway/gateway.h"
#include "test_model_rhs.h"

namespace {

struct TestModel : gateway::ModelDefaults {
  static constexpr int numStates = 3;
  static constexpr int numParams = 3;
  static constexpr int numInputs = 2;
  static constexpr CVRhsFn rhs = testModelRhs;
  // Small enough that output growth is reached in a test.
#ifdef CELLSIM_TEST_BLOCK_SIZE
  static constexpr int32_t blockSize = CELLSIM_TEST_BLOCK_SIZE;
#else
  static constexpr int32_t blockSize = 4;
#endif
#ifdef CELLSIM_TEST_FIRST_RESERVE
  static constexpr int32_t firstReserve = CELLSIM_TEST_FIRST_RESERVE;
#endif
#ifdef CELLSIM_TEST_MAX_COLUMNS
  static constexpr int32_t maxColumns = CELLSIM_TEST_MAX_COLUMNS;
#endif
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  gateway::mexGateway<TestModel>(nlhs, plhs, nrhs, prhs);
}
