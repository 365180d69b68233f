#include "common.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace bench {

std::vector<double> readValues(const std::string& path, size_t expected) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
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
    status.ignore(4096, '\n');
  }
  return -1;
}

}  // namespace bench
