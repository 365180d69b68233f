// The rows of the benchmark, one file each (row_<name>.cpp). Each fills its
// lines of the table from the shared run state.
#ifndef CELLSIM_BENCH_ROWS_H
#define CELLSIM_BENCH_ROWS_H

#include "bench.h"

namespace bench {

void rowSpeed(Bench& b);           // 1: cellsim_wren, wall time per model second
void rowGatewayCost(Bench& b);     // 2: module / direct library
void rowRhsCost(Bench& b);         // 3: one RHS evaluation against its mathematics
void rowSensitivities(Bench& b);   // 4: sensitivity run against plain and finite-difference runs
void rowFreeStepMemory(Bench& b);  // 5: free-step runs, peak memory
void rowPeer(Bench& b);            // 6: Octave's ode15s
void rowLibraryBuild(Bench& b);    // 7: modules on our library build against Debian's
void rowLimitDistance(Bench& b);   // 8: a plain run against its RHS evaluations alone

// The child process of row 5: one free-step call in a fresh process.
//   cellsim_bench freestep-child MODULE DATA_DIR T_END RELTOL ABSTOL
int freeStepChild(int argc, char** argv);

}  // namespace bench

#endif
