// cellsim_robin: the gateway bound to model variant robin.
#include "gateway/gateway.h"
#include "variants/robin.h"

namespace {

// Gives the gateway template robin's sizes and right-hand side as compile-time constants, with one
// input; the exported mexFunction only hands the host's arguments to the template and adds no
// checks itself.
struct Model : gateway::ModelDefaults {
  static constexpr int numStates = robin::numStates;
  static constexpr int numParams = robin::numParams;
  static constexpr int numInputs = 1;
  static constexpr CVRhsFn rhs = robin::rhs;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                                                   const mxArray* prhs[]) {
  gateway::mexGateway<Model>(nlhs, plhs, nrhs, prhs);
}
