// The heron form of the y14 module, shared by heron and robin: a membrane
// term with a fixed reversal potential (reference parameter 33, volts) and a
// share of 0.42 of its scale in the ion-B balance, driven by V - E_B.
#ifndef CELLSIM_VARIANTS_HERON_Y14_MODULE_H
#define CELLSIM_VARIANTS_HERON_Y14_MODULE_H

#include <cmath>

#include "model/model_forms.h"
#include "model/parameter_layout.h"
#include "model/shared_terms.h"

namespace cellsim {

template <class L>
struct HeronY14Module {
  static Y14Terms evaluate(const double* y, const double* p, const SharedTerms& c) {
    const double Vm = c.Vm;
    const double scale = p[at<L, 8>];
    const double I14 = (c.V - p[at<L, 33>]) * (scale * y[14]);
    const double I14_B = 0.42 * scale * y[14] * (c.V - c.E_B);

    const double x_inf = 1 / (1 + std::exp((Vm + 77.85) / 5));
    const double tau = 1900 / (std::exp((Vm + 15) / 10) + 1);  // ms
    return {I14, I14_B, (x_inf - y[14]) / (tau / 1000)};
  }
};

}  // namespace cellsim

#endif
