// The gateway's failure helpers called directly: the message of every
// integrator flag (most cannot be provoked through the test model) and the
// column-keeping resize of an output matrix.
#include "gateway/call_resources.h"
#include "gateway_test_support.h"

#include <algorithm>

namespace gateway_test {
namespace {

struct FlagCase {
  int flag;
  const char* message;
};

// Failed cases are reported by their flag number, which is enough to find the row.
std::ostream& operator<<(std::ostream& out, const FlagCase& c) { return out << c.flag; }

class FlagMessage : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagMessage, IsTheTablesText) { EXPECT_STREQ(flagMessage(GetParam().flag), GetParam().message); }

// The shared expectation for flags that have no message of their own.
const char* const unknown = "ERROR: I have no idea what's going on :(\n";

// Besides the flags with their own text, the list probes gaps between them, such as -7, -9 and
// -24, and values far outside, such as -1000. A helper that indexed a table without checking for
// gaps or bounds would fail there.
INSTANTIATE_TEST_SUITE_P(
    Flags, FlagMessage,
    ::testing::Values(
        FlagCase{-1, "ERROR: Solver took maximum number of internal steps, but hasn't reached t_out\n"},
        FlagCase{-2, "ERROR: Could not attain desired accuracy\n"},
        FlagCase{-3, "ERROR: Error tests failed too many times\n"},
        FlagCase{-4, "ERROR: Convergence failure in solving the linear system\n"},
        FlagCase{-5, "ERROR: Linear solver failed to initialize\n"},
        FlagCase{-6, "ERROR: Linear solver setup failed\n"}, FlagCase{-7, unknown},
        FlagCase{-8, "ERROR: Right hand side failed in an unrecoverable manner\n"}, FlagCase{-9, unknown},
        FlagCase{-10, "ERROR: Convergence test failures occured too many times in RHS\n"},
        FlagCase{-11, "ERROR: Unrecoverable error in the RHS\n"},
        FlagCase{-12, "ERROR: Rootfinding function failed!\n"}, FlagCase{-13, unknown}, FlagCase{-20, unknown},
        FlagCase{-21, "ERROR: No memory was allocated for cvode_mem\n"},
        FlagCase{-22, "ERROR: Input for CVode was illegal\n"}, FlagCase{-23, "ERROR: Forgot or failed CVodeInit\n"},
        FlagCase{-24, unknown}, FlagCase{-26, unknown},
        FlagCase{-27, "ERROR: Initial time too close to final time\n"}, FlagCase{-28, unknown},
        FlagCase{-40, unknown}, FlagCase{-1000, unknown}));

// ---------------------------------------------------------------------------

struct ResizeCase {
  size_t from;
  size_t to;
};

class Resize : public GatewayTest, public ::testing::WithParamInterface<ResizeCase> {};

// The host's entry signature has no room for extra data, so these globals carry the case into
// resizeEntry and its results back out. The test sets pendingResize before host::call and reads
// the others only afterwards.
ResizeCase pendingResize;
std::vector<double> resized;
size_t resizedRows = 0, resizedColumns = 0;

// Runs inside a host call, where a failed resize could raise.
void resizeEntry(int, mxArray**, int, const mxArray**) {
  constexpr size_t rows = 23;
  mxArray* array = mxCreateDoubleMatrix(rows, pendingResize.from, mxREAL);
  double* data = mxGetPr(array);
  // Element r of column c gets 1 + c * 23 + r. The values are all distinct and none is zero, so a
  // shifted column or a cleared one cannot pass for a kept one.
  for (size_t i = 0; i < rows * pendingResize.from; ++i) data[i] = 1.0 + static_cast<double>(i);
  CallResources resources{};
  resources.stateOutput = array;
  // The resize may move the storage, so the old pointer is replaced by the returned one, which
  // must be the array's current data.
  data = reAllocate2DOutputMemory(data, array, rows, pendingResize.to, &resources);
  EXPECT_EQ(data, mxGetPr(array));
  resizedRows = mxGetM(array);
  resizedColumns = mxGetN(array);
  // Going from 5 to 3 columns keeps 69 values; going from 5 to 8 keeps 115, and the contents of
  // the three added columns are not checked.
  const size_t kept = rows * std::min(pendingResize.from, pendingResize.to);
  // The values are copied out because the array is destroyed before the test looks at them.
  resized.assign(data, data + kept);
  mxDestroyArray(array);
}

// The columns both sizes share keep their places and values.
TEST_P(Resize, KeepsTheSharedColumns) {
  pendingResize = GetParam();
  // Both counts are compared with their values after the call, so a storage block left detached or
  // an array left alive by the resize fails the test.
  const long detachedBefore = host::detachedBlocks();
  const long arraysBefore = host::liveArrays();
  const host::CallOutcome outcome = host::call(resizeEntry, 0, nullptr, 0, nullptr);
  // Stopping here matters: after a raised call the globals could still hold the previous case's
  // results.
  ASSERT_FALSE(outcome.raised) << outcome.errorText;
  EXPECT_EQ(resizedRows, 23u);
  EXPECT_EQ(resizedColumns, GetParam().to);
  for (size_t i = 0; i < resized.size(); ++i) EXPECT_EQ(resized[i], 1.0 + static_cast<double>(i)) << i;
  EXPECT_EQ(host::detachedBlocks(), detachedBefore);
  EXPECT_EQ(host::liveArrays(), arraysBefore);
}

// One shrinking, one growing and one unchanged size.
INSTANTIATE_TEST_SUITE_P(Sizes, Resize, ::testing::Values(ResizeCase{5, 3}, ResizeCase{5, 8}, ResizeCase{5, 5}));

}  // namespace
}  // namespace gateway_test
