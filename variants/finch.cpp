#include "variants/finch.h"

#include <cmath>

#include "model/cell_model.h"
#include "model/reference_forms.h"

namespace {

// Ion-A part scaled by p[51], ion-B part by p[8], both gated by y[14]
// squared times a saturating factor of the outer ion A (45 in the units of
// p[38]). y[14] relaxes with a time constant in seconds and no switch.
struct FinchY14Module {
  static cellsim::Y14Terms evaluate(const double* y, const double* p, const cellsim::SharedTerms& c) {
    const double Vm = c.Vm;
    const double gate = y[14] * y[14] * (p[38] / (p[38] + 45));
    const double partA = p[51] * gate * (c.V - c.E_A);
    const double partB = p[8] * gate * (c.V - c.E_B);

    const double x_inf = 1 / (1 + std::exp((Vm + 52.5) / 9));
    const double tau = 0.7 / (10.6 * std::exp(Vm / 18) + 0.0708 * std::exp(-(Vm + 5) / 20.28));  // s
    return {partA + partB, partB, (x_inf - y[14]) / tau};
  }
};

struct FinchModel {
  using Layout = cellsim::IdentityLayout<finch::numParams>;
  using Y14Module = FinchY14Module;
  using Release = cellsim::ThresholdRelease<Layout>;
  using Y11TimeConstant = cellsim::ReferenceY11TimeConstant;
  using Y19TimeConstant = cellsim::ReferenceY19TimeConstant;
};

}  // namespace

namespace finch {

int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data) {
  return cellsim::modelRhs<FinchModel>(t, y, ydot, user_data);
}

}  // namespace finch
