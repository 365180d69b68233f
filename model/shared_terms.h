// Values that several equations of a model read: the potential in both
// units, the reversal terms and the switch. Computed once per call.
#ifndef CELLSIM_MODEL_SHARED_TERMS_H
#define CELLSIM_MODEL_SHARED_TERMS_H

#include <cmath>

#include "model/parameter_layout.h"
#include "model/sigfun.h"

namespace cellsim {

struct SharedTerms {
  double V;          // membrane potential, V
  double Vm;         // the same in mV, for the rate expressions
  double F;          // Faraday constant
  double RT;         // gas constant times absolute temperature
  double rtOverF;    // RT/F, V
  double E_A;        // reversal term of ion A, V
  double E_B;        // reversal term of ion B, V
  double E_C;        // reversal term of the divalent ion, V
  double E_M;        // mixed reversal term of ions B and A, V
  double steepness;  // of every switch S

  // The model's logistic switch: a against the threshold b.
  double S(double a, double b) const { return sigfun(a, b, steepness); }

  // x/rtOverF for a potential x in volts, formed as x·F/RT (the models'
  // dimensionless potentials k·V/rtOverF are written k·V·F/RT).
  double perRtOverF(double x) const { return x * F / RT; }
};

template <class L>
SharedTerms sharedTerms(const double* y, const double* p) {
  SharedTerms c;
  c.V = y[0];
  c.Vm = 1000 * y[0];
  c.F = p[at<L, 34>];
  c.RT = p[at<L, 35>] * p[at<L, 36>];
  c.rtOverF = c.RT / c.F;
  c.E_A = c.rtOverF * std::log(p[at<L, 38>] / p[at<L, 37>]);
  c.E_B = c.rtOverF * std::log(p[at<L, 39>] / y[17]);
  c.E_C = 0.5 * c.rtOverF * std::log(p[at<L, 40>] / y[2]);
  c.E_M = c.rtOverF * std::log((p[at<L, 39>] * p[at<L, 19>] + p[at<L, 38>]) /
                               (p[at<L, 19>] * y[17] + p[at<L, 37>]));
  c.steepness = p[at<L, 44>];
  return c;
}

}  // namespace cellsim

#endif
