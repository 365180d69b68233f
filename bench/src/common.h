// Small pieces every benchmark row uses: the fixture, wall-clock timing,
// medians and ratios, the process's peak resident memory, and the number
// formats of the results table.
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

double ratioOfMedians(const std::vector<double>& a, const std::vector<double>& b);
// Median of the ratios of runs taken back to back, repetition by repetition:
// drifts of a shared machine between repetitions cancel.
double pairedRatio(const std::vector<double>& a, const std::vector<double>& b);

bool sameBits(const std::vector<double>& a, const std::vector<double>& b);

// values holds `rows` rows column by column; writes one line per row.
void writeMatrix(const std::string& path, const std::vector<double>& values, size_t rows);

std::string fmt(const char* format, double value);
// Seconds in s, ms, µs or ns, 3 digits; "n/a" for NaN.
std::string fmtTime(double seconds);
// "fixed times 0:1 ms:10 s (10001 points", for a row's inputs; the caller
// closes the parenthesis, after anything it adds.
std::string gridText(double step, double last, size_t points);
// %g without the exponent's leading zero: 1e-6, not 1e-06 (and 1e-4, not
// 0.0001).
std::string num(double value);
std::string tolText(double reltol, double abstol);

}  // namespace bench

#endif
