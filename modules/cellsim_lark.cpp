// cellsim_lark: the gateway bound to model variant lark.
#include "gateway/gateway.h"
#include "variants/lark.h"

namespace {

// Ties lark's dimensions and right-hand side to the gateway template and fixes the input count at
// one; mexFunction is the host's entry point and forwards its arguments unchanged to that
// instantiation.
struct Model : gateway::ModelDefaults {
  static constexpr int numStates = lark::numStates;
  static constexpr int numParams = lark::numParams;
  static constexpr int numInputs = 1;
  static constexpr CVRhsFn rhs = lark::rhs;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  gateway::mexGateway<Model>(nlhs, plhs, nrhs, prhs);
}
