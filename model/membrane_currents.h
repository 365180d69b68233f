// The membrane terms that every model shares (all but the y14 module).
// Each is a rate of change of V in V/s (a current per capacitance, A/F).
#ifndef CELLSIM_MODEL_MEMBRANE_CURRENTS_H
#define CELLSIM_MODEL_MEMBRANE_CURRENTS_H

#include <cmath>

#include "model/parameter_layout.h"
#include "model/shared_terms.h"

namespace cellsim {

struct MembraneCurrents {
  double T0;   // gated by y[8]·y[9], ion A
  double T1;   // gated by y[10]^2, mixed reversal
  double T2;   // divalent ion, Goldman-Hodgkin-Katz form
  double T3;   // ungated rectifier, ion A
  double T4;   // gated by y[13]^3·y[11]·y[12], ion B
  double T5;   // divalent-ion pump, saturating in y[2]
  double T6;   // divalent-ion background
  double T7;   // ion-B background
  double T9;   // gated by y[15]·y[16], ion A
  double T10;  // gated by y[18]^3·y[19], ion B
  double T28;  // exchange of three ions B against one divalent ion
  double T31;  // pump of ions A and B
};

template <class L>
MembraneCurrents membraneCurrents(const double* y, const double* p, const SharedTerms& c) {
  const double V = c.V;
  const double sqrtOuterA = std::sqrt(p[at<L, 38>] / 5.4);
  MembraneCurrents T;

  T.T0 = y[8] * (p[at<L, 0>] * (V - c.E_A)) * y[9] * sqrtOuterA;

  T.T1 = p[at<L, 1>] * (V - c.E_M) * (y[10] * y[10]) *
         (0.6 / (std::pow(3.8e-5 / y[2], 1.4) + 1) + 1);

  // V/(e2 - 1) is 0/0 at V = 0 exactly; evaluated as written.
  const double e2 = std::exp(c.perRtOverF(2 * V));
  T.T2 = 4 * p[at<L, 2>] * V * (c.F * c.F) / c.RT *
         (y[2] * e2 - 0.341 * p[at<L, 40>]) / (e2 - 1) * y[4] * y[5] * y[6] * y[7];

  {
    const double d = c.Vm - 1000 * c.E_A;  // mV from the reversal of ion A
    const double a = 3.91 / (std::exp(0.5942 * (d - 200)) + 1);
    const double b = (std::exp(0.5886 * (d - 10)) - 1.509 * std::exp(0.0002 * (d + 100))) /
                     (std::exp(0.4547 * d) + 1);
    T.T3 = a / (a + b) * p[at<L, 3>] * (V - c.E_A) * sqrtOuterA;
  }

  T.T4 = std::pow(y[13], 3.0) * p[at<L, 4>] * y[11] * y[12] * (V - c.E_B);
  T.T5 = p[at<L, 5>] * y[2] / (p[at<L, 32>] + y[2]);
  T.T6 = (V - c.E_C) * p[at<L, 6>];
  T.T7 = (V - c.E_B) * p[at<L, 7>];
  T.T9 = y[15] * (p[at<L, 9>] * (V - c.E_A)) * y[16];
  T.T10 = p[at<L, 10>] * std::pow(y[18], 3.0) * y[19] * (V - c.E_B);

  {
    const double outerB3 = std::pow(p[at<L, 39>], 3.0);
    const double g = std::exp(c.perRtOverF((p[at<L, 27>] - 1) * V));
    T.T28 = p[at<L, 28>] *
            (std::exp(c.perRtOverF(p[at<L, 27>] * V)) * std::pow(y[17], 3.0) * p[at<L, 40>] -
             g * outerB3 * y[2] * p[at<L, 26>]) /
            ((std::pow(p[at<L, 24>], 3.0) + outerB3) * (p[at<L, 23>] + p[at<L, 40>]) *
             (g * p[at<L, 25>] + 1));
  }

  T.T31 = p[at<L, 31>] * p[at<L, 38>] / (p[at<L, 38>] + p[at<L, 29>]) * y[17] /
          (p[at<L, 30>] + y[17]) /
          (0.1245 * std::exp(c.perRtOverF(-0.1 * V)) + 1 + 0.0353 * std::exp(c.perRtOverF(-V)));

  return T;
}

}  // namespace cellsim

#endif
