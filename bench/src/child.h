// Running a child process and reading its output. Peak memory is read by
// the child itself (VmHWM): a forked child's rusage peak also counts the
// parent's image from before the exec.
#ifndef CELLSIM_BENCH_CHILD_H
#define CELLSIM_BENCH_CHILD_H

#include <string>
#include <vector>

namespace bench {

struct ChildResult {
  int exitCode = -1;   // -1 when it did not exit normally
  std::string output;  // its standard output
};

// Runs argv[0] (searched in PATH) with its standard error appended to
// errorLog (or inherited when errorLog is empty).
ChildResult runChild(const std::vector<std::string>& argv, const std::string& errorLog);

// "key value" lines of a child's output.
std::string valueOf(const std::string& output, const std::string& key);

}  // namespace bench

#endif
