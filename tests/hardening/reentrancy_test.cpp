// The modules keep no state between or across calls: the same calls made
// from eight threads at once give, bit for bit, what they give one after
// another, and leave nothing behind.
#include "hardening_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

namespace hardening {
namespace {

const double inf = std::numeric_limits<double>::infinity();

struct PlannedCall {
  std::string label;
  const ModuleInfo* info;
  FuzzCase c;
};

// Everything a call gives back, copied out of the host's arrays.
struct Outcome {
  bool raised = false;
  std::string error;
  std::string console;
  std::vector<bool> filled;
  std::vector<size_t> rows, columns;
  std::vector<std::vector<unsigned char>> bytes;

  bool operator==(const Outcome& o) const {
    return raised == o.raised && error == o.error && console == o.console && filled == o.filled && rows == o.rows &&
           columns == o.columns && bytes == o.bytes;
  }
};

// No time-out can make a run depend on how busy the machine is: no limit.
FuzzCase plain(const ModuleInfo& info, int nlhs, std::vector<double> t) {
  FuzzCase c;
  c.nlhs = nlhs;
  const double reltol = info.cellModel ? 1e-4 : 1e-8;
  c.args = {row(std::move(t)), column(info.y0), row(info.p), row(std::vector<double>(info.numInputs, 0.0)),
            row({reltol, 1e-8, inf})};
  return c;
}

FuzzCase withSensitivities(FuzzCase c, const ModuleInfo& info, bool givenStart) {
  c.args.push_back(row({1.0}));
  if (givenStart) {
    std::vector<double> block = builtInSensitivities(info);
    // A start of its own for the parameters, so that the copy of yS0 counts.
    for (size_t i = 0; i < static_cast<size_t>(info.numStates) * static_cast<size_t>(info.numParams); i += 7)
      block[i] = 1e-3 * static_cast<double>(i % 13);
    c.args.push_back(column(block));
  }
  return c;
}

std::vector<PlannedCall> plannedCalls() {
  std::vector<PlannedCall> calls;
  for (const ModuleInfo& info : allModules()) {
    const double span = info.cellModel ? 0.01 : 2.0;
    const double sensSpan = info.cellModel ? 3e-4 : 2.0;
    auto add = [&](const std::string& what, FuzzCase c) { calls.push_back({info.name + " " + what, &info, c}); };
    add("single time", plain(info, 2, {span}));
    // A free-step run's code is the same for every model: one cell model
    // is enough.
    if (!info.cellModel || info.name == "cellsim_wren") add("free steps", plain(info, 2, {0.0, span}));
    add("fixed times", plain(info, 1, {0.0, span / 4, span / 2, span}));
    add("sensitivities", withSensitivities(plain(info, 3, {0.0, sensSpan / 2, sensSpan}), info, false));
    add("sensitivities from yS0", withSensitivities(plain(info, 3, {0.0, sensSpan / 2, sensSpan}), info, true));
    add("integrator failure", plain(info, 2, {0.0}));
    FuzzCase wrongLength = plain(info, 2, {0.0, span});
    wrongLength.args[1].values.pop_back();
    wrongLength.args[1].rows -= 1;
    add("argument check", wrongLength);
  }
  // Host faults are per thread: an armed one fails its own call only.
  FuzzCase growth = plain(moduleInfo("cellsim_testmodel"), 2, {0.0, 3.0});
  growth.failReallocAfter = 1;
  calls.push_back({"cellsim_testmodel failed growth", &moduleInfo("cellsim_testmodel"), growth});
  return calls;
}

Outcome collect(const host::CallOutcome& result, const std::vector<mxArray*>& slots) {
  Outcome outcome;
  outcome.raised = result.raised;
  outcome.error = result.errorText;
  outcome.console = result.console;
  for (const mxArray* slot : slots) {
    outcome.filled.push_back(slot != nullptr);
    if (slot == nullptr) continue;
    outcome.rows.push_back(mxGetM(slot));
    outcome.columns.push_back(mxGetN(slot));
    const auto* data = reinterpret_cast<const unsigned char*>(mxGetPr(slot));
    outcome.bytes.emplace_back(data, data + mxGetNumberOfElements(slot) * sizeof(double));
  }
  return outcome;
}

// A call through the host without the per-call counter checks of
// cellsim_test::call, which count the arrays of every thread.
Outcome callOnThisThread(const PlannedCall& planned) {
  const Module& module = load(*planned.info);
  std::unique_ptr<Args> args = buildArgs(planned.c);
  std::vector<mxArray*> slots(static_cast<size_t>(std::max(planned.c.nlhs, 1)), nullptr);
  host::failCreateAfter(planned.c.failCreateAfter);
  host::failReallocAfter(planned.c.failReallocAfter);
  const host::CallOutcome result =
      host::call(module.entry(), planned.c.nlhs, slots.data(), args->count(), args->data());
  host::failCreateAfter(-1);
  host::failReallocAfter(-1);

  Outcome outcome = collect(result, slots);
  for (mxArray* slot : slots)
    if (slot != nullptr) mxDestroyArray(slot);
  return outcome;
}

TEST(Reentrancy, CallsFromEightThreadsAtOnceMatchTheSameCallsInTurn) {
  const std::vector<PlannedCall> calls = plannedCalls();
  for (const PlannedCall& planned : calls) load(*planned.info);
  const long arraysBefore = host::liveArrays();
  const long blocksBefore = host::liveBlocks();

  std::vector<Outcome> reference;
  {
    QuietStderr quiet;
    for (const PlannedCall& planned : calls) {
      // In turn, with the checks every single call must pass.
      Result result = runCase(load(*planned.info), planned.c);
      reference.push_back(collect(result.outcome, result.slots));
    }
  }
  // The plan must reach every kind of ending, or the comparison proves little.
  int returned = 0, failed = 0;
  for (const Outcome& o : reference) (o.raised ? failed : returned)++;
  ASSERT_GT(returned, 0);
  ASSERT_GT(failed, 0);

  constexpr int threads = 8;
  constexpr int rounds = 2;
  std::vector<std::vector<std::pair<size_t, Outcome>>> seen(threads);
  {
    QuietStderr quiet;
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
      workers.emplace_back([&, w] {
        ready.fetch_add(1);
        while (ready.load() < threads) std::this_thread::yield();
        // Each thread starts elsewhere in the plan, so that different calls
        // and the same module overlap.
        for (int r = 0; r < rounds; ++r)
          for (size_t k = 0; k < calls.size(); ++k) {
            const size_t i = (k + static_cast<size_t>(w) * calls.size() / threads) % calls.size();
            seen[static_cast<size_t>(w)].emplace_back(i, callOnThisThread(calls[i]));
          }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }

  for (int w = 0; w < threads; ++w) {
    ASSERT_EQ(seen[static_cast<size_t>(w)].size(), calls.size() * rounds);
    for (const auto& [i, outcome] : seen[static_cast<size_t>(w)])
      EXPECT_TRUE(outcome == reference[i]) << calls[i].label << " on thread " << w << " differs from the call in turn";
  }
  EXPECT_EQ(host::liveArrays(), arraysBefore);
  EXPECT_EQ(host::liveBlocks(), blocksBefore);
}

}  // namespace
}  // namespace hardening
