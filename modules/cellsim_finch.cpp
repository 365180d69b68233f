// cellsim_finch: the gateway bound to model variant finch.
#include "gateway/gateway.h"
#include "variants/finch.h"

namespace {

// Members declared here hide any of the same name inherited from the base.
struct Model : gateway::ModelDefaults {
  static constexpr int numStates = finch::numStates;
  static constexpr int numParams = finch::numParams;
  static constexpr int numInputs = 1;
  static constexpr CVRhsFn rhs = finch::rhs;
};

}  // namespace

// C linkage and default visibility keep the name unmangled and exported, because MATLAB looks up
// mexFunction when it loads the module.
extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  gateway::mexGateway<Model>(nlhs, plhs, nrhs, prhs);
}
