// Shared pieces of the gateway tests: the built test modules, argument lists
// that tests vary one position at a time, and the test model's closed-form
// solution with its sensitivities.
#ifndef CELLSIM_TESTS_GATEWAY_TEST_SUPPORT_H
#define CELLSIM_TESTS_GATEWAY_TEST_SUPPORT_H

#include "module_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace gateway_test {

using cellsim_test::Args;
using cellsim_test::Module;
using cellsim_test::Result;

// The test model's dimensions, as compiled into it.
constexpr int numStates = 3;
constexpr int numParams = 3;
constexpr int numInputs = 2;
constexpr int numSens = numParams + numStates;
constexpr int sensRows = numStates * numSens;
constexpr int blockSize = 4;

const Module& testModel();
// The same model with free-step outputs capped at 20 columns (whole blocks).
const Module& cappedModel();
// Capped at 22 columns: the last block can only be partly used.
const Module& partlyCappedModel();
// Blocks of 8 columns, with storage that starts at one column and doubles;
// capped at 30 columns.
const Module& growingModel();
constexpr int growingBlockSize = 8;

// One argument array, described so that a list of them can be varied per case.
struct Arg {
  enum Kind { Doubles, OfClass, Phantom, Sparse, Complex } kind = Doubles;
  mxClassID classId = mxDOUBLE_CLASS;
  size_t rows = 0;
  size_t columns = 0;
  std::vector<double> values;
  std::vector<double> imaginary;  // Complex only
};

Arg row(const std::vector<double>& values);
Arg column(const std::vector<double>& values);
Arg matrix(size_t rows, size_t columns, const std::vector<double>& values);
Arg ofClass(mxClassID classId, size_t rows, size_t columns);
Arg phantom(size_t rows, size_t columns);  // a double array without storage
Arg emptyDoubles();                         // 0 x 0 double
Arg zeros(size_t count);                    // a row of `count` zeros
// The same values, of the same shape, as a sparse array, or as a complex
// one with this imaginary part in every element.
Arg sparse(Arg doubles);
Arg complexWith(Arg doubles, double imaginary);

using ArgList = std::vector<Arg>;

struct Tolerances {
  double reltol = 1e-10;
  double abstol = 1e-12;
  double maxtime = 100.0;
};

// The test problem: chosen so that every state moves and every sensitivity
// is non-trivial over a few time units.
inline const std::vector<double> y0Default{0.2, 1.0, 0.5};
inline const std::vector<double> pDefault{2.0, 3.0, 1.0};
inline const std::vector<double> uDefault{0.0, 0.0};

// The five required arguments.
ArgList baseArgs(const std::vector<double>& t, Tolerances tol = {});
// The same with the sensitivity switch (and optionally yS0) appended.
ArgList withSwitch(ArgList list, double switchValue);

// The built-in initial sensitivity block: zeros, identity for the initial values.
std::vector<double> identitySensitivities();

std::unique_ptr<Args> build(const ArgList& list);
// Builds the arguments, calls the module and runs the per-call checks.
Result run(const Module& module, int nlhs, const ArgList& list);

// The closed-form solution at time t from time 0.
std::array<double, numStates> exactState(double t, const std::vector<double>& y0 = y0Default,
                                         const std::vector<double>& p = pDefault);
// Its sensitivities (row s*numStates + i: state i to sensitivity parameter
// s), with the identity as initial sensitivity of the initial values.
std::array<double, sensRows> exactSensitivities(double t, const std::vector<double>& y0 = y0Default,
                                                const std::vector<double>& p = pDefault);

// Column `column` of output slot `slot`.
std::vector<double> columnOf(const Result& result, int slot, size_t column);

// Bitwise equality, so that signed zeros and NaN payloads count.
bool sameBits(double a, double b);
bool sameBits(const std::vector<double>& a, const std::vector<double>& b);

// Resets the host's fault switches and scripted clock around every test, so
// that an armed fault cannot leak from one test into the next.
class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace gateway_test

#endif
