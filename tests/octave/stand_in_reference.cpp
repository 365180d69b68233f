// Calls every deliverable through the stand-in host and records each call,
// arguments and results, as raw doubles. same_numbers_test.m replays the
// recorded calls in Octave: both builds must give the same bits.
//
// File <model>_<case>.bin, native byte order:
//   int64 argument count, then per argument: int64 n, n doubles;
//   int64 output count, then per output: int64 rows, int64 columns, values.
#include "module_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cellsim_test::Args;
using cellsim_test::Module;

struct Case {
  const char* name;
  std::vector<double> t;
  std::vector<double> tolerances;
  bool sensitivities;
};

// One case per kind of run. The free-step span holds an upstroke; the
// sensitivity span is short, since the same calls also run under valgrind.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"single_time", {0.5}, {1e-6, 1e-6, 100.0}, false},
      {"free_step", {0.0, 1.0}, {1e-6, 1e-6, 100.0}, false},
      {"fixed_times_sensitivities", {0.0, 0.005, 0.01, 0.015, 0.02}, {1e-6, 1e-8, 100.0}, true},
  };
  return all;
}

std::vector<double> readColumn(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<double> values;
  double value = 0.0;
  while (in >> value) values.push_back(value);
  return values;
}

void putCount(std::ofstream& out, size_t n) {
  const auto value = static_cast<int64_t>(n);
  out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

void putValues(std::ofstream& out, const double* data, size_t n) {
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n * sizeof(double)));
}

class StandInReference : public ::testing::TestWithParam<const char*> {};

TEST_P(StandInReference, RecordsEveryKindOfRun) {
  const std::string model = GetParam();
  Module module(std::string(CELLSIM_MODULE_DIR) + "/cellsim_" + model + ".mexa64");
  const std::string data = CELLSIM_TEST_DATA_DIR;
  const std::vector<double> y0 = readColumn(data + "/" + model + "_y0.csv");
  const std::vector<double> p = readColumn(data + "/" + model + "_p.csv");

  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<double>> arguments = {c.t, y0, p, {0.0}, c.tolerances};
    if (c.sensitivities) arguments.push_back({1.0});
    Args args;
    for (const auto& values : arguments) args.row(values);
    const int nlhs = c.sensitivities ? 3 : 2;
    auto result = cellsim_test::call(module, nlhs, args);
    ASSERT_FALSE(result.raised()) << result.console() << result.error();

    std::ofstream out(std::string(CELLSIM_REFERENCE_DIR) + "/" + model + "_" + c.name + ".bin", std::ios::binary);
    putCount(out, arguments.size());
    for (const auto& values : arguments) {
      putCount(out, values.size());
      putValues(out, values.data(), values.size());
    }
    putCount(out, static_cast<size_t>(nlhs));
    for (int i = 0; i < nlhs; ++i) {
      putCount(out, result.rows(i));
      putCount(out, result.columns(i));
      putValues(out, mxGetPr(result.slot(i)), result.rows(i) * result.columns(i));
    }
    ASSERT_TRUE(out.good());
  }
}

INSTANTIATE_TEST_SUITE_P(Models, StandInReference, ::testing::Values("wren", "lark", "finch", "heron", "robin"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
