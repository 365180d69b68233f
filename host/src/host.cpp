// The stand-in host: arrays, the allocator, console capture, error raising
// by long jump, and the counters and fault switches that tests read.
#include "host_testing.h"
#include "mex.h"

#include <sys/mman.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

// Arrays and allocator blocks are entered in one mutex-guarded registry when made and removed when
// released, which lets the interface functions stop the process on a stale pointer. host::call
// installs a per-thread frame around the module's entry; mexPrintf appends to it, and mexErrMsgTxt
// leaves its text there and jumps back. Fault countdowns and the scripted clock are per thread
// too, so a test sets them on the thread that makes the call. The registry outlives the call, so
// what a module left behind can be counted afterwards.
#define HOST_API __attribute__((visibility("default")))

struct mxArray_tag {
  mxClassID classId;
  size_t rows;
  size_t columns;
  void* data;      // a block of the allocator, or phantom storage, or null
  bool phantom;
  bool sparse = false;       // data holds the nonzero values only
  size_t nonzeros = 0;       // how many, when sparse
  void* imaginary = nullptr; // a block of the allocator, when complex
};

namespace {

// Shared by all threads. The mutex is not recursive, so helpers that lock it themselves (checked,
// allocateBlock, releaseBlock, newArray) must be called before it is taken, not while it is held.
struct Registry {
  std::mutex mutex;
  std::unordered_set<const mxArray*> arrays;
  std::unordered_map<void*, size_t> blocks;  // block -> bytes
};

Registry& registry() {
  static Registry instance;
  return instance;
}

struct CallFrame {
  std::jmp_buf jump;
  std::string errorText;
  std::string console;
};

// Null outside host::call; mexPrintf and mexErrMsgTxt tell by this whether there is a caller to
// report to.
thread_local CallFrame* activeCall = nullptr;
thread_local int reallocCountdown = -1;
thread_local int createCountdown = -1;
thread_local std::vector<std::time_t> clockScript;
thread_local size_t clockPosition = 0;
thread_local long clockReadings = 0;

// Misuse of the interface aborts rather than raising an error, so a test cannot mistake it for an
// error that the module reported.
[[noreturn]] void hostFault(const char* what) {
  std::fprintf(stderr, "stand-in host: %s\n", what);
  std::abort();
}

// Counts down the successes left and fires once. From 2, two calls return false (2 to 1, 1 to 0),
// the third returns true and leaves -1, which disarms it. From 0 the very next call fails.
bool takeFault(int& countdown) {
  if (countdown < 0) return false;
  if (countdown == 0) {
    countdown = -1;
    return true;
  }
  --countdown;
  return false;
}

// Zero for the classes without numeric data.
size_t elementSize(mxClassID classId) {
  switch (classId) {
    case mxDOUBLE_CLASS: return 8;
    case mxSINGLE_CLASS: return 4;
    case mxCHAR_CLASS: return 2;
    case mxLOGICAL_CLASS: return 1;
    default: return 0;
  }
}

// The pointer is looked up before anything reads through it, so a destroyed array is caught
// without touching its freed memory. The lock ends on return: it does not keep another thread from
// destroying the array afterwards.
const mxArray* checked(const mxArray* array) {
  if (array == nullptr) hostFault("null array");
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.arrays.count(array) == 0) hostFault("array is not alive");
  return array;
}

void* allocateBlock(size_t bytes, bool zeroed) {
  // A zero-byte request still gets a distinct block, as hosts give.
  void* block = zeroed ? std::calloc(bytes == 0 ? 1 : bytes, 1) : std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.blocks[block] = bytes;
  return block;
}

void releaseBlock(void* block) {
  if (block == nullptr) return;
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // The entry goes before the memory does. Once freed, the address may be handed to another
    // thread and registered again, and a later erase would drop that new entry.
    if (r.blocks.erase(block) == 0) hostFault("freeing a block the allocator does not hold");
  }
  std::free(block);
}

