// Integrates a model straight with CVODES (no gateway) and reads its action
// potentials: the upward crossings of -20 mV and the extremes of V, found by
// the integrator's root finding.
#ifndef CELLSIM_TESTS_MODEL_DIRECT_INTEGRATION_H
#define CELLSIM_TESTS_MODEL_DIRECT_INTEGRATION_H

#include <cvodes/cvodes.h>

#include <vector>

namespace testkit {

struct IntegrationSettings {
  int method = CV_BDF;  // or CV_ADAMS; Newton iteration with the dense solver either way
  double reltol = 1e-8;
  double abstol = 1e-10;
  double tEnd = 4;  // s
  double sampleInterval = 0;  // s; when positive, V is also sampled on this grid
};

struct Trajectory {
  std::vector<double> upstrokes;  // times at which V rises through -20 mV, s
  double minimum;                 // lowest V at a turning point, V
  double peak;                    // highest V at a turning point, V
  std::vector<double> sampledV;   // V at k·sampleInterval from t = 0, V
  std::vector<double> yEnd;       // the state at tEnd
  long steps;                     // integrator steps taken
};

// Integrates rhs from y0 at t = 0 to settings.tEnd; every integrator call is
// checked and a failure throws.
Trajectory integrateDirectly(CVRhsFn rhs, const std::vector<double>& y0, const std::vector<double>& p,
                             const IntegrationSettings& settings);

// Times at which the samples, taken every interval from t = 0, rise through
// the threshold, placed by linear interpolation between two samples.
std::vector<double> sampledCrossings(const std::vector<double>& samples, double interval,
                                     double threshold);

}  // namespace testkit

#endif
