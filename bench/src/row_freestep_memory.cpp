// Row 5: peak resident memory of free-step runs, one fresh process each
// (this program's freestep-child, or octave-cli), so that memory is seen to
// grow with the steps taken and not with the block of columns that the mode
// counts its outputs in.
#include "child.h"
#include "rows.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// What one free-step child process reports of its run.
struct FreeStepReading {
  long steps = -1;  // -1: not run
  double seconds = 0;
  // These are high-water marks, so a call that stays below the peak reached before it shows a
  // growth of 0.
  long baseKiB = 0, peakKiB = 0;
  long growthKiB() const { return peakKiB - baseKiB; }
};

// Looks up the keys that freeStepChild prints; the Octave script's output is read with the same
// ones.
FreeStepReading readFreeStep(const std::string& output) {
  FreeStepReading r;
  // The first column is the starting point and not a step: 101 columns mean 100 steps.
  r.steps = std::stol(valueOf(output, "columns")) - 1;
  r.seconds = std::stod(valueOf(output, "seconds"));
  r.baseKiB = std::stol(valueOf(output, "baseline_kib"));
  r.peakKiB = std::stol(valueOf(output, "peak_kib"));
  return r;
}

struct MemoryPoint {
  double tEnd = 0;
  FreeStepReading host, octave;
};

std::string memoryTable(const std::vector<MemoryPoint>& memory) {
  std::ostringstream md;
  md << "\n### Row 5: free-step runs\n\n";
  md << "| end time | steps | host: time | host: peak RSS | host: growth | host: B/step | Octave: time | "
        "Octave: peak RSS | Octave: growth | Octave: B/step |\n";
  md << "|---|---|---|---|---|---|---|---|---|---|\n";
  for (const MemoryPoint& m : memory) {
    // The growth is in KiB: dividing by 1024 gives MiB and multiplying gives bytes. A growth of
    // 2048 KiB over 1000 steps prints as 2.0 MiB and 2097 B/step.
    const long hostGrowth = m.host.growthKiB();
    md << "| " << fmt("%g", m.tEnd) << " s | " << m.host.steps << " | " << fmtTime(m.host.seconds) << " | "
       << fmt("%.1f", m.host.peakKiB / 1024.0) << " MiB | " << fmt("%.1f", hostGrowth / 1024.0) << " MiB | "
       << fmt("%.0f", hostGrowth * 1024.0 / static_cast<double>(m.host.steps)) << " | ";
    // Octave's steps keep their initial -1 when it was not run; the row then says skipped and
    // leaves three cells empty, so it still has ten columns.
    if (m.octave.steps >= 0) {
      const long growth = m.octave.growthKiB();
      md << fmtTime(m.octave.seconds) << " | " << fmt("%.1f", m.octave.peakKiB / 1024.0) << " MiB | "
         << fmt("%.1f", growth / 1024.0) << " MiB | "
         << fmt("%.0f", growth * 1024.0 / static_cast<double>(m.host.steps)) << " |\n";
    } else {
      md << "skipped | | | |\n";
    }
  }
  md << "\nPeak RSS: VmHWM read inside a fresh process per run (the stand-in host's driver, or octave-cli) "
        "right after the call; growth: that peak minus VmHWM just before the call (after loading the "
        "module and "
        "one warm-up call); steps = output columns − 1.\n";
  return md.str();
}

void writeChartData(const std::string& out, const std::vector<MemoryPoint>& memory) {
  std::ofstream reserve(out + "/chart_reserve.dat");
  reserve << reservedBytes / 1048576 << "\n";  // MiB
  std::ofstream data(out + "/chart_memory.dat");
  data << "# steps  host_growth_MiB  octave_growth_MiB (NaN: not measured)\n";
  for (const MemoryPoint& m : memory) {
    data << m.host.steps << " " << m.host.growthKiB() / 1024.0 << " ";
    // NaN keeps three columns in the row when there is no Octave reading.
    if (m.octave.steps >= 0)
      data << m.octave.growthKiB() / 1024.0 << "\n";
    else
      data << "NaN\n";
  }
}

}  // namespace

