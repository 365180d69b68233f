#include "variants/lark.h"

#include <cmath>

#include "model/cell_model.h"
#include "model/reference_forms.h"

namespace {

// One scale p[8] split 0.63 to ion A and 0.37 to ion B, both times 0.74;
// the factors are applied in steps, not folded. y[14] relaxes with a time
// constant in ms and no switch.
struct LarkY14Module {
  static cellsim::Y14Terms evaluate(const double* y, const double* p, const cellsim::SharedTerms& c) {
    const double Vm = c.Vm;
    const double partA = 0.74 * (0.63 * p[8]) * y[14] * (c.V - c.E_A);
    const double partB = 0.74 * (0.37 * p[8]) * y[14] * (c.V - c.E_B);

    const double x_inf = 1 / (std::exp((Vm + 69) / 8) + 1);
    const double tau = 5600 / (std::exp((Vm + 65) / 7) + 1 + std::exp(-(Vm + 65) / 19));  // ms
    return {partA + partB, partB, (x_inf - y[14]) / (tau / 1000)};
  }
};

struct LarkModel {
  using Layout = cellsim::IdentityLayout<lark::numParams>;
  using Y14Module = LarkY14Module;
  using Release = cellsim::ThresholdRelease<Layout>;
  using Y11TimeConstant = cellsim::ReferenceY11TimeConstant;
  using Y19TimeConstant = cellsim::ReferenceY19TimeConstant;
};

}  // namespace

namespace lark {

int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data) {
  return cellsim::modelRhs<LarkModel>(t, y, ydot, user_data);
}

}  // namespace lark
