/*
 * Runs a model's right-hand side outside the integrator, on plain vectors wrapped as serial
 * N_Vectors, and checks after each call that every derivative was written and no input changed.
 * The probes build on this: they evaluate twice with one input altered and read dependencies, or a
 * steady state and time constant, from the difference.
 */
#include "model_testkit.h"

#include <nvector/nvector_serial.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace testkit {

namespace {

// One context for every evaluation of the test process.
class Context {
 public:
  Context() {
    if (SUNContext_Create(nullptr, &ctx_) != 0) throw std::runtime_error("SUNContext_Create failed");
  }
  ~Context() { SUNContext_Free(&ctx_); }
  SUNContext get() const { return ctx_; }

 private:
  SUNContext ctx_ = nullptr;
};

// Created on first use and freed at process exit, so vectors made from it must be destroyed before
// then.
SUNContext context() {
  static Context instance;
  return instance.get();
}

// A value that no model derivative produces by chance.
constexpr double kUnwritten = -1.2345678901234567e300;

// Works on a copy. Scaling would leave a zero unchanged and hide its influence, hence the fixed
// 0.01.
Vector perturbed(Vector v, int i) {
  v[i] = v[i] == 0 ? 0.01 : v[i] * 1.01;
  return v;
}

}  // namespace

Vector readDataFile(const std::string& fileName) {
  const std::string path = std::string(CELLSIM_TEST_DATA_DIR) + "/" + fileName;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  Vector values;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines are skipped, but a line that does not begin with a number makes std::stod throw.
    if (line.empty()) continue;
    values.push_back(std::stod(line));
  }
  return values;
}

Fixture loadFixture(const std::string& model) {
  return {readDataFile(model + "_p.csv"), readDataFile(model + "_y0.csv")};
}

RhsHarness::RhsHarness(CVRhsFn rhs, const Vector& y0, const Vector& p0)
    : y(y0), p(p0), ydot(y0.size(), kUnwritten), data{nullptr, p.data()}, rhs_(rhs) {
  // The N_Vectors wrap the members' storage without copying. Entries may be edited between calls,
  // but resizing y or ydot, or p behind data, would leave a stale pointer.
  yVec_ = N_VMake_Serial(static_cast<sunindextype>(y.size()), y.data(), context());
  ydotVec_ = N_VMake_Serial(static_cast<sunindextype>(ydot.size()), ydot.data(), context());
  if (!yVec_ || !ydotVec_) throw std::runtime_error("N_VMake_Serial failed");
}

RhsHarness::~RhsHarness() {
  // Frees the wrappers only; the arrays belong to the vectors.
  N_VDestroy(ydotVec_);
  N_VDestroy(yVec_);
}

int RhsHarness::call(double t) {
  const Vector yBefore = y;
  const Vector pBefore = p;
  std::fill(ydot.begin(), ydot.end(), kUnwritten);
  const int flag = rhs_(t, yVec_, ydotVec_, &data);
  for (double d : ydot) {
    if (sameBits(d, kUnwritten)) throw std::runtime_error("a derivative was left unwritten");
  }
  if (!differingEntries(y, yBefore).empty()) throw std::runtime_error("the states were written");
  if (!differingEntries(p, pBefore).empty()) throw std::runtime_error("the parameters were written");
  return flag;
}

Vector evaluate(CVRhsFn rhs, const Vector& y, const Vector& p, double t) {
  RhsHarness harness(rhs, y, p);
  harness.call(t);
  return harness.ydot;
}

bool sameBits(double a, double b) {
  std::uint64_t x;
  std::uint64_t y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

Indices differingEntries(const Vector& a, const Vector& b) {
  Indices out;
  // Entries beyond the shorter vector are not compared.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (!sameBits(a[i], b[i])) out.insert(static_cast<int>(i));
  }
  return out;
}

// Bitwise comparison catches even a last-digit change, but an effect lost in rounding goes unseen.
Indices reachedByParameter(CVRhsFn rhs, const Vector& y, const Vector& p, int k) {
  return differingEntries(evaluate(rhs, y, p), evaluate(rhs, y, perturbed(p, k)));
}

Indices reachedByState(CVRhsFn rhs, const Vector& y, const Vector& p, int i) {
  return differingEntries(evaluate(rhs, y, p), evaluate(rhs, perturbed(y, i), p));
}

Relaxation relaxationOf(CVRhsFn rhs, Vector y, const Vector& p, int i) {
  y[i] = 0;
  const double atZero = evaluate(rhs, y, p)[i];  // x_inf/tau
  y[i] = 1;
  const double atOne = evaluate(rhs, y, p)[i];  // (x_inf - 1)/tau
  // The difference x_inf/tau - (x_inf - 1)/tau is 1/tau. With x_inf = 0.25 and tau = 0.5 the
  // derivatives are 0.5 and -1.5, the rate 2, and the results 0.25 and 0.5.
  const double rate = atZero - atOne;
  return {atZero / rate, 1 / rate};
}

Indices range(int first, int last) {
  Indices out;
  for (int i = first; i <= last; ++i) out.insert(i);
  return out;
}

}  // namespace testkit
