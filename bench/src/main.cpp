// The benchmark of cellsim: speed, overhead and memory of cellsim_wren
// against the direct library, the cost of its mathematics and a peer
// (Octave's ode15s), measured in one run on this machine. Writes
// results.md, the data of the chart, and its logs into the output folder.
//
//   cellsim_bench [--smoke] --data DIR --modules DIR --mathcount EXE
//                 --octave-scripts DIR [--octave EXE] [--octave-modules DIR]
//                 [--debian-modules DIR] [--rows 1,2,...] --out DIR
//   cellsim_bench freestep-child MODULE DATA_DIR T_END RELTOL ABSTOL
//
// Run it through bench/run.sh, which builds it and supplies the paths. Each
// row is in row_<name>.cpp; this file holds the options, the spans and
// repetitions of a run, and the list of rows.
#include "bench.h"
#include "rows.h"

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

Config fullConfig() {
  Config c;
  // Free-step runs at reltol 1e-8 / abstol 1e-10, end times chosen for about
  // 1e3, 1e4 and 1e5 steps from the fixture.
  c.freeSteps = {{0.5, 1e-8, 1e-10}, {7.0, 1e-8, 1e-10}, {70.0, 1e-8, 1e-10}};
  return c;
}

Config smokeConfig() {
  Config c;
  c.smoke = true;
  c.span12 = 0.05;
  c.reps12 = 1;
  c.reps3 = 1;
  c.minTime3 = 0.01;
  // Three output times (the least a sensitivity run takes), early: the
  // sensitivity runs' first steps are their most expensive.
  c.span4 = c.span7Sens = 2e-7;
  c.dt4 = c.dt7Sens = 1e-7;
  c.repsSens = c.repsPlain4 = c.repsFd = 1;
  c.freeSteps = {{0.01, 1e-8, 1e-10}, {0.1, 1e-8, 1e-10}};
  c.span7 = 0.05;
  c.reps7 = 1;
  c.reps7Sens = 1;
  // Past the upstroke at 0.2 s, so that the errors have something to show.
  c.span6 = 0.22;
  c.moduleLadder6 = {1e-4, 1e-6};
  c.ode15sLadder6 = c.lsodeLadder6 = c.ratioAt6 = {1e-4};
  c.reps6 = c.ode15sRepeats6 = 1;
  return c;
}

struct Row {
  const char* number;
  const char* what;
  void (*run)(Bench&);
};

// In table order.
const Row rows[] = {
    {"1", "cellsim_wren, wall time per model second (fixed-times runs, module against the direct library)",
     rowSpeed},
    {"2", "gateway cost", rowGatewayCost},
    {"3", "one right-hand side against its mathematics", rowRhsCost},
    {"4", "sensitivities", rowSensitivities},
    {"5", "free-step memory", rowFreeStepMemory},
    {"6", "the peer at equal accuracy: Octave's ode15s and lsode", rowPeer},
    {"7", "library build: ours against Debian's", rowLibraryBuild},
    {"8", "distance from the limit", rowLimitDistance},
};

bool wanted(const Options& o, const std::string& row) {
  if (o.rows.empty()) return true;
  std::istringstream list(o.rows);
  for (std::string item; std::getline(list, item, ',');)
    if (item == row) return true;
  return false;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--smoke")
      o.smoke = true;
    else if (a == "--data")
      o.data = next();
    else if (a == "--modules")
      o.modules = next();
    else if (a == "--mathcount")
      o.mathcount = next();
    else if (a == "--octave-scripts")
      o.octaveScripts = next();
    else if (a == "--octave")
      o.octave = next();
    else if (a == "--octave-modules")
      o.octaveModules = next();
    else if (a == "--debian-modules")
      o.debianModules = next();
    else if (a == "--out")
      o.out = next();
    else if (a == "--rows")
      o.rows = next();
    else
      throw std::invalid_argument("unknown option " + a);
  }
  if (o.data.empty() || o.modules.empty() || o.mathcount.empty() || o.octaveScripts.empty() || o.out.empty())
    throw std::invalid_argument("--data, --modules, --mathcount, --octave-scripts and --out are required");
  return o;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  try {
    if (argc > 1 && std::string(argv[1]) == "freestep-child") return freeStepChild(argc, argv);
    const Options options = parse(argc, argv);
    Bench b(options, options.smoke ? smokeConfig() : fullConfig());
    for (const Row& row : rows) {
      if (!wanted(options, row.number)) continue;
      Bench::progress(std::string("row ") + row.number + ": " + row.what);
      row.run(b);
    }
    b.writeResults();
    for (const std::string& f : b.failures) std::cerr << "[bench] check failed: " << f << std::endl;
    return b.failures.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "[bench] " << e.what() << std::endl;
    return 1;
  }
}
