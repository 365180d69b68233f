/*
 * Stateless helpers for the rows: they read number files and check their length, build output
 * times, reduce repeated timings to medians and ratios, compare trajectories and format figures.
 * Missing timings pass through as NaN, from median() to the "n/a" of fmtTime().
 */
#include "common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bench {

std::vector<double> readValues(const std::string& path, size_t expected) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  // The loop stops at the end of the file and at text that is no number; the end-of-file flag
  // tells them apart.
  if (!in.eof()) throw std::runtime_error("unreadable value in " + path);
  if (values.size() != expected)
    throw std::runtime_error(path + ": expected " + std::to_string(expected) + " values, found " +
                             std::to_string(values.size()));
  return values;
}

Fixture readFixture(const std::string& dataDir, const std::string& model, size_t numParams,
                    size_t numStates) {
  return {readValues(dataDir + "/" + model + "_p.csv", numParams),
          readValues(dataDir + "/" + model + "_y0.csv", numStates)};
}

// The number of steps is rounded, not truncated: 0.3 / 0.1 gives slightly less than 3 in doubles,
// yet the grid needs 3 steps and thus 4 times.
std::vector<double> grid(double first, double last, double step) {
  // Times as first + k·step, not by accumulation, so that the grid is the
  // same wherever it is rebuilt (the Octave side builds it the same way).
  const long n = std::lround((last - first) / step);
  std::vector<double> times(static_cast<size_t>(n) + 1);
  for (long k = 0; k <= n; ++k) times[static_cast<size_t>(k)] = first + static_cast<double>(k) * step;
  return times;
}

double median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
    // Drops the rest of the line, so that the next word read is a key again.
    status.ignore(4096, '\n');
  }
  return -1;
}

double ratioOfMedians(const std::vector<double>& a, const std::vector<double>& b) {
  return median(a) / median(b);
}

// Runs without a partner are left out. For a = {2, 6} and b = {1, 2} the ratios are 2 and 3,
// giving 2.5, where ratioOfMedians() gives 4 / 1.5, about 2.67.
double pairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return median(r);
}

// Stricter than ==, as 0.0 and -0.0 differ here, while NaNs with equal bits match.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void writeMatrix(const std::string& path, const std::vector<double>& values, size_t rows) {
  std::ofstream out(path);
  // 17 significant digits are enough to read back the same double.
  out.precision(17);
  // rows must not be zero.
  const size_t columns = values.size() / rows;
  for (size_t i = 0; i < rows; ++i) {
    for (size_t k = 0; k < columns; ++k) out << (k ? " " : "") << values[k * rows + i];
    out << "\n";
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string fmt(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string gridText(double step, double last, size_t points) {
  return "fixed times 0:" + fmt("%g", step * 1e3) + " ms:" + fmt("%g", last) + " s (" + std::to_string(points) +
         " points";
}

std::string fmtTime(double seconds) {
  if (!(seconds == seconds)) return "n/a";
  if (seconds >= 1) return fmt("%.3g s", seconds);
  if (seconds >= 1e-3) return fmt("%.3g ms", seconds * 1e3);
  if (seconds >= 1e-6) return fmt("%.3g µs", seconds * 1e6);
  return fmt("%.3g ns", seconds * 1e9);
}

std::string num(double value) {
  // %g writes 1e-4 as 0.0001: the exponent form there too, as below it.
  const double magnitude = std::fabs(value);
  std::string s = fmt(magnitude >= 1e-4 && magnitude < 1e-3 ? "%.5e" : "%g", value);
  // Strips the padding of %.5e: 2.5e-4 arrives as "2.50000e-04" and becomes "2.5e-04"; the next
  // loop makes it "2.5e-4".
  for (size_t e = s.find('e'); e != std::string::npos && e > 0 && (s[e - 1] == '0' || s[e - 1] == '.');
       e = s.find('e'))
    s.erase(e - 1, 1);
  for (const char* from : {"e-0", "e+0"}) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.erase(at + 2, 1);
  }
  return s;
}

std::string tolText(double reltol, double abstol) {
  return "reltol " + num(reltol) + ", abstol " + num(abstol);
}

}  // namespace bench