bool multiplyFits(size_t a, size_t b, size_t* product) {
  return !__builtin_mul_overflow(a, b, product);
}

mxArray* newArray(mxClassID classId, size_t rows, size_t columns, void* data, bool phantom) {
  // The members not listed here keep their defaults, so an array starts full and real;
  // createSparse and createComplex fill in the rest afterwards.
  auto* array = new mxArray_tag{classId, rows, columns, data, phantom};
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.arrays.insert(array);
  return array;
}

}  // namespace

extern "C" {

HOST_API int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring the text uses up an argument list, so the first pass works on a copy and the second
  // on the original.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  if (activeCall != nullptr)
    activeCall->console += text;
  else
    std::fputs(text.c_str(), stdout);
  return length;
}

HOST_API void mexErrMsgTxt(const char* text) {
  if (activeCall == nullptr) hostFault("mexErrMsgTxt outside a call");
  // The text is copied before the jump because it may lie in a stack frame that the jump abandons.
  // Destructors in those frames do not run, so blocks they owned stay registered.
  activeCall->errorText = text != nullptr ? text : "";
  std::longjmp(activeCall->jump, 1);
}

HOST_API bool mxIsDouble(const mxArray* array) { return checked(array)->classId == mxDOUBLE_CLASS; }

HOST_API bool mxIsNumeric(const mxArray* array) {
  const mxClassID id = checked(array)->classId;
  return id == mxDOUBLE_CLASS || id == mxSINGLE_CLASS;
}

HOST_API bool mxIsLogical(const mxArray* array) { return checked(array)->classId == mxLOGICAL_CLASS; }
HOST_API bool mxIsChar(const mxArray* array) { return checked(array)->classId == mxCHAR_CLASS; }
HOST_API bool mxIsSparse(const mxArray* array) { return checked(array)->sparse; }
HOST_API bool mxIsComplex(const mxArray* array) { return checked(array)->imaginary != nullptr; }

HOST_API double* mxGetPr(const mxArray* array) {
  const mxArray* a = checked(array);
  // A real host may end the whole process here.
  if (elementSize(a->classId) == 0) hostFault("asking for the data of an array without numeric data");
  return static_cast<double*>(a->data);
}

HOST_API size_t mxGetM(const mxArray* array) { return checked(array)->rows; }
HOST_API size_t mxGetN(const mxArray* array) { return checked(array)->columns; }

HOST_API size_t mxGetNumberOfElements(const mxArray* array) {
  const mxArray* a = checked(array);
  return a->rows * a->columns;
}

HOST_API mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity) {
  if (complexity != mxREAL) hostFault("complex arrays are not supported");
  // The fault is taken before the size check, so a request that is too large also uses up one
  // count. mxMalloc and mxCalloc share this countdown.
  if (takeFault(createCountdown)) return nullptr;
  size_t count = 0;
  size_t bytes = 0;
  if (!multiplyFits(rows, columns, &count) || !multiplyFits(count, 8, &bytes)) return nullptr;
  void* data = nullptr;
  // An empty matrix such as 0 by 5 has null data and adds no block to the counts, unlike
  // mxMalloc(0).
  if (bytes > 0) {
    data = allocateBlock(bytes, true);
    if (data == nullptr) return nullptr;
  }
  return newArray(mxDOUBLE_CLASS, rows, columns, data, false);
}

HOST_API void mxDestroyArray(mxArray* array) {
  if (array == nullptr) return;
  // Must come before the lock below, since it takes the same mutex. Destroying an array twice
  // normally stops here.
  checked(array);
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.arrays.erase(array);
  }
  if (array->phantom) {
    // The mapping's length is worked out again from the dimensions, so a phantom array must keep
    // those it was created with.
    size_t bytes = array->rows * array->columns * elementSize(array->classId);
    munmap(array->data, bytes);
  } else {
    releaseBlock(array->data);
  }
  releaseBlock(array->imaginary);
  delete array;
}

