/*
 * Turns plain descriptions of arguments into host arrays, calls a test module with them, and
 * supplies the exact answers to compare the outputs with. Tests compose and alter an ArgList
 * freely, because no host array exists until run passes the list to build. The closed-form state
 * feeds the closed-form sensitivities, and both use the layout of one output column. The fixture
 * clears the host's fault switches and clock script, which are shared by all tests in the process.
 */
#include "gateway_test_support.h"

#include <cmath>
#include <cstring>

namespace gateway_test {

const Module& testModel() {
  // The module is loaded on the first call and then shared by later callers; the other accessors
  // work the same way.
  static Module module(CELLSIM_TEST_MODULE);
  return module;
}

const Module& cappedModel() {
  static Module module(CELLSIM_TEST_MODULE_CAPPED);
  return module;
}

const Module& partlyCappedModel() {
  static Module module(CELLSIM_TEST_MODULE_PARTLY_CAPPED);
  return module;
}

const Module& growingModel() {
  static Module module(CELLSIM_TEST_MODULE_GROWING);
  return module;
}

Arg row(const std::vector<double>& values) { return matrix(1, values.size(), values); }

Arg column(const std::vector<double>& values) { return matrix(values.size(), 1, values); }

Arg matrix(size_t rows, size_t columns, const std::vector<double>& values) {
  return Arg{Arg::Doubles, mxDOUBLE_CLASS, rows, columns, values, {}};
}

Arg ofClass(mxClassID classId, size_t rows, size_t columns) {
  return Arg{Arg::OfClass, classId, rows, columns, {}, {}};
}

Arg phantom(size_t rows, size_t columns) { return Arg{Arg::Phantom, mxDOUBLE_CLASS, rows, columns, {}, {}}; }

Arg emptyDoubles() { return matrix(0, 0, {}); }

Arg zeros(size_t count) { return row(std::vector<double>(count, 0.0)); }

// The argument is taken by value, so the caller's description stays as it was and can be reused in
// other cases.
Arg sparse(Arg doubles) {
  doubles.kind = Arg::Sparse;
  return doubles;
}

Arg complexWith(Arg doubles, double imaginary) {
  doubles.kind = Arg::Complex;
  // One imaginary value per real value, so both parts have the same length.
  doubles.imaginary.assign(doubles.values.size(), imaginary);
  return doubles;
}

ArgList baseArgs(const std::vector<double>& t, Tolerances tol) {
  return {row(t), row(y0Default), row(pDefault), row(uDefault), row({tol.reltol, tol.abstol, tol.maxtime})};
}

ArgList withSwitch(ArgList list, double switchValue) {
  list.push_back(row({switchValue}));
  return list;
}

std::vector<double> identitySensitivities() {
  std::vector<double> block(sensRows, 0.0);
  // The block holds the parameters' values first, here 9 zeros, then a 3 by 3 identity whose
  // diagonal is 4 apart: the ones land at indices 9, 13 and 17 of 18.
  for (int j = 0; j < numStates; ++j) block[numParams * numStates + j * (numStates + 1)] = 1.0;
  return block;
}

std::unique_ptr<Args> build(const ArgList& list) {
  auto args = std::make_unique<Args>();
  // List order becomes argument position.
  for (const Arg& arg : list) {
    switch (arg.kind) {
      case Arg::Doubles: args->matrix(arg.rows, arg.columns, arg.values); break;
      case Arg::OfClass: args->ofClass(arg.classId, arg.rows, arg.columns); break;
      case Arg::Phantom: args->phantom(arg.rows, arg.columns); break;
      case Arg::Sparse: args->sparse(arg.rows, arg.columns, arg.values); break;
      case Arg::Complex: args->complex(arg.rows, arg.columns, arg.values, arg.imaginary); break;
    }
  }
  return args;
}

Result run(const Module& module, int nlhs, const ArgList& list) {
  // The local owner keeps the argument arrays alive until the call has returned.
  auto args = build(list);
  return cellsim_test::call(module, nlhs, *args);
}

std::array<double, numStates> exactState(double t, const std::vector<double>& y0, const std::vector<double>& p) {
  // State 0 relaxes towards p[2] / p[0], so p[0] must not be zero. With the defaults it starts at
  // 0.2 and approaches 1 / 2 = 0.5.
  const double rest = p[2] / p[0];
  const double c = std::cos(p[1] * t);
  const double s = std::sin(p[1] * t);
  return {rest + (y0[0] - rest) * std::exp(-p[0] * t), y0[1] * c + y0[2] * s, -y0[1] * s + y0[2] * c};
}

std::array<double, sensRows> exactSensitivities(double t, const std::vector<double>& y0,
                                                const std::vector<double>& p) {
  const double e = std::exp(-p[0] * t);
  const double c = std::cos(p[1] * t);
  const double s = std::sin(p[1] * t);
  const auto y = exactState(t, y0, p);
  std::array<double, sensRows> S{};
  auto at = [&S](int param, int state) -> double& { return S[param * numStates + state]; };
  // p0, the relaxation rate, moves state 0 only.
  at(0, 0) = -p[2] / (p[0] * p[0]) * (1.0 - e) - t * (y0[0] - p[2] / p[0]) * e;
  // p1, the angular frequency, moves the rotating pair only.
  at(1, 1) = t * y[2];
  // Differentiating the rotation by its rate swaps the pair and brings out a factor t, with the
  // minus sign on state 2.
  at(1, 2) = -t * y[1];
  // p2, the source, moves state 0 only.
  at(2, 0) = (1.0 - e) / p[0];
  // Initial values.
  at(3, 0) = e;
  // The solution is linear in the initial values, so these entries are the rotation's own
  // coefficients and do not depend on y0.
  at(4, 1) = c;
  at(4, 2) = -s;
  at(5, 1) = s;
  at(5, 2) = c;
  return S;
}

std::vector<double> columnOf(const Result& result, int slot, size_t column) {
  const size_t rows = result.rows(slot);
  // Storage runs column by column: with 3 rows, column 2 starts at element 6. The column is not
  // range-checked, so it must exist in the output.
  const double* data = mxGetPr(result.slot(slot)) + column * rows;
  return std::vector<double>(data, data + rows);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  // The empty case is settled first because data() of an empty vector may be null, which memcmp
  // must not be given.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void GatewayTest::SetUp() {
  // The value -1 disarms a fault switch, whereas 0 would make the very next resize or creation
  // fail.
  host::scriptClock({});
  host::failReallocAfter(-1);
  host::failCreateAfter(-1);
}

// Runs even when a fatal assertion ends the test early with a fault still armed.
void GatewayTest::TearDown() { SetUp(); }

}  // namespace gateway_test