void rowFreeStepMemory(Bench& b) {
  const std::string self = "/proc/self/exe";
  // readlink writes no terminator. The zeroed buffer, with its last byte held back from the call,
  // supplies one.
  char exe[4096] = {0};
  if (readlink(self.c_str(), exe, sizeof exe - 1) <= 0)
    throw std::runtime_error("cannot find own executable");
  std::vector<MemoryPoint> memory;
  for (const FreeStepCase& fc : b.c.freeSteps) {
    MemoryPoint point;
    point.tEnd = fc.tEnd;
    // The order must match the argv positions that freeStepChild reads. %.17g carries a double
    // through text without loss, so the child works with exactly the configured values.
    const ChildResult host = runChild({exe, "freestep-child", b.wrenPath(), b.o.data, fmt("%.17g", fc.tEnd),
                                       fmt("%.17g", fc.reltol), fmt("%.17g", fc.abstol)},
                                      b.o.out + "/freestep.log");
    if (host.exitCode != 0) throw std::runtime_error("free-step child failed; see freestep.log");
    point.host = readFreeStep(host.output);
    // Touching the whole reserved block would push the growth to about reservedBytes, so anything
    // above a tenth of it is reported as a failure of the row.
    if (static_cast<double>(point.host.growthKiB()) * 1024 > 0.1 * reservedBytes)
      b.fail("row 5: host memory grows with blockSize, not with the steps");
    if (b.octaveModuleRuns()) {
      const ChildResult oct =
          runChild({b.o.octave, "--norc", "--no-gui", "--quiet", "--no-window-system",
                    b.o.octaveScripts + "/freestep_memory.m", b.o.octaveModules, b.o.data,
                    fmt("%.17g", fc.tEnd), fmt("%.17g", fc.reltol), fmt("%.17g", fc.abstol)},
                   b.o.out + "/octave.log");
      // A zero exit code is not enough: without a columns value, the number parsing in
      // readFreeStep would throw an error that does not point to the log.
      if (oct.exitCode != 0 || valueOf(oct.output, "columns").empty())
        throw std::runtime_error("Octave free-step run failed; see octave.log");
      point.octave = readFreeStep(oct.output);
      if (static_cast<double>(point.octave.growthKiB()) * 1024 > 0.1 * reservedBytes)
        b.fail("row 5: Octave memory grows with blockSize, not with the steps");
      // The memory figures of the two are comparable only if both took the same number of steps.
      if (point.octave.steps != point.host.steps) b.fail("row 5: Octave and host took different steps");
    }
    memory.push_back(point);
  }
  Line l;
  l.row = "5";
  l.measure = "free-step runs: peak resident memory and time (table below)";
  l.inputs = "wren fixture; t = [0, T] with T = ";
  for (size_t i = 0; i < b.c.freeSteps.size(); ++i)
    l.inputs += (i ? ", " : "") + fmt("%g", b.c.freeSteps[i].tEnd) + " s";
  l.inputs += "; " + tolText(b.c.freeSteps[0].reltol, b.c.freeSteps[0].abstol);
  l.reps = "1 per size (one fresh process each)";
  // The last case supplies the summary figures. freeSteps must hold at least one case, both for
  // this and for the tolerance text above, which quotes the first one.
  const MemoryPoint& big = memory.back();
  const double perStep =
      static_cast<double>(big.host.growthKiB()) * 1024 / static_cast<double>(big.host.steps);
  l.median = "host " + fmt("%.0f", perStep) + " B";
  if (big.octave.steps >= 0)
    l.median += ", Octave " +
                fmt("%.0f", static_cast<double>(big.octave.growthKiB()) * 1024 / static_cast<double>(big.host.steps)) +
                " B";
  l.median += " of peak growth per step at " + std::to_string(big.host.steps) + " steps";
  l.ratio = "growth / block: " + fmt("%.1e", static_cast<double>(big.host.growthKiB()) * 1024 / reservedBytes);
  // The extra one in numStates + 1 is the time value stored beside the states of each column.
  l.note = "block = blockSize × 24 rows × 8 B = " + fmt("%.1f", reservedBytes / 1e9) +
           " GB, which a reserve of the whole block would take in address space; " + std::to_string((numStates + 1) * 8) +
           " B per stored column are the outputs themselves" +
           (b.octaveModuleRuns() ? "" : "; Octave: " + b.octaveSkipped());
  b.lines.push_back(l);
  b.sections.push_back(memoryTable(memory));
  writeChartData(b.o.out, memory);
}

// One free-step call in a fresh process: the peaks just before and after it
// and the columns it returned.
int freeStepChild(int argc, char** argv) {
  // Seven counts the program name and the mode word, so the real arguments start at argv[2].
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s freestep-child MODULE DATA_DIR T_END RELTOL ABSTOL\n", argv[0]);
    return 2;
  }
  const Fixture f = readFixture(argv[3], "wren", numParams, numStates);
  LoadedModule module(argv[2]);
  // The warm-up puts first-call costs into the baseline, so that they are not counted as growth.
  // It asks for a single early output time and uses the default tolerances.
  ModuleArguments warmUp;
  warmUp.t = {1e-4};
  warmUp.y0 = f.y0;
  warmUp.p = f.p;
  callModule(module, warmUp);

  const double tEnd = std::stod(argv[4]);
  std::vector<double> rowT = {0.0, tEnd}, tolerances = {std::stod(argv[5]), std::stod(argv[6]), 1e9},
                      u = {0.0};
  auto row = [](const std::vector<double>& v) {
    mxArray* a = host::createArray(mxDOUBLE_CLASS, 1, v.size());
    std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
  };
  // The inputs are built before the baseline is read, which keeps their memory out of the growth.
  mxArray* in[5] = {row(rowT), row(f.y0), row(f.p), row(u), row(tolerances)};
  mxArray* out[2] = {nullptr, nullptr};
  const long baseline = peakResidentKiB();
  host::CallOutcome outcome;
  const double seconds =
      timeIt([&] { outcome = host::call(module.entry(), 2, out, 5, const_cast<const mxArray**>(in)); });
  // Read straight after the call, before error handling or printing can raise the mark.
  const long peak = peakResidentKiB();
  if (outcome.raised) {
    std::fprintf(stderr, "free-step call failed: %s%s\n", outcome.console.c_str(), outcome.errorText.c_str());
    return 1;
  }
  // These keys are the ones readFreeStep looks up, so both must change together. The columns are
  // counted on the first output.
  std::printf("columns %zu\nseconds %.9g\nbaseline_kib %ld\npeak_kib %ld\n", mxGetN(out[0]), seconds,
              baseline, peak);
  for (mxArray* a : out) mxDestroyArray(a);
  for (mxArray* a : in) mxDestroyArray(a);
  return 0;
}

}  // namespace bench
