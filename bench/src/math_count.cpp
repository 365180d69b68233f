// Counts the exp, log, pow and sqrt calls that one right-hand-side
// evaluation of the reference model makes, and records their arguments.
//
// Linked against a copy of the model built with -fno-builtin, so that every
// call in the source is a real call (sqrt included, which the optimised build
// turns into an instruction), with the four functions wrapped by the linker
// (--wrap). Counting is switched on only around the one evaluation.
//
//   cellsim_bench_mathcount <data dir> <output file>
//
// prints "exp N", "log N", "pow N", "sqrt N" and writes one line per call,
// in call order: the function's name and its argument(s) as hex floats.
#include "gateway/user_data.h"
#include "model/wren.h"

#include <nvector/nvector_serial.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
double __real_exp(double);
double __real_log(double);
double __real_pow(double, double);
double __real_sqrt(double);
}

namespace {

struct Call {
  const char* function;
  double x;
  double y;
};

bool counting = false;
std::vector<Call> calls;

void record(const char* function, double x, double y = 0) {
  if (counting) calls.push_back({function, x, y});
}

std::vector<double> readValues(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

}  // namespace

extern "C" {
double __wrap_exp(double x) {
  record("exp", x);
  return __real_exp(x);
}
double __wrap_log(double x) {
  record("log", x);
  return __real_log(x);
}
double __wrap_pow(double x, double y) {
  record("pow", x, y);
  return __real_pow(x, y);
}
double __wrap_sqrt(double x) {
  record("sqrt", x);
  return __real_sqrt(x);
}
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data dir> <output file>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<double> p = readValues(dir + "/wren_p.csv");
  std::vector<double> y0 = readValues(dir + "/wren_y0.csv");
  if (p.size() != wren::numParams || y0.size() != wren::numStates) {
    std::fprintf(stderr, "fixture of wrong size in %s\n", dir.c_str());
    return 1;
  }
  SUNContext context = nullptr;
  SUNContext_Create(nullptr, &context);
  N_Vector y = N_VMake_Serial(wren::numStates, y0.data(), context);
  N_Vector ydot = N_VNew_Serial(wren::numStates, context);
  double u = 0;
  UserData data{&u, p.data()};
  counting = true;
  wren::rhs(0.0, y, ydot, &data);
  counting = false;
  N_VDestroy(ydot);
  N_VDestroy(y);
  SUNContext_Free(&context);

  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  long counts[4] = {0, 0, 0, 0};
  const char* names[4] = {"exp", "log", "pow", "sqrt"};
  for (const Call& c : calls) {
    for (int i = 0; i < 4; ++i)
      if (std::string(c.function) == names[i]) ++counts[i];
    std::fprintf(out, "%s %a %a\n", c.function, c.x, c.y);
  }
  std::fclose(out);
  for (int i = 0; i < 4; ++i) std::printf("%s %ld\n", names[i], counts[i]);
  return 0;
}
