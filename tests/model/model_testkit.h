// Test support for the model right-hand sides: the test data, single
// evaluations on plain vectors, and probes of which derivatives an input
// reaches.
#ifndef CELLSIM_TESTS_MODEL_TESTKIT_H
#define CELLSIM_TESTS_MODEL_TESTKIT_H

#include <cvodes/cvodes.h>

#include "gateway/user_data.h"

#include <set>
#include <string>
#include <vector>

namespace testkit {

using Vector = std::vector<double>;
using Indices = std::set<int>;

// A model as the integrator sees it: its right-hand side and dimensions.
struct ModelUnderTest {
  const char* name;
  CVRhsFn rhs;
  int numStates;
  int numParams;
};

// One value per line from tests/data/<fileName>.
Vector readDataFile(const std::string& fileName);

// A model's parameter vector and initial state from the test data.
struct Fixture {
  Vector p;
  Vector y0;
};
Fixture loadFixture(const std::string& model);

// One state vector, parameter array and UserData record, as the integrator
// hands them to a right-hand side, kept across calls. The arrays have the
// exact sizes given, so that reads past their ends are caught by the address
// sanitizer.
class RhsHarness {
 public:
  RhsHarness(CVRhsFn rhs, const Vector& y, const Vector& p);
  ~RhsHarness();
  RhsHarness(const RhsHarness&) = delete;
  RhsHarness& operator=(const RhsHarness&) = delete;

  // Calls rhs with every derivative preset to a sentinel; throws when one is
  // left unwritten or when the states or parameters are written.
  int call(double t = 0);

  Vector y;     // the states the next call reads
  Vector p;     // the parameters, read through UserData.p
  Vector ydot;  // the derivatives of the last call
  UserData data;

 private:
  CVRhsFn rhs_;
  N_Vector yVec_;
  N_Vector ydotVec_;
};

// ydot of rhs at (t, y, p) through a fresh harness with a null u.
Vector evaluate(CVRhsFn rhs, const Vector& y, const Vector& p, double t = 0);

// True when both hold the same bits (not-a-number equal to itself).
bool sameBits(double a, double b);

// Indices at which a and b differ in their bits.
Indices differingEntries(const Vector& a, const Vector& b);

// The derivatives that change when p[k] is scaled by 1.01 (or set to 0.01
// when it is 0).
Indices reachedByParameter(CVRhsFn rhs, const Vector& y, const Vector& p, int k);

// The derivatives that change when y[i] is scaled by 1.01 (or set to 0.01
// when it is 0).
Indices reachedByState(CVRhsFn rhs, const Vector& y, const Vector& p, int i);

// Steady state and time constant (s) of a state i whose derivative is a
// relaxation (x_inf - y[i])/tau independent of y[i] otherwise, read from the
// derivatives at y[i] = 0 and y[i] = 1.
struct Relaxation {
  double x_inf;
  double tau;
};
Relaxation relaxationOf(CVRhsFn rhs, Vector y, const Vector& p, int i);

// The inclusive range [first, last] as indices.
Indices range(int first, int last);

}  // namespace testkit

#endif