HOST_API void* mxMalloc(size_t bytes) {
  if (takeFault(createCountdown)) return nullptr;
  return allocateBlock(bytes, false);
}

HOST_API void* mxCalloc(size_t count, size_t size) {
  size_t bytes = 0;
  if (!multiplyFits(count, size, &bytes)) return nullptr;
  if (takeFault(createCountdown)) return nullptr;
  return allocateBlock(bytes, true);
}

HOST_API void* mxRealloc(void* block, size_t bytes) {
  if (takeFault(reallocCountdown)) return nullptr;
  // As with the standard realloc, null means a new block. This branch stays ahead of the lock
  // because allocateBlock takes it.
  if (block == nullptr) return allocateBlock(bytes, false);
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto entry = r.blocks.find(block);
  if (entry == r.blocks.end()) hostFault("resizing a block the allocator does not hold");
  void* moved = std::realloc(block, bytes == 0 ? 1 : bytes);
  if (moved == nullptr) return nullptr;
  // Erase first, then insert: the block may have been resized in place, and erasing last would
  // then remove the entry just written. On failure above, the old block stays valid and
  // registered.
  r.blocks.erase(entry);
  r.blocks[moved] = bytes;
  return moved;
}

HOST_API void mxFree(void* block) { releaseBlock(block); }

HOST_API void mxSetPr(mxArray* array, double* block) {
  checked(array);
  if (block != nullptr) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.blocks.count(block) == 0) hostFault("attaching memory the allocator does not hold");
  }
  // As in the real host, the block attached before is not released here.
  array->data = block;
  // From here on, destroying the array releases its data through the allocator instead of
  // unmapping it.
  array->phantom = false;
}

HOST_API void mxSetM(mxArray* array, mwSize rows) {
  checked(array);
  // Only the claimed size changes, not the storage; the caller keeps the two in step, here and in
  // mxSetN.
  array->rows = rows;
}

HOST_API void mxSetN(mxArray* array, mwSize columns) {
  checked(array);
  array->columns = columns;
}

}  // extern "C"

