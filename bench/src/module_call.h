// Calling a built module through the stand-in host, as the host would: the
// argument arrays are made once, and only the entry call itself is timed.
#ifndef CELLSIM_BENCH_MODULE_CALL_H
#define CELLSIM_BENCH_MODULE_CALL_H

#include "common.h"
#include "host_testing.h"

#include <exception>
#include <string>
#include <vector>

namespace bench {

class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  host::MexFunction entry() const { return entry_; }

 private:
  void* handle_;
  host::MexFunction entry_;
};

struct ModuleRun {
  std::vector<double> times;
  std::vector<double> states;         // numStates rows, column-major
  std::vector<double> sensitivities;  // numStates·numSens rows, when asked for
  double seconds = 0;                 // the entry call alone
  std::string console;
};

struct ModuleArguments {
  std::vector<double> t;
  std::vector<double> y0;
  std::vector<double> p;
  double reltol = 1e-6;
  double abstol = 1e-8;
  double maxtime = 1e9;
  bool sensitivities = false;
};

// Throws with the module's console text and error when the call raises.
ModuleRun callModule(const LoadedModule& module, const ModuleArguments& args);

// A fixed-times or free-step call from a model's fixture.
ModuleArguments fixtureArguments(const Fixture& f, const std::vector<double>& times, double reltol, double abstol);

// The first line of what callModule threw, without its prefix: the
// module's own message for a table.
std::string failureText(const std::exception& e);

}  // namespace bench

#endif
