// Loading a built module into the stand-in host and calling it as the host
// would, with the checks every call must pass: arguments unchanged, nothing
// left alive but the outputs, no slot written beyond those asked for.
#ifndef CELLSIM_TESTS_MODULE_LOADER_H
#define CELLSIM_TESTS_MODULE_LOADER_H

#include "host_testing.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cellsim_test {

class Module {
 public:
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  host::MexFunction entry() const { return entry_; }
  void* symbol(const char* name) const;

 private:
  void* handle_;
  host::MexFunction entry_;
};

// Argument arrays owned by a test.
class Args {
 public:
  Args() = default;
  ~Args();
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  Args& row(const std::vector<double>& values);
  Args& column(const std::vector<double>& values);
  Args& matrix(size_t rows, size_t columns, const std::vector<double>& values);
  Args& scalar(double value) { return row({value}); }
  Args& ofClass(mxClassID classId, size_t rows, size_t columns);
  Args& phantom(size_t rows, size_t columns);
  Args& sparse(size_t rows, size_t columns, const std::vector<double>& values);
  Args& complex(size_t rows, size_t columns, const std::vector<double>& real, const std::vector<double>& imaginary);
  Args& add(mxArray* array);

  int count() const { return static_cast<int>(arrays_.size()); }
  const mxArray** data() { return const_cast<const mxArray**>(arrays_.data()); }
  mxArray* at(int i) const { return arrays_[i]; }

 private:
  std::vector<mxArray*> arrays_;
};

// What a call left: its console text, error, and filled output slots (owned,
// destroyed with the result).
struct Result {
  host::CallOutcome outcome;
  std::vector<mxArray*> slots;
  ~Result();
  Result() = default;
  Result(Result&& other) noexcept;
  Result(const Result&) = delete;

  bool raised() const { return outcome.raised; }
  const std::string& error() const { return outcome.errorText; }
  const std::string& console() const { return outcome.console; }
  mxArray* slot(int i) const { return slots[i]; }
  size_t rows(int i) const;
  size_t columns(int i) const;
  std::vector<double> values(int i) const;
  double at(int i, size_t row, size_t column) const;
};

// Calls the module's entry with `nlhs` requested outputs and checks what
// every call must leave behind.
Result call(const Module& module, int nlhs, Args& args);

std::vector<double> valuesOf(const mxArray* array);

}  // namespace cellsim_test

#endif
