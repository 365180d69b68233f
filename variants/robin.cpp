#include "variants/robin.h"

#include <cmath>

#include "model/cell_model.h"
#include "model/shared_terms.h"
#include "variants/heron_y14_module.h"
#include "variants/robin_layout.h"

namespace {

using cellsim::RobinLayout;
using cellsim::SharedTerms;

// A Hill function of order 2 of the store concentration plus a floor, gated
// by y[4] and y[3]; no driving difference and no control states.
struct HillRelease {
  static double J_rel(const double* y, const double* p) {
    const double halfActivation = p[RobinLayout::hillHalfActivation];
    return (p[RobinLayout::hillMaximum] * (y[1] * y[1]) /
                (halfActivation * halfActivation + y[1] * y[1]) +
            p[RobinLayout::hillFloor]) *
           y[4] * y[3] * p[RobinLayout::releaseScale];
  }

  static void writeControlKinetics(const double*, const double*, const SharedTerms&, double*) {}
};

// Switched at -0.04 V (the switch of y[12]): 2.542 ms above, and below a
// rate expression with a fourth term that the switch brings in.
struct RobinY11TimeConstant {
  static double seconds(const SharedTerms& c, double s40) {
    const double V = c.V;
    const double Vm = c.Vm;
    const double s = s40;
    // Rates per ms; exponents written k·Vm are formed from V as (V·k)·1000.
    const double D = (1 - s) * 0.057 * std::exp(-(Vm + 80) / 6.8) +
                     (((1 - s) * 2.7 * std::exp(V * 0.079 * 1000) + 310000 * std::exp(V * 0.3485 * 1000)) +
                      s * 0.77 / ((1 + std::exp((Vm + 10.66) / (-11.1))) * 0.13));
    return (1 - s) * 1.5 / (D * 1000) + s * 2.542 / 1000;
  }
};

struct RobinY19TimeConstant {
  static double milliseconds(const double* p) { return p[RobinLayout::y19TimeConstant]; }
};

struct RobinModel {
  using Layout = RobinLayout;
  using Y14Module = cellsim::HeronY14Module<Layout>;
  using Release = HillRelease;
  using Y11TimeConstant = RobinY11TimeConstant;
  using Y19TimeConstant = RobinY19TimeConstant;
};

}  // namespace

namespace robin {

int rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data) {
  return cellsim::modelRhs<RobinModel>(t, y, ydot, user_data);
}

}  // namespace robin
