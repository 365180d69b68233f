// cellsim_wren: the gateway bound to the reference cell model.
#include "gateway/gateway.h"
#include "model/wren.h"

namespace {

// Supplies wren's state and parameter counts, its right-hand side and an input count of one to the
// gateway template, which mexFunction instantiates and calls with the host's arguments as they
// came.
struct Model : gateway::ModelDefaults {
  static constexpr int numStates = wren::numStates;
  static constexpr int numParams = wren::numParams;
  static constexpr int numInputs = 1;
  static constexpr CVRhsFn rhs = wren::rhs;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  gateway::mexGateway<Model>(nlhs, plhs, nrhs, prhs);
}