namespace host {

HOST_API CallOutcome call(MexFunction entry, int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs) {
  if (activeCall != nullptr) hostFault("nested module calls");
  // Thread-local, not automatic: nothing in this frame changes between the
  // jump's set-up and its return.
  static thread_local CallFrame frame;
  frame.errorText.clear();
  frame.console.clear();
  activeCall = &frame;
  CallOutcome outcome;
  // Zero is the direct return, after which the entry runs; mexErrMsgTxt comes back here with 1.
  // Both paths go on to clear activeCall, without which the next call would count as nested.
  if (setjmp(frame.jump) == 0) {
    entry(nlhs, plhs, nrhs, prhs);
    outcome.raised = false;
  } else {
    outcome.raised = true;
  }
  activeCall = nullptr;
  outcome.errorText = frame.errorText;
  outcome.console = frame.console;
  return outcome;
}

HOST_API mxArray* createArray(mxClassID classId, size_t rows, size_t columns) {
  size_t count = 0;
  size_t bytes = 0;
  if (!multiplyFits(rows, columns, &count) || !multiplyFits(count, elementSize(classId), &bytes))
    hostFault("array too large");
  // Test-side creation bypasses the fault countdowns, so preparing inputs does not use up
  // successes meant for the module.
  void* data = bytes > 0 ? allocateBlock(bytes, true) : nullptr;
  if (bytes > 0 && data == nullptr) hostFault("out of memory");
  return newArray(classId, rows, columns, data, false);
}

HOST_API mxArray* createSparse(size_t rows, size_t columns, const std::vector<double>& values) {
  size_t count = 0;
  if (!multiplyFits(rows, columns, &count) || values.size() != count) hostFault("sparse values do not fit the size");
  std::vector<double> nonzeros;
  // For a 2 by 2 array, {0, 2, 0, 5} is stored as {2, 5} with nonzeros 2, while
  // mxGetNumberOfElements still gives 4. NaN differs from zero and is kept; negative zero is
  // dropped.
  for (double v : values)
    if (v != 0.0) nonzeros.push_back(v);
  // A distinct block even without nonzeros, as hosts keep room for one.
  void* data = allocateBlock(nonzeros.size() * sizeof(double), false);
  if (data == nullptr) hostFault("out of memory");
  if (!nonzeros.empty()) std::memcpy(data, nonzeros.data(), nonzeros.size() * sizeof(double));
  mxArray* array = newArray(mxDOUBLE_CLASS, rows, columns, data, false);
  array->sparse = true;
  array->nonzeros = nonzeros.size();
  return array;
}

HOST_API mxArray* createComplex(size_t rows, size_t columns, const std::vector<double>& real,
                                const std::vector<double>& imaginary) {
  size_t count = 0;
  if (!multiplyFits(rows, columns, &count) || real.size() != count || imaginary.size() != count)
    hostFault("complex parts do not fit the size");
  void* re = allocateBlock(count * sizeof(double), false);
  // Not null even for an empty array, because a zero-byte request gets a block; mxIsComplex relies
  // on that.
  void* im = allocateBlock(count * sizeof(double), false);
  if (re == nullptr || im == nullptr) hostFault("out of memory");
  if (count > 0) {
    std::memcpy(re, real.data(), count * sizeof(double));
    std::memcpy(im, imaginary.data(), count * sizeof(double));
  }
  mxArray* array = newArray(mxDOUBLE_CLASS, rows, columns, re, false);
  array->imaginary = im;
  return array;
}

HOST_API size_t storedValues(const mxArray* array) {
  const mxArray* a = checked(array);
  if (a->sparse) return a->nonzeros;
  return elementSize(a->classId) == 0 ? 0 : a->rows * a->columns;
}

HOST_API const double* imaginaryPart(const mxArray* array) {
  return static_cast<const double*>(checked(array)->imaginary);
}

HOST_API mxArray* createPhantomArray(mxClassID classId, size_t rows, size_t columns) {
  size_t bytes = rows * columns * elementSize(classId);
  // Address space only: nothing is committed unless touched.
  void* data = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (data == MAP_FAILED) hostFault("cannot reserve a phantom array");
  return newArray(classId, rows, columns, data, true);
}

HOST_API bool isLiveArray(const mxArray* array) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.arrays.count(array) != 0;
}

HOST_API long liveArrays() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return static_cast<long>(r.arrays.size());
}

HOST_API long liveBlocks() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return static_cast<long>(r.blocks.size());
}

HOST_API long detachedBlocks() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::unordered_set<const void*> attached;
  for (const mxArray* array : r.arrays) {
    // Phantom storage comes from mmap and is not among the blocks. A block that mxSetPr replaced
    // belongs to no array any more, so it counts as detached until it is freed.
    if (!array->phantom && array->data != nullptr) attached.insert(array->data);
    if (array->imaginary != nullptr) attached.insert(array->imaginary);
  }
  long detached = 0;
  for (const auto& block : r.blocks)
    if (attached.count(block.first) == 0) ++detached;
  return detached;
}

HOST_API void failReallocAfter(int successes) { reallocCountdown = successes; }
HOST_API void failCreateAfter(int successes) { createCountdown = successes; }

HOST_API void scriptClock(const std::vector<std::time_t>& readings) {
  // A new script also restarts the count of readings.
  clockScript = readings;
  clockPosition = 0;
  clockReadings = 0;
}

HOST_API std::time_t readScriptedClock() {
  ++clockReadings;
  if (clockScript.empty()) return 0;
  std::time_t value = clockScript[clockPosition];
  // Stops at the last value: a script of {10, 20} reads 10, 20, 20 and counts three readings. An
  // empty script reads 0, and those readings count too.
  if (clockPosition + 1 < clockScript.size()) ++clockPosition;
  return value;
}

HOST_API long scriptedClockReadings() { return clockReadings; }

}  // namespace host
