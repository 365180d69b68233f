/*
 * Loads a built module as a shared library and calls its mexFunction through the host. callModule
 * packs the arguments into row arrays, times the entry call, unpacks the outputs and throws if the
 * call raised; failureText later recovers a one-line message from that exception. A LoadedModule
 * must outlive every use of its entry pointer, since its destructor closes the library.
 */
#include "module_call.h"

#include "common.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace bench {

LoadedModule::LoadedModule(const std::string& path) {
  // RTLD_NOW resolves the symbols here, so an unresolved one fails the load and not a timed call;
  // RTLD_LOCAL keeps one module's symbols from serving another loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  entry_ = reinterpret_cast<host::MexFunction>(dlsym(handle_, "mexFunction"));
  if (entry_ == nullptr) throw std::runtime_error(path + " has no mexFunction");
}

LoadedModule::~LoadedModule() { dlclose(handle_); }

namespace {

const std::string failurePrefix = "module call failed: ";

mxArray* row(const std::vector<double>& values) {
  mxArray* array = host::createArray(mxDOUBLE_CLASS, 1, values.size());
  if (!values.empty()) std::memcpy(mxGetPr(array), values.data(), values.size() * sizeof(double));
  return array;
}

std::vector<double> valuesOf(const mxArray* array) {
  if (array == nullptr) return {};
  const double* data = mxGetPr(array);
  return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

}  // namespace

ModuleArguments fixtureArguments(const Fixture& f, const std::vector<double>& times, double reltol, double abstol) {
  ModuleArguments a;
  a.t = times;
  a.y0 = f.y0;
  a.p = f.p;
  a.reltol = reltol;
  a.abstol = abstol;
  return a;
}

ModuleRun callModule(const LoadedModule& module, const ModuleArguments& a) {
  std::vector<mxArray*> in = {row(a.t), row(a.y0), row(a.p), row({0.0}),
                              row({a.reltol, a.abstol, a.maxtime})};
  if (a.sensitivities) in.push_back(row({1.0}));
  const int nlhs = a.sensitivities ? 3 : 2;
  mxArray* out[3] = {nullptr, nullptr, nullptr};

  ModuleRun run;
  host::CallOutcome outcome;
  run.seconds = timeIt([&] {
    outcome = host::call(module.entry(), nlhs, out, static_cast<int>(in.size()),
                         const_cast<const mxArray**>(in.data()));
  });
  // The inputs are freed before the raised check, so the throw below does not leak them.
  for (mxArray* array : in) mxDestroyArray(array);
  run.console = outcome.console;
  if (outcome.raised) throw std::runtime_error(failurePrefix + outcome.console + outcome.errorText);
  run.times = valuesOf(out[0]);
  run.states = valuesOf(out[1]);
  run.sensitivities = valuesOf(out[2]);
  for (mxArray* array : out) mxDestroyArray(array);
  return run;
}

std::string failureText(const std::exception& e) {
  std::string line = e.what();
  // For "module call failed: A\nB" this cut leaves "module call failed: A" and the erase leaves
  // "A"; a text without the prefix keeps its whole first line.
  line = line.substr(0, line.find('\n'));
  if (line.rfind(failurePrefix, 0) == 0) line.erase(0, failurePrefix.size());
  return line;
}

}  // namespace bench
