// The reference model's forms of the four variation points (model/model_forms.h):
// the wren y14 module, the threshold release with its control states, and
// the time constants of y[11] and y[19].
#ifndef CELLSIM_MODEL_REFERENCE_FORMS_H
#define CELLSIM_MODEL_REFERENCE_FORMS_H

#include <cmath>

#include "model/model_forms.h"
#include "model/parameter_layout.h"
#include "model/shared_terms.h"

namespace cellsim {

// y14 module with an ion-A part T51 and an ion-B part T8; y[14] relaxes with
// a time constant in seconds.
template <class L>
struct WrenY14Module {
  static Y14Terms evaluate(const double* y, const double* p, const SharedTerms& c) {
    const double Vm = c.Vm;
    const double T51 = p[at<L, 51>] * y[14] * (c.V - c.E_A);
    const double T8 = p[at<L, 8>] * y[14] * (c.V - c.E_B);

    const double s = c.S(c.V, -0.08);
    const double x_inf = (1 - s) * 0.01329 + 0.99921 / (std::exp((Vm + 97.134) / 8.1752) + 1) +
                         s * 0.0002501 * std::exp(-Vm / 12.861);
    // Both fractions are 0/0 at one voltage each (-148.8 and -87.3 mV) and
    // evaluated as written; tau turns negative at strongly negative and
    // positive voltages and is used as it is.
    const double a = (Vm + 148.8) * 0.36 / (std::exp((Vm + 148.8) * 0.066) - 1);
    const double b = (Vm + 87.3) * 0.1 / (1 - std::exp((Vm + 87.3) * (-0.2)));
    const double tau = 1 / (a + b) - 0.054;  // s

    return {T51 + T8, T8, (x_inf - y[14]) / tau};
  }
};

// Release from the store through the gates y[21] and y[22], which open and
// close at thresholds of 1000·y[2] set by the adaptive threshold y[20].
template <class L>
struct ThresholdRelease {
  // Concentration per second, referred to the cell volume.
  static double J_rel(const double* y, const double* p) {
    // A fixed logistic of the store concentration, not a switch S.
    const double storeFactor = 1 - 1 / (std::exp((y[1] - 0.3) / 0.1) + 1);
    return storeFactor * p[at<L, 50>] * y[21] * y[22] * (y[1] - y[2]);
  }

  static void writeControlKinetics(const double* y, const double* p, const SharedTerms& c,
                                   double* ydot) {
    const double scaled = 1000 * y[2];  // on the scale of the thresholds
    {  // y[20], adaptive threshold, time constant 1000 ms
      const double x_inf = p[at<L, 45>] - p[at<L, 46>] / (std::exp((scaled - p[at<L, 47>]) / 0.0082) + 1);
      ydot[20] = (x_inf - y[20]) * 1000 / 1000;
    }
    {  // y[21], opens above p[48] + y[20]; 18.75 ms rising, 1.875 ms falling
      const double x_inf = 1 - 1 / (std::exp((scaled - (p[at<L, 48>] + y[20])) / 0.003) + 1);
      const double s = c.S(x_inf, y[21]);
      ydot[21] = (x_inf - y[21]) * 1000 / (18.75 * s + 1.875 * (1 - s));
    }
    {  // y[22], closes above y[20] + p[49]; 175 ms rising, 87.5 ms falling
      const double x_inf = 1 / (std::exp((scaled - (y[20] + p[at<L, 49>])) / 0.001) + 1);
      const double s = c.S(x_inf, y[22]);
      ydot[22] = 1000 * (x_inf - y[22]) / (175 * s + (1 - s) * 87.5);
    }
  }
};

// The constant 2.54205 ms above -38.5 mV, a rate expression below.
struct ReferenceY11TimeConstant {
  static double seconds(const SharedTerms& c, double /*s40*/) {
    const double V = c.V;
    const double Vm = c.Vm;
    const double s = c.S(V, -0.0385);
    // Exponents written k·Vm are formed from V as (V·k)·1000.
    const double tau = 2.54205 * s + (1 - s) * 1.5 /
                                         (0.057 * std::exp(-(Vm + 80) / 6.8) +
                                          (2.7 * std::exp(V * 0.079 * 1000) +
                                           310000 * std::exp(V * 0.3485 * 1000)));  // ms
    return tau / 1000;
  }
};

// A constant 200 ms at every voltage.
struct ReferenceY19TimeConstant {
  static double milliseconds(const double* /*p*/) { return 200; }
};

}  // namespace cellsim

#endif
