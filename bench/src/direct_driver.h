// The integration that the gateway runs in fixed-times mode, driven straight
// from C++ with the gateway's settings (BDF, Newton, dense solver with its
// difference-quotient Jacobian, the gateway's step and failure limits,
// scalar tolerances), either through the library itself or through the
// project's integrator adapter, with no gateway and no host arrays.
#ifndef CELLSIM_BENCH_DIRECT_DRIVER_H
#define CELLSIM_BENCH_DIRECT_DRIVER_H

#include <cvodes/cvodes.h>

#include <vector>

namespace bench {

enum class Driver { library, adapter };

struct DirectSettings {
  Driver driver = Driver::library;
  double reltol = 1e-6;
  double abstol = 1e-8;
  bool countRhs = false;  // wrap the model in a counting right-hand side
  // Forward sensitivities to every parameter and initial value, set up as
  // the gateway sets them up (simultaneous corrector, internal difference
  // quotients on the parameters followed by the initial state, scaled by
  // their magnitudes as gateway/sensitivity_scales.h defines, identity start for
  // the initial values, reltol and abstol for every one).
  bool sensitivities = false;
};

struct DirectRun {
  std::vector<double> states;         // one column per output time, as the module returns them
  std::vector<double> sensitivities;  // numStates·numSens rows per output time, likewise
  double seconds = 0;                 // set-up, run and release
  long steps = 0;
  long rhsCalls = 0;       // counted by the wrapper (countRhs), all callers
  long rhsIntegrator = 0;  // the library's own count (CVodeGetNumRhsEvals)
  long rhsJacobian = 0;    // of them for the difference-quotient Jacobian (CVodeGetNumLinRhsEvals)
  long jacobians = 0;      // CVodeGetNumJacEvals
  long errTestFails = 0;
  long convFails = 0;
  long rhsForSensitivities = 0;  // CVodeGetNumRhsEvalsSens: RHS calls made for the DQ sensitivities
};

// Integrates rhs from y0 at times[0] and stores the state at every time;
// throws on a failing integrator call.
DirectRun runDirect(CVRhsFn rhs, int numStates, const std::vector<double>& times,
                    const std::vector<double>& y0, std::vector<double> p, const DirectSettings& settings);

}  // namespace bench

#endif
