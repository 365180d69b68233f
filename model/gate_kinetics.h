// The gate kinetics that every model shares: ydot[3] to ydot[13], ydot[15],
// ydot[16], ydot[18] and ydot[19]. The y11 and y19 time constants come from
// the model's forms; y[14] belongs to the y14 module and y[20] to y[22] to
// the release.
//
// Time constants written in ms are converted inside each derivative: the
// difference is divided by tau/1000, or multiplied by 1000 and divided by
// tau. Switches on the membrane potential compare V in volts.
#ifndef CELLSIM_MODEL_GATE_KINETICS_H
#define CELLSIM_MODEL_GATE_KINETICS_H

#include <cmath>

#include "model/parameter_layout.h"
#include "model/shared_terms.h"

namespace cellsim {

// Relaxation towards x_inf with a time constant in ms.
inline double relaxMs(double x_inf, double x, double tau) { return (x_inf - x) / (tau / 1000); }

// The constraint form, tau in seconds: a rising gate is held while V is well
// above -0.06 V (s60 = S(V, -0.06)); a falling one relaxes freely.
inline double constrained(const SharedTerms& c, double x_inf, double x, double tau, double s60) {
  return (x_inf - x) * (1 - c.S(x_inf, x) * s60) / tau;
}

// The steady state shared by y[11] and y[12].
inline double x_inf11(double Vm) { return 1 / std::sqrt(std::exp((Vm + 72.1) / 5.7) + 1); }

template <class Model>
void writeGateKinetics(const double* y, const double* p, const SharedTerms& c, double* ydot) {
  using L = typename Model::Layout;
  const double V = c.V;
  const double Vm = c.Vm;
  const double s60 = c.S(V, -0.06);  // shared by y[3] and y[7]
  const double s40 = c.S(V, -0.04);  // shared by y[12] and a y11 form

  {  // y[3]: Hill curves of order 6 below 0.00035 and 16 above, blended
    const double s = c.S(y[2], 0.00035);
    const double x_inf = (1 - s) * (1 / (std::pow(y[2] / 0.00035, 6.0) + 1)) +
                         1 / (std::pow(y[2] / 0.00035, 16.0) + 1) * s;
    ydot[3] = constrained(c, x_inf, y[3], p[at<L, 18>], s60);
  }
  {  // y[4], gate of T2
    const double x_inf = 1 / (std::exp(-(Vm + 9.1) / 7) + 1);
    const double tau = (1.4 / (std::exp((-Vm - 35) / 13) + 1) + 0.25) *
                           (1.4 / (std::exp((5 + Vm) / 5) + 1)) +
                       1 / (std::exp((50 - Vm) / 20) + 1);
    ydot[4] = relaxMs(x_inf, y[4], tau);
  }
  {  // y[5], gate of T2; a rising gate is slowed as y[2] grows
    const double x_inf = 1 / (std::exp((Vm + 26) / 3) + 1);
    const double s = c.S(x_inf - y[5], 0);
    const double f5 = ((y[2] - 5e-05) * 1433 + 1) * s + (1 - s);
    const double q = (Vm + 27) * (Vm + 27) / 15;
    const double tau = (1102.5 * std::exp(-(q * q)) + 20 + 200 / (std::exp((13 - Vm) / 10) + 1) +
                        180 / (std::exp((Vm + 30) / 10) + 1)) *
                       f5;
    ydot[5] = relaxMs(x_inf, y[5], tau);
  }
  {  // y[6], gate of T2
    const double x_inf = 0.67 / (std::exp(0.25 * (Vm + 32)) + 1) + 0.33;
    const double tau = 600 * std::exp(-((25 + Vm) * (25 + Vm)) / 170) +
                       31 / (std::exp((25 - Vm) / 10) + 1) + 16 / (std::exp((Vm + 30) / 10) + 1);
    ydot[6] = relaxMs(x_inf, y[6], tau);
  }
  {  // y[7], gate of T2, held by y[2]
    const double x_inf = (1 / (std::pow(y[2] / 0.0006, 8.0) + 1) +
                          0.1 / (std::exp((y[2] - 0.0009) / 0.0001) + 1) +
                          0.3 / (std::exp((y[2] - 0.00075) / 0.0008) + 1)) /
                         1.3156;
    ydot[7] = constrained(c, x_inf, y[7], p[at<L, 20>], s60);
  }
  {  // y[8], gate of T0; its half activation Vh (mV) follows the outer
     // divalent ion
    const double outer = p[at<L, 40>];
    const double Vh = (-c.RT / (p[at<L, 22>] * c.F) *
                           std::log(std::pow(outer / 2.6 + 1, 4.0) /
                                    (std::pow(outer / 0.58 + 1, 4.0) * p[at<L, 21>])) -
                       0.019) *
                      1000;
    const double x_inf = 1 / (std::exp((Vh - Vm) / 4.9) + 1);
    const double tau = 450 / (std::exp((-45 - Vm) / 10) + 1) * (6 / (std::exp((Vm + 30) / 11.5) + 1));
    ydot[8] = relaxMs(x_inf, y[8], tau);
  }
  {  // y[9], gate of T0
    const double x_inf = 1 / (std::exp((Vm + 88) / 50) + 1);
    const double tau = 3 / (std::exp((-60 - Vm) / 20) + 1) * (1.12 / (std::exp((Vm - 60) / 20) + 1));
    ydot[9] = relaxMs(x_inf, y[9], tau);
  }
  {  // y[10], gate of T1
    const double x_inf = 1 / (std::exp((-Vm - 20) * 0.0625) + 1);
    const double tau = 1100 / std::sqrt(std::exp((-10 - Vm) / 6) + 1) * (1 / (std::exp((Vm - 60) / 20) + 1));
    ydot[10] = relaxMs(x_inf, y[10], tau);
  }

  // y[11] and y[12], gates of T4, share x_inf; an exponent written k·Vm is
  // formed from V as (V·k)·1000.
  const double x_inf11_12 = x_inf11(Vm);
  ydot[11] = (x_inf11_12 - y[11]) / Model::Y11TimeConstant::seconds(c, s40);
  {
    const double R = (1 - s40) * 0.02424 * std::exp(V * -0.01052 * 1000) /
                         (std::exp(-0.1378 * (Vm + 40.14)) + 1) +
                     0.6 * s40 * std::exp(V * 0.057 * 1000) / (std::exp(-0.1 * (Vm + 32)) + 1) +
                     (1 - s40) *
                         (-25428 * std::exp(V * 0.2444 * 1000) - 6.948e-06 * std::exp(V * -0.04391 * 1000)) *
                         (Vm + 37.78) / (std::exp(0.311 * (Vm + 79.23)) + 1);  // per ms
    ydot[12] = (x_inf11_12 - y[12]) / (7 / (R * 1000));
  }

  // y[13] (gate of T4) and y[18] (gate of T10) share this time constant, ms.
  const double tau13 = 1 / (std::exp((-Vm - 60) / 5) + 1) *
                       (0.1 / (std::exp((35 + Vm) / 5) + 1) + 0.1 / (std::exp((Vm - 50) / 200) + 1));
  {
    // Cube root through pow, with the double nearest to 1/3.
    const double x_inf = 1 / std::pow(std::exp((-Vm - 34.1) / 5.9) + 1, 0.3333333333333333);
    ydot[13] = relaxMs(x_inf, y[13], tau13);
  }
  {  // y[15], gate of T9
    const double x_inf = 1 / (std::exp((Vm + 53) / 13) + 1);
    const double tau =
        39.102 / (0.57 * std::exp(-0.08 * (Vm + 44)) + 0.065 * std::exp(0.1 * (Vm + 45.93))) + 6.06;
    ydot[15] = relaxMs(x_inf, y[15], tau);
  }
  {  // y[16], gate of T9
    const double x_inf = 1 / (std::exp(-(Vm - 22.3) / 18.75) + 1);
    const double tau =
        14.40516 / (1.037 * std::exp(0.09 * (Vm + 30.61)) + 0.369 * std::exp(-0.12 * (Vm + 23.84))) +
        2.75352;
    ydot[16] = relaxMs(x_inf, y[16], tau);
  }
  {  // y[18], gate of T10
    const double x_inf = 1 / (std::exp((-Vm - 42.85) / 5.264) + 1);
    ydot[18] = (x_inf - y[18]) * 1000 / tau13;
  }
  {  // y[19], gate of T10
    const double x_inf = 1 / (std::exp((Vm + 87.61) / 7.488) + 1);
    ydot[19] = (x_inf - y[19]) * 1000 / Model::Y19TimeConstant::milliseconds(p);
  }
}

}  // namespace cellsim

#endif
