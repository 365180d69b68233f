// cellsim_heron: the gateway bound to model variant heron.
#include "gateway/gateway.h"
#include "variants/heron.h"

namespace {

// Binds heron's state count, parameter count and right-hand side to the shared gateway with a
// single input; mexFunction passes its four arguments straight on, so this module holds no logic
// of its own.
struct Model : gateway::ModelDefaults {
  static constexpr int numStates = heron::numStates;
  static constexpr int numParams = heron::numParams;
  static constexpr int numInputs = 1;
  static constexpr CVRhsFn rhs = heron::rhs;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  gateway::mexGateway<Model>(nlhs, plhs, nrhs, prhs);
}
