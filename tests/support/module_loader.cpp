/*
 * Loads a module from disk, builds its arguments through the host and calls its entry between two
 * readings of the host's state. Args collects arrays in call order and destroys them with itself.
 * The free function call snapshots those arrays and reads the live counters first, runs the entry,
 * then compares everything again. Output arrays end up in the Result, whose destructor frees them.
 */
#include "module_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace cellsim_test {

Module::Module(const std::string& path) {
  // RTLD_NOW resolves undefined symbols here, so a missing one fails the load instead of a later
  // call. RTLD_LOCAL keeps this module's mexFunction from serving symbol lookups of modules loaded
  // afterwards.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
  entry_ = reinterpret_cast<host::MexFunction>(dlsym(handle_, "mexFunction"));
  if (entry_ == nullptr) throw std::runtime_error(path + " has no mexFunction");
}

// Pointers obtained from entry() or symbol() must not be used once the Module is gone.
Module::~Module() { dlclose(handle_); }

void* Module::symbol(const char* name) const { return dlsym(handle_, name); }

Args::~Args() {
  for (mxArray* array : arrays_) mxDestroyArray(array);
}

Args& Args::add(mxArray* array) {
  arrays_.push_back(array);
  return *this;
}

// Values are read column by column: in a 2 by 3 matrix, values[2] is row 0 of column 1.
Args& Args::matrix(size_t rows, size_t columns, const std::vector<double>& values) {
  mxArray* array = host::createArray(mxDOUBLE_CLASS, rows, columns);
  if (values.size() != rows * columns) throw std::invalid_argument("matrix size");
  if (!values.empty()) std::memcpy(mxGetPr(array), values.data(), values.size() * sizeof(double));
  return add(array);
}

Args& Args::row(const std::vector<double>& values) { return matrix(1, values.size(), values); }
Args& Args::column(const std::vector<double>& values) { return matrix(values.size(), 1, values); }

Args& Args::ofClass(mxClassID classId, size_t rows, size_t columns) {
  return add(host::createArray(classId, rows, columns));
}

Args& Args::phantom(size_t rows, size_t columns) {
  return add(host::createPhantomArray(mxDOUBLE_CLASS, rows, columns));
}

Args& Args::sparse(size_t rows, size_t columns, const std::vector<double>& values) {
  return add(host::createSparse(rows, columns, values));
}

Args& Args::complex(size_t rows, size_t columns, const std::vector<double>& real,
                    const std::vector<double>& imaginary) {
  return add(host::createComplex(rows, columns, real, imaginary));
}

std::vector<double> valuesOf(const mxArray* array) {
  const double* data = mxGetPr(array);
  return std::vector<double>(data, data + mxGetNumberOfElements(array));
}

Result::~Result() {
  for (mxArray* array : slots)
    if (array != nullptr) mxDestroyArray(array);
}

// The source must end up without slots, or both destructors would destroy the same arrays.
Result::Result(Result&& other) noexcept : outcome(std::move(other.outcome)), slots(std::move(other.slots)) {
  other.slots.clear();
}

size_t Result::rows(int i) const { return mxGetM(slots.at(i)); }
size_t Result::columns(int i) const { return mxGetN(slots.at(i)); }
std::vector<double> Result::values(int i) const { return valuesOf(slots.at(i)); }
// Storage is column-major: with 3 rows, row 1 of column 2 is element 2 * 3 + 1 = 7. Only the slot
// index is range-checked.
double Result::at(int i, size_t row, size_t column) const {
  return mxGetPr(slots.at(i))[column * mxGetM(slots.at(i)) + row];
}

namespace {


// Argument contents as raw bytes, so that NaN payloads and signed zeros count.
std::vector<std::vector<unsigned char>> snapshot(Args& args) {
  std::vector<std::vector<unsigned char>> copies;
  for (int i = 0; i < args.count(); ++i) {
    const mxArray* array = args.at(i);
    std::vector<unsigned char> bytes;
    // Arrays of other classes, without data, or of 2^26 elements and more add only their dimension
    // bytes, which bounds the copying.
    if (mxIsDouble(array) && mxGetPr(array) != nullptr && mxGetNumberOfElements(array) < (1u << 26)) {
      const size_t stored = host::storedValues(array) * sizeof(double);
      const auto* data = reinterpret_cast<const unsigned char*>(mxGetPr(array));
      bytes.assign(data, data + stored);
      if (const double* imaginary = host::imaginaryPart(array)) {
        const auto* more = reinterpret_cast<const unsigned char*>(imaginary);
        bytes.insert(bytes.end(), more, more + stored);
      }
    }
    // The dimensions are included so that a reshape from 2 by 3 to 3 by 2 shows even when the data
    // stay the same.
    bytes.push_back(static_cast<unsigned char>(mxGetM(array) & 0xff));
    bytes.push_back(static_cast<unsigned char>(mxGetN(array) & 0xff));
    copies.push_back(std::move(bytes));
  }
  return copies;
}

}  // namespace

Result call(const Module& module, int nlhs, Args& args) {
  const long arraysBefore = host::liveArrays();
  const long detachedBefore = host::detachedBlocks();
  const auto before = snapshot(args);

  // Two spare slots beyond what may be written, to catch writes past them.
  const int writable = nlhs > 1 ? nlhs : 1;
  // Slot 0 may be filled even when nlhs is 0, so that case gets 3 slots; nlhs 3 gets 5.
  std::vector<mxArray*> slots(static_cast<size_t>(writable) + 2, nullptr);
  Result result;
  result.outcome = host::call(module.entry(), nlhs, slots.data(), args.count(), args.data());

  // These checks are non-fatal, so the outputs still reach the Result that will destroy them.
  EXPECT_EQ(slots[writable], nullptr) << "slot beyond the requested outputs written";
  EXPECT_EQ(slots[writable + 1], nullptr) << "slot beyond the requested outputs written";
  slots.resize(writable);
  long filled = 0;
  for (mxArray* array : slots) {
    if (array == nullptr) continue;
    ++filled;
    EXPECT_TRUE(host::isLiveArray(array)) << "slot holds no live array";
  }
  if (result.outcome.raised) {
    EXPECT_EQ(filled, 0) << "a failed call filled output slots";
  }
  // Outputs are still alive here, so 10 arrays before and 3 filled slots require 13. One array
  // placed in two slots is counted twice in filled and fails this.
  EXPECT_EQ(host::liveArrays(), arraysBefore + filled) << "arrays left alive besides the outputs";
  EXPECT_EQ(host::detachedBlocks(), detachedBefore) << "allocator blocks left behind";
  EXPECT_EQ(snapshot(args), before) << "an argument array was changed";
  result.slots = std::move(slots);
  return result;
}

}  // namespace cellsim_test
