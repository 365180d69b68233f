// Small pieces every benchmark row uses: the fixture, wall-clock timing,
// medians, and the process's peak resident memory.
#ifndef CELLSIM_BENCH_COMMON_H
#define CELLSIM_BENCH_COMMON_H

#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct Fixture {
  std::vector<double> p;
  std::vector<double> y0;
};

// One value per line; throws when a file is missing or has the wrong count.
std::vector<double> readValues(const std::string& path, size_t expected);
Fixture readFixture(const std::string& dataDir, const std::string& model, size_t numParams, size_t numStates);

// Output times first, first + step, ..., up to and including last.
std::vector<double> grid(double first, double last, double step);

double median(std::vector<double> values);

// Seconds taken by f(), on the monotonic clock.
template <class F>
double timeIt(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// VmHWM of this process in KiB (peak resident set), -1 when unreadable.
long peakResidentKiB();

}  // namespace bench

#endif
