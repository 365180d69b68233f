// The dimensions compiled into each deliverable, as its usage text and its
// length checks show them.
#include "gateway_test_support.h"

namespace gateway_test {
namespace {

// The three counts are the expected values that the module's own output is compared with, so a row
// of the table below has to change together with the dimensions compiled into that module.
struct Deliverable {
  const char* name;
  const char* path;  // null when this configuration does not build it
  int numStates, numParams, numInputs;
};

std::ostream& operator<<(std::ostream& out, const Deliverable& d) { return out << d.name; }

#ifndef CELLSIM_MODULE_WREN
// The null fallback keeps the row in the table when the build defines no path, so the deliverable
// shows up as skipped instead of vanishing from the run.
#define CELLSIM_MODULE_WREN nullptr
#endif
#ifndef CELLSIM_MODULE_LARK
#define CELLSIM_MODULE_LARK nullptr
#endif
#ifndef CELLSIM_MODULE_FINCH
#define CELLSIM_MODULE_FINCH nullptr
#endif
#ifndef CELLSIM_MODULE_HERON
#define CELLSIM_MODULE_HERON nullptr
#endif
#ifndef CELLSIM_MODULE_ROBIN
#define CELLSIM_MODULE_ROBIN nullptr
#endif

class Dimensions : public GatewayTest, public ::testing::WithParamInterface<Deliverable> {};

TEST_P(Dimensions, AppearInTheUsageTextAndTheLengthChecks) {
  const Deliverable& d = GetParam();
  // This has to come before the Module is constructed, since there is no path to load from.
  if (d.path == nullptr) GTEST_SKIP() << d.name << " is not built in this configuration";
  const Module module(d.path);

  // A call with no arguments prints the usage text and returns normally, leaving its one requested
  // output slot null.
  Result usage = run(module, 1, {});
  EXPECT_FALSE(usage.raised());
  EXPECT_EQ(usage.console(), "Call function as:\ny = funcName(t, y0[" + std::to_string(d.numStates) + "], p[" +
                                 std::to_string(d.numParams) + "], u[" + std::to_string(d.numInputs) +
                                 "], [reltol, abstol, maxtime])\n");
  EXPECT_EQ(usage.slot(0), nullptr);

  const Arg t = row({0.0, 1.0, 2.0});
  const Arg tol = row({1e-6, 1e-8, 10.0});
  // The correct y0 is a column while p and u are rows, so the later cases also need a column to
  // pass the length check.
  const Arg y0 = column(std::vector<double>(d.numStates, 0.0));
  const Arg p = zeros(d.numParams);
  const Arg u = zeros(d.numInputs);
  struct Case {
    ArgList args;
    std::string line;
  };
  const std::string expected = " has incorrect length! Expected ";
  // Each case spoils one vector and keeps the others right, so the message can only come from that
  // vector. For wren the lengths are 24 instead of 23, 51 instead of 52, and 2 instead of 1.
  const std::vector<Case> cases = {
      {{t, zeros(d.numStates + 1), p, u, tol},
       "ERROR: Initial condition vector" + expected + std::to_string(d.numStates) + ", found " +
           std::to_string(d.numStates + 1)},
      {{t, y0, zeros(d.numParams - 1), u, tol},
       "ERROR: Parameter vector" + expected + std::to_string(d.numParams) + ", found " +
           std::to_string(d.numParams - 1)},
      {{t, y0, p, zeros(d.numInputs + 1), tol},
       "ERROR: Input vector" + expected + std::to_string(d.numInputs) + ", found " + std::to_string(d.numInputs + 1)},
  };
  for (const Case& c : cases) {
    Result result = run(module, 2, c.args);
    EXPECT_TRUE(result.raised());
    // These length messages arrive on the console with an empty error text, whereas the yS0
    // message below is the error text itself.
    EXPECT_EQ(result.console(), c.line);
    EXPECT_EQ(result.error(), "");
  }
  // A yS0 one value short of numStates * numSens.
  const int sensValues = d.numStates * (d.numStates + d.numParams);
  // The row holding 1.0 is the sensitivity switch, which makes yS0 count. For wren the right
  // length is 23 * (23 + 52) = 1725, so 1724 values are passed.
  Result shortYS0 = run(module, 3, {t, y0, p, u, tol, row({1.0}), zeros(sensValues - 1)});
  EXPECT_EQ(shortYS0.error(), "Initial condition vector for sensitivity analysis is of incorrect length!");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Dimensions,
                         ::testing::Values(Deliverable{"wren", CELLSIM_MODULE_WREN, 23, 52, 1},
                                           Deliverable{"lark", CELLSIM_MODULE_LARK, 23, 51, 1},
                                           Deliverable{"finch", CELLSIM_MODULE_FINCH, 23, 52, 1},
                                           Deliverable{"heron", CELLSIM_MODULE_HERON, 23, 51, 1},
                                           Deliverable{"robin", CELLSIM_MODULE_ROBIN, 20, 50, 1}),
                         [](const ::testing::TestParamInfo<Deliverable>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and use only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace gateway_test
