// One right-hand-side evaluation of the reference model against the cost of
// the exp, log, pow and sqrt calls it makes, with Google Benchmark.
#ifndef CELLSIM_BENCH_RHS_BENCH_H
#define CELLSIM_BENCH_RHS_BENCH_H

#include "common.h"

#include <string>
#include <vector>

namespace bench {

struct MathCall {
  std::string function;  // exp, log, pow or sqrt
  double x;
  double y;  // pow's exponent
};

// The calls recorded by the counting build, in call order.
std::vector<MathCall> readMathCalls(const std::string& path);

struct TimedLoop {
  double medianNs = 0;  // per evaluation, median over repetitions
  int repetitions = 0;
  long iterations = 0;  // in the last repetition
};

struct RhsBenchResult {
  TimedLoop rhs;
  TimedLoop math;
  double ratio = 0;  // median of the per-pair ratios rhs / math
};

RhsBenchResult runRhsBench(const Fixture& fixture, const std::vector<MathCall>& calls, int repetitions,
                           double minSeconds);

}  // namespace bench

#endif
