/*
 * Times the model's right-hand side and a replay of its recorded math calls as two Google
 * Benchmark loops, and compares them. readMathCalls parses the recording, variants turns it into
 * perturbed argument sets, and runRhsBench registers the loops in alternating order and runs them.
 * Collector gathers the timings by loop name, so entry i of "rhs" and entry i of "math" form one
 * pair; its results are read once the run has finished.
 */
#include "rhs_bench.h"

#include "gateway/user_data.h"
#include "model/wren.h"

#include <benchmark/benchmark.h>
#include <nvector/nvector_serial.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace bench {

std::vector<MathCall> readMathCalls(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<MathCall> calls;
  std::string line;
  while (std::getline(in, line)) {
    char name[8] = {0};
    // The recorder writes a second value on each line, 0 for the one-argument functions, so three
    // fields are demanded whatever the function is.
    double x = 0, y = 0;
    // Hex floats: strtod reads them exactly, iostreams do not.
    if (std::sscanf(line.c_str(), "%7s %la %la", name, &x, &y) != 3)
      throw std::runtime_error("bad line in " + path + ": " + line);
    calls.push_back({name, x, y});
  }
  return calls;
}

namespace {

// The recorded arguments, by function, in several slightly different copies
// so that no two consecutive passes see the same inputs.
struct Arguments {
  std::vector<double> exp, log, sqrt, powBase, powExponent;
};

std::vector<Arguments> variants(const std::vector<MathCall>& calls, int count) {
  std::vector<Arguments> out(static_cast<size_t>(count));
  for (int v = 0; v < count; ++v) {
    // Relative moves of up to 1.5e-6 keep every argument in its own range.
    const double f = 1 + 1e-7 * v;
    // Copy 0 has the factor 1 and so holds the recorded values themselves.
    Arguments& a = out[static_cast<size_t>(v)];
    for (const MathCall& c : calls) {
      if (c.function == "exp")
        a.exp.push_back(c.x * f);
      else if (c.function == "log")
        a.log.push_back(c.x * f);
      else if (c.function == "sqrt")
        a.sqrt.push_back(c.x * f);
      else if (c.function == "pow") {
        // Only the base is moved: an exponent such as 2 stays exactly 2 in every copy.
        a.powBase.push_back(c.x * f);
        a.powExponent.push_back(c.y);
      } else {
        throw std::runtime_error("unknown function " + c.function);
      }
    }
  }
  return out;
}

// Keeps the iteration runs (one per repetition) of every benchmark.
class Collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates such as means are passed over, so that only measured times enter the vectors.
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.error_occurred) throw std::runtime_error(run.benchmark_name() + ": " + run.error_message);
      std::vector<double>& times = byName_[run.run_name.function_name];
      // The adjusted time is per iteration and in the benchmark's own unit, which is nanoseconds
      // because both loops ask for kNanosecond.
      times.push_back(run.GetAdjustedRealTime());
      iterations_[run.run_name.function_name] = static_cast<long>(run.iterations);
    }
  }
  // Median over the pairs of rhs time / math time.
  double pairedRatio() const {
    const std::vector<double>& a = byName_.at("rhs");
    const std::vector<double>& b = byName_.at("math");
    std::vector<double> ratios;
    // Pairs by index: rhs times 10 and 12 against math times 5 and 4 give the ratios 2 and 3. A
    // surplus entry on either side is left out.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
    return median(ratios);
  }
  TimedLoop result(const std::string& name) const {
    TimedLoop loop;
    auto found = byName_.find(name);
    if (found == byName_.end()) throw std::runtime_error("no result for " + name);
    loop.medianNs = median(found->second);
    loop.repetitions = static_cast<int>(found->second.size());
    loop.iterations = iterations_.at(name);
    return loop;
  }

 private:
  std::map<std::string, std::vector<double>> byName_;
  std::map<std::string, long> iterations_;
};

}  // namespace

RhsBenchResult runRhsBench(const Fixture& fixture, const std::vector<MathCall>& calls, int repetitions,
                           double minSeconds) {
  SUNContext context = nullptr;
  if (SUNContext_Create(nullptr, &context) != 0) throw std::runtime_error("SUNContext_Create failed");
  // N_VMake_Serial wraps the array it is given and does not copy it, so this copy must outlive y.
  std::vector<double> yStorage = fixture.y0;
  std::vector<double> p = fixture.p;
  N_Vector y = N_VMake_Serial(wren::numStates, yStorage.data(), context);
  N_Vector ydot = N_VNew_Serial(wren::numStates, context);
  double u = 0;
  UserData data{&u, p.data()};

  const std::vector<Arguments> inputs = variants(calls, 16);

  // One repetition each, registered in pairs: the two loops alternate in
  // time, so a slow phase of the shared machine falls on both of a pair.
  for (int r = 0; r < repetitions; ++r) {
    // The loops capture by reference and run only inside RunSpecifiedBenchmarks, so the vectors,
    // the user data and the inputs must all stay alive until then.
    benchmark::RegisterBenchmark("rhs", [&](benchmark::State& state) {
      for (auto _ : state) {
        wren::rhs(0.0, y, ydot, &data);
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("math", [&](benchmark::State& state) {
      size_t pass = 0;
      for (auto _ : state) {
        const Arguments& a = inputs[pass++ % inputs.size()];
        double sum = 0;
        for (double x : a.exp) sum += std::exp(x);
        for (double x : a.log) sum += std::log(x);
        for (size_t i = 0; i < a.powBase.size(); ++i) sum += std::pow(a.powBase[i], a.powExponent[i]);
        for (double x : a.sqrt) sum += std::sqrt(x);
        // Without a visible use of the sum the compiler could drop the math calls being timed.
        benchmark::DoNotOptimize(sum);
      }
    })->Unit(benchmark::kNanosecond);
  }
  std::string minTime = "--benchmark_min_time=" + std::to_string(minSeconds);
  std::string name = "cellsim_bench";
  // Initialize takes a writable argument array, hence the named strings; the minimum time reaches
  // the library as a command-line flag.
  char* argv[] = {&name[0], &minTime[0], nullptr};
  int argc = 2;
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // The registrations are global to the library. Clearing them drops the lambdas that refer to
  // this call's locals, and a later call starts from an empty list.
  benchmark::ClearRegisteredBenchmarks();

  N_VDestroy(ydot);
  N_VDestroy(y);
  SUNContext_Free(&context);
  return {collector.result("rhs"), collector.result("math"), collector.pairedRatio()};
}

}  // namespace bench
