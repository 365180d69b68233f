// The call itself: usage text, the argument checks in their order with their
// exact messages and forms (sparse and complex arrays included), inputs
// without numeric data, the sensitivity switch, the output slots, and
// arguments beyond the seventh.
#include "gateway_test_support.h"

#include <cmath>
#include <limits>

namespace gateway_test {
namespace {

// Calls the gateway with a small test model and checks what comes back: whether an error was
// raised, the console text, the error text and the output slots. Tables of cases build their
// argument lists from a valid base call by replacing, cutting or appending arguments, and
// parameterised tests pass them to run() with a number of requested outputs. Texts are compared
// exactly, and cases with two faults at once fix the order of the checks. Where two calls must
// agree, a reference run is made and its values are compared bit for bit, except for the states of
// a run with sensitivities on.
const std::string usageText = "Call function as:\ny = funcName(t, y0[3], p[3], u[2], [reltol, abstol, maxtime])\n";
const std::string argumentCount =
    "ERROR: Incorrect number of input arguments\nFormat should be: (t, y0, x, u, [reltol, abstol, "
    "max_integration_time], sensitivity*)\n* are optional";
const std::string tooLarge = "ERROR: Arguments of 2^31 or more elements are not supported.";
const std::string toleranceVector =
    "ERROR: Tolerance vector should be of the form [ relative tolerance, absolute tolerance, maximal time "
    "allowed for integration in seconds ]";
// Shared by t, the tolerance vector, y0, p, the switch and yS0, so the text does not tell which of
// them failed. A case that is to prove an order between two checks therefore pairs this message
// with a different one.
const std::string notDoubles = "ERROR: Check your parameters! Are they all doubles?";
const std::string timeVectorEmpty =
    "ERROR: Time vector should be at least one element. Either provide a single time to obtain a single value "
    "at time t, a begin and end time if the solver is allowed to determine the timesteps or a series of "
    "timepoints at which to compute the solution.";
const std::string needsFixedTimes =
    "ERROR: Sensitivity analysis is currently only supported for fixed time vector problems. Please supply a "
    "time vector longer than 2.";
// This message and the next carry no "ERROR: " prefix, unlike the others. The comparison is exact,
// so adding one for uniformity would break the cases that expect them.
const std::string needsThreeOutputs = "Sensitivity analysis requires 3 outputs";
const std::string yS0Length = "Initial condition vector for sensitivity analysis is of incorrect length!";
const std::string switchEmpty =
    "ERROR: The sensitivity switch (sixth argument) is empty. Give 1 to compute sensitivities, 0 not to.";
const std::string freeStepSpan = "ERROR: A begin and end time [t0, t1] need t1 greater than t0.";
// The list of arguments leaves out u, because sparse and complex inputs are accepted; the Accepts
// cases below cover them.
const std::string sparseArray =
    "ERROR: Sparse arrays are not accepted: pass full(...) for t, y0, p, the tolerance vector, the sensitivity "
    "switch and yS0.";
const std::string complexArray =
    "ERROR: Complex arrays are not accepted: pass real(...) for t, y0, p, the tolerance vector, the sensitivity "
    "switch and yS0.";

// The three length messages are expected on the console, with an empty error text. The other
// refusals work the other way round: an empty console and the message as the error.
std::string initialStateLine(int found) {
  return "ERROR: Initial condition vector has incorrect length! Expected 3, found " + std::to_string(found);
}
std::string parameterLine(int found) {
  return "ERROR: Parameter vector has incorrect length! Expected 3, found " + std::to_string(found);
}
std::string inputLine(int found) {
  return "ERROR: Input vector has incorrect length! Expected 2, found " + std::to_string(found);
}

// Three times are the fewest that a call with a sixth argument accepts. One time asks for a single
// value and two for a free-step run, so this vector serves as the plain fixed-times case.
const std::vector<double> t3{0.0, 0.5, 1.0};
// The cast comes before the shift because 1 << 31 does not fit a 32-bit int. The value,
// 2147483648, is the first element count to be refused as too large.
const size_t twoTo31 = size_t{1} << 31;
const double nan = std::numeric_limits<double>::quiet_NaN();

// Takes the list by value, so the caller's list keeps its elements and calls can be nested to put
// two faults into one call. at() throws for a position outside the list, so the switch at position
// 5 can be replaced only in a list that already has six arguments.
ArgList replaced(ArgList list, size_t position, Arg arg) {
  list.at(position) = std::move(arg);
  return list;
}

// Meant for cutting: resize() with an n above the list's length would add default-constructed
// arguments instead.
ArgList firstN(ArgList list, size_t n) {
  list.resize(n);
  return list;
}

// Both parameters are copies owned by this function, so moving the elements out of more leaves the
// caller's arguments alone. The position of an added argument follows from the list's length: on
// five arguments the first one becomes the switch, on six it becomes yS0.
ArgList appended(ArgList list, std::vector<Arg> more) {
  for (Arg& arg : more) list.push_back(std::move(arg));
  return list;
}

// ---------------------------------------------------------------------------

class Usage : public GatewayTest, public ::testing::WithParamInterface<int> {};

// A call without arguments is a request for help and no error, however many outputs are asked for.
// The slots must stay null, since nothing was computed to put in them.
TEST_P(Usage, PrintsTheDimensionsAndFillsNoSlot) {
  ArgList none;
  Result result = run(testModel(), GetParam(), none);
  EXPECT_FALSE(result.raised());
  EXPECT_EQ(result.console(), usageText);
  for (size_t i = 0; i < result.slots.size(); ++i) EXPECT_EQ(result.slot(static_cast<int>(i)), nullptr) << i;
}

INSTANTIATE_TEST_SUITE_P(RequestedOutputs, Usage, ::testing::Values(0, 1, 3));

// ---------------------------------------------------------------------------

struct Rejection {
  // Becomes the last part of the test's name, so it must be unique within the table and hold only
  // letters, digits and underscores; GoogleTest stops at a name that breaks this.
  const char* name;
  ArgList args;
  int nlhs;
  std::string console;  // a console line comes with an empty error text
  std::string error;
};

// Lets GoogleTest show the case by its name in failure messages and test listings instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const Rejection& c) { return out << c.name; }

class Rejected : public GatewayTest, public ::testing::WithParamInterface<Rejection> {};

// Both texts are compared in every case, the empty one too, so a message that moves from the
// console to the error or back fails even if its wording is right.
TEST_P(Rejected, WithItsMessageInItsForm) {
  const Rejection& c = GetParam();
  Result result = run(testModel(), c.nlhs, c.args);
  EXPECT_TRUE(result.raised());
  EXPECT_EQ(result.console(), c.console);
  EXPECT_EQ(result.error(), c.error);
}

// The two helpers give arrays of a chosen shape whose class is not double. The shape is free so
// that a case can keep the right element count and fail on class alone, or get both wrong to show
// which check comes first.
Arg single(size_t rows, size_t columns) { return ofClass(mxSINGLE_CLASS, rows, columns); }
Arg chars(size_t rows, size_t columns) { return ofClass(mxCHAR_CLASS, rows, columns); }

// Builds the refused calls. A row with one fault fixes a message; a row with two fixes an order.
// In LengthBeforeClass, y0 has four elements and is not double, and t is not double either, yet
// the line "Expected 3, found 4" is expected, so lengths must be checked before classes.
std::vector<Rejection> rejections() {
  // Positions in the list: 0 is t, 1 y0, 2 p, 3 u and 4 the tolerance vector. The switch goes to 5
  // and yS0 to 6.
  const ArgList base = baseArgs(t3);
  // Six arguments with the switch on; the next list is the same call with it off. Using both shows
  // which checks depend on the number of arguments and which on the switch's value.
  const ArgList sens = appended(base, {row({1.0})});
  const ArgList sensOff = appended(base, {row({0.0})});
  // The sparse and complex variants wrap these valid tolerances, so their storage is the only
  // thing left to refuse. The identity below does the same for yS0.
  const Arg tol = base[4];
  const Arg identity = row(identitySensitivities());
  // Two rows mark the size limit. A y0 of 2^16 by 2^15 has 2^31 elements though neither dimension
  // is large, so the product must be tested. One of 2^31 - 1 elements passes that test and reaches
  // the length line, which must print 2147483647 without wrapping.
  std::vector<Rejection> cases = {
      // One to four arguments, whatever they hold.
      {"OneArgument", firstN(base, 1), 2, "", argumentCount},
      {"FourArguments", firstN(base, 4), 2, "", argumentCount},
      {"FourArgumentsOfAnyKind", {chars(1, 3), zeros(7), single(1, 1), emptyDoubles()}, 2, "", argumentCount},
      {"FourArgumentsOneOfThemHuge", firstN(replaced(base, 0, phantom(1, twoTo31)), 4), 2, "", argumentCount},
      // Arrays too large for 32-bit counts, before any other check reads them.
      {"HugeTime", replaced(base, 0, phantom(1, twoTo31)), 2, "", tooLarge},
      {"HugeInitialStateIsNoLengthLine", replaced(base, 1, phantom(size_t{1} << 16, size_t{1} << 15)), 2, "",
       tooLarge},
      {"HugeToleranceVector", replaced(base, 4, phantom(twoTo31, 1)), 2, "", tooLarge},
      {"HugeSeventhWithSwitchOff", appended(sensOff, {phantom(1, twoTo31)}), 3, "", tooLarge},
      {"LargestCountIsPrintedExactly", replaced(base, 1, phantom(1, twoTo31 - 1)), 2,
       initialStateLine(2147483647), ""},
      // Lengths of y0, p and u: a console line, then an empty error; y0 first,
      // and lengths before classes.
      {"InitialStateTooLong", replaced(base, 1, zeros(4)), 2, initialStateLine(4), ""},
      {"InitialStateEmpty", replaced(base, 1, emptyDoubles()), 2, initialStateLine(0), ""},
      {"ParametersTooShort", replaced(base, 2, zeros(2)), 2, parameterLine(2), ""},
      {"InputsTooLong", replaced(base, 3, zeros(3)), 2, inputLine(3), ""},
      {"InputsEmpty", replaced(base, 3, emptyDoubles()), 2, inputLine(0), ""},
      {"InitialStateAndParametersWrongShowsInitialStateOnly", replaced(replaced(base, 1, zeros(2)), 2, zeros(5)),
       2, initialStateLine(2), ""},
      {"LengthBeforeClass", replaced(replaced(base, 1, single(1, 4)), 0, chars(1, 3)), 2, initialStateLine(4), ""},
      // The tolerance vector's element count comes before any class test.
      {"ToleranceOfTwo", replaced(base, 4, row({1e-6, 1e-8})), 2, "", toleranceVector},
      {"ToleranceOfFour", replaced(base, 4, row({1e-6, 1e-8, 10, 1})), 2, "", toleranceVector},
      {"ToleranceOfTwoWithTimeNotDouble", replaced(replaced(base, 4, zeros(2)), 0, single(1, 3)), 2, "",
       toleranceVector},
      {"ToleranceOfFourNotDouble", replaced(base, 4, chars(2, 2)), 2, "", toleranceVector},
      // Classes of t, the tolerance vector, y0 and p.
      {"TimeNotDouble", replaced(base, 0, single(1, 3)), 2, "", notDoubles},
      {"ToleranceNotDouble", replaced(base, 4, chars(1, 3)), 2, "", notDoubles},
      {"InitialStateNotDouble", replaced(base, 1, single(3, 1)), 2, "", notDoubles},
      {"ParametersNotDouble", replaced(base, 2, chars(1, 3)), 2, "", notDoubles},
      // An empty time vector; one that is not double fails the class test first.
      {"TimeEmpty", replaced(base, 0, emptyDoubles()), 2, "", timeVectorEmpty},
      {"TimeEmptyRow", replaced(base, 0, row({})), 2, "", timeVectorEmpty},
      {"TimeEmptyNotDouble", replaced(base, 0, single(0, 0)), 2, "", notDoubles},
      // A sixth argument needs three or more times, whatever its value and the
      // requested outputs.
      {"SixArgumentsTwoTimesSwitchOff", replaced(sensOff, 0, row({0.0, 1.0})), 3, "", needsFixedTimes},
      {"SixArgumentsTwoTimesNoOutputs", replaced(sens, 0, row({0.0, 1.0})), 0, "", needsFixedTimes},
      {"SixArgumentsOneTime", replaced(sens, 0, row({1.0})), 3, "", needsFixedTimes},
      {"SevenArgumentsTwoTimes", appended(replaced(sens, 0, row({0.0, 1.0})), {zeros(sensRows)}), 3, "",
       needsFixedTimes},
      // A sixth argument needs three outputs, also with the switch off.
      {"SwitchOnTwoOutputs", sens, 2, "", needsThreeOutputs},
      {"SwitchOffTwoOutputs", sensOff, 2, "", needsThreeOutputs},
      {"SwitchOnNoOutputs", sens, 0, "", needsThreeOutputs},
      // A short yS0, after the outputs and before the switch's class; also with
      // the switch off.
      {"ShortYS0TwoOutputs", appended(sens, {zeros(sensRows - 1)}), 2, "", needsThreeOutputs},
      {"ShortYS0ThreeOutputs", appended(sens, {zeros(sensRows - 1)}), 3, "", yS0Length},
      {"ShortYS0SwitchOff", appended(sensOff, {zeros(sensRows - 1)}), 3, "", yS0Length},
      {"ShortYS0BeforeSwitchClass", appended(replaced(sens, 5, chars(1, 1)), {zeros(sensRows - 1)}), 3, "",
       yS0Length},
      // The switch's class, then its emptiness.
      {"SwitchNotDouble", replaced(sens, 5, chars(1, 1)), 3, "", notDoubles},
      {"SwitchEmptyNotDouble", replaced(sens, 5, chars(0, 0)), 3, "", notDoubles},
      {"SwitchEmpty", replaced(sens, 5, emptyDoubles()), 3, "", switchEmpty},
      {"SwitchEmptyWithYS0", appended(replaced(sens, 5, emptyDoubles()), {zeros(sensRows)}), 3, "", switchEmpty},
      // yS0's class matters only when it is used.
      {"YS0NotDoubleSwitchOn", appended(sens, {single(1, sensRows)}), 3, "", notDoubles},
      {"YS0NotDoubleSwitchOnePointFive", appended(replaced(sens, 5, row({1.5})), {chars(sensRows, 1)}), 3, "",
       notDoubles},
      // Sparse and complex arrays whose numbers are read, each refused right
      // after its class test; a zero imaginary part still counts as complex.
      {"SparseTime", replaced(base, 0, sparse(row(t3))), 2, "", sparseArray},
      {"ComplexTime", replaced(base, 0, complexWith(row(t3), 1.0)), 2, "", complexArray},
      {"SparseTolerances", replaced(base, 4, sparse(tol)), 2, "", sparseArray},
      {"ComplexTolerances", replaced(base, 4, complexWith(tol, 0.0)), 2, "", complexArray},
      {"SparseInitialStateWithAZero", replaced(base, 1, sparse(row({0.2, 0.0, 0.5}))), 2, "", sparseArray},
      {"ComplexInitialState", replaced(base, 1, complexWith(column(y0Default), 1.0)), 2, "", complexArray},
      {"SparseParameters", replaced(base, 2, sparse(row(pDefault))), 2, "", sparseArray},
      {"ComplexParameters", replaced(base, 2, complexWith(row(pDefault), -1.0)), 2, "", complexArray},
      {"SparseSwitchOn", replaced(sens, 5, sparse(row({1.0}))), 3, "", sparseArray},
      {"SparseSwitchOff", replaced(sensOff, 5, sparse(row({0.0}))), 3, "", sparseArray},
      {"ComplexSwitch", replaced(sens, 5, complexWith(row({1.0}), 1.0)), 3, "", complexArray},
      {"SparseYS0", appended(sens, {sparse(identity)}), 3, "", sparseArray},
      {"ComplexYS0", appended(sens, {complexWith(identity, 0.0)}), 3, "", complexArray},
      // Their place among the other checks: lengths first, then t, the
      // tolerances, y0 and p in turn, the switch before its emptiness.
      {"SparseInitialStateOfWrongLength", replaced(base, 1, sparse(zeros(4))), 2, initialStateLine(4), ""},
      {"ComplexInputsOfWrongLength", replaced(base, 3, complexWith(zeros(3), 1.0)), 2, inputLine(3), ""},
      {"SparseToleranceOfTwo", replaced(base, 4, sparse(row({1e-6, 1e-8}))), 2, "", toleranceVector},
      {"SparseTimeBeforeToleranceClass", replaced(replaced(base, 0, sparse(row(t3))), 4, chars(1, 3)), 2, "",
       sparseArray},
      {"TimeClassBeforeSparseTolerances", replaced(replaced(base, 0, single(1, 3)), 4, sparse(tol)), 2, "",
       notDoubles},
      {"ComplexToleranceBeforeSparseInitialState",
       replaced(replaced(base, 4, complexWith(tol, 1.0)), 1, sparse(row(y0Default))), 2, "", complexArray},
      {"InitialStateClassBeforeSparseParameters",
       replaced(replaced(base, 1, single(1, 3)), 2, sparse(row(pDefault))), 2, "", notDoubles},
      {"SparseTimeEmpty", replaced(base, 0, sparse(emptyDoubles())), 2, "", sparseArray},
      {"SparseTimeOfTwoWithSixArguments", replaced(sens, 0, sparse(row({0.0, 1.0}))), 3, "", sparseArray},
      {"ComplexSwitchTwoOutputs", replaced(sens, 5, complexWith(row({1.0}), 1.0)), 2, "", needsThreeOutputs},
      {"SparseSwitchWithShortYS0", appended(replaced(sens, 5, sparse(row({1.0}))), {zeros(sensRows - 1)}), 3, "",
       yS0Length},
      {"SparseSwitchEmpty", replaced(sens, 5, sparse(emptyDoubles())), 3, "", sparseArray},
      {"SparseYS0NotRefusedBeforeTheSwitchClass", appended(replaced(sens, 5, chars(1, 1)), {sparse(identity)}), 3,
       "", notDoubles},
      // A free-step run needs its end after its start.
      {"FreeStepEndEqualsStart", replaced(base, 0, row({1.0, 1.0})), 2, "", freeStepSpan},
      {"FreeStepEndBeforeStart", replaced(base, 0, row({1.0, 0.5})), 2, "", freeStepSpan},
      {"FreeStepStartNotANumber", replaced(base, 0, row({nan, 1.0})), 2, "", freeStepSpan},
      {"FreeStepEndNotANumber", replaced(base, 0, row({0.0, nan})), 0, "", freeStepSpan},
  };
  return cases;
}

// The generator turns each row's name into the test's name, so a single row can be picked with a
// filter such as *TimeEmptyRow.
INSTANTIATE_TEST_SUITE_P(Checks, Rejected, ::testing::ValuesIn(rejections()),
                         [](const ::testing::TestParamInfo<Rejection>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct Accepted {
  const char* name;
  ArgList args;
  int nlhs;
  // Rows that leave this out expect no sensitivities: if they ask for three outputs, the third
  // slot must stay null.
  bool sensitivities = false;  // a third output is returned
};

std::ostream& operator<<(std::ostream& out, const Accepted& c) { return out << c.name; }

class Accepts : public GatewayTest, public ::testing::WithParamInterface<Accepted> {};

// Only element counts matter, and a class is tested only where it is read.
TEST_P(Accepts, AndRuns) {
  const Accepted& c = GetParam();
  Result result = run(testModel(), c.nlhs, c.args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  EXPECT_EQ(result.console(), "");
  // With fewer than three outputs there is no third slot to look at, so the check is made only
  // where one was requested.
  if (c.nlhs >= 3) {
    EXPECT_EQ(result.slot(2) != nullptr, c.sensitivities);
  }
}

// Valid calls close to the refused ones, to keep the checks from growing too strict. A yS0 five
// elements longer than needed passes, since only a shorter one is refused, and one that is not
// double passes while the switch leaves it unread. With a 2 by 2 switch holding 1, 0, 0, 0, only
// the first element counts, so sensitivities are on.
std::vector<Accepted> acceptedCases() {
  const ArgList base = baseArgs(t3);
  const ArgList sens = appended(base, {row({1.0})});
  const ArgList sensOff = appended(base, {row({0.0})});
  return {
      {"InitialStateAsColumn", replaced(base, 1, column(y0Default)), 2},
      {"ParametersAsColumn", replaced(base, 2, column(pDefault)), 2},
      {"InputsAsColumn", replaced(base, 3, column(uDefault)), 2},
      {"ToleranceAsColumn", replaced(base, 4, column({1e-8, 1e-10, 100})), 2},
      {"TimesAsColumn", replaced(base, 0, column(t3)), 2},
      {"TimesAsMatrix", replaced(base, 0, matrix(2, 2, {0.0, 0.25, 0.5, 1.0})), 2},
      {"InputsOfAnyClass", replaced(base, 3, chars(1, 2)), 2},
      {"YS0AsMatrix", appended(sens, {matrix(numStates, numSens, identitySensitivities())}), 3, true},
      {"YS0Longer", appended(sens, {zeros(sensRows + 5)}), 3, true},
      {"YS0ExactSwitchOff", appended(sensOff, {zeros(sensRows)}), 3},
      {"YS0NotDoubleSwitchOff", appended(sensOff, {single(1, sensRows)}), 3},
      {"YS0NotDoubleSwitchTwo", appended(replaced(sens, 5, row({2.0})), {chars(1, sensRows)}), 3},
      {"SwitchAsMatrixFirstElementRead", replaced(sens, 5, matrix(2, 2, {1.0, 0.0, 0.0, 0.0})), 3, true},
      // u and an unread yS0 are not tested, whatever they are.
      {"SparseYS0SwitchOff", appended(sensOff, {sparse(zeros(sensRows))}), 3},
      {"ComplexYS0SwitchTwo", appended(replaced(sens, 5, row({2.0})), {complexWith(zeros(sensRows), 1.0)}), 3},
      {"SparseInputs", replaced(base, 3, sparse(row({0.0, 1.0}))), 2},
      {"ComplexInputs", replaced(base, 3, complexWith(row(uDefault), 1.0)), 2},
      {"LogicalInputs", replaced(base, 3, ofClass(mxLOGICAL_CLASS, 2, 1)), 2},
  };
}

INSTANTIATE_TEST_SUITE_P(Checks, Accepts, ::testing::ValuesIn(acceptedCases()),
                         [](const ::testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct InputCase {
  const char* name;
  mxClassID classId;
};

std::ostream& operator<<(std::ostream& out, const InputCase& c) { return out << c.name; }

// Runs once per array class that has no numeric data to offer. The length of u is still counted,
// so the first test uses two elements, as the model expects, and the second uses one.
class InputsWithoutNumbers : public GatewayTest, public ::testing::WithParamInterface<InputCase> {};

// The host is never asked for the data of such a u (the stand-in host aborts
// then, as Octave does for a function handle): every kind of run gives the
// bits of the same run with u = 0.
TEST_P(InputsWithoutNumbers, RunAsWithZeros) {
  // One call for each kind of run: a single time, a free-step span, fixed times, and fixed times
  // with sensitivities. Each has its own use of u, so a read of its data in just one of them would
  // still be found.
  const std::vector<ArgList> runs = {
      baseArgs({0.7}),
      baseArgs({0.0, 0.7}),
      baseArgs(t3),
      withSwitch(baseArgs(t3), 1.0),
  };
  for (size_t k = 0; k < runs.size(); ++k) {
    SCOPED_TRACE(k);
    // Three outputs are requested throughout because the run with sensitivities is refused with
    // fewer. The other runs accept the number too and leave the third slot null.
    Result reference = run(testModel(), 3, runs[k]);
    Result result = run(testModel(), 3, replaced(runs[k], 3, ofClass(GetParam().classId, 1, numInputs)));
    ASSERT_FALSE(reference.raised()) << reference.console() << reference.error();
    ASSERT_FALSE(result.raised()) << result.console() << result.error();
    EXPECT_EQ(result.console(), reference.console());
    for (int slot = 0; slot < 3; ++slot) {
      // Compares presence before content: a slot filled in only one of the two runs ends the test
      // here, and values are read only where both have an array.
      ASSERT_EQ(result.slot(slot) == nullptr, reference.slot(slot) == nullptr) << slot;
      if (reference.slot(slot) != nullptr) {
        EXPECT_TRUE(sameBits(result.values(slot), reference.values(slot))) << slot;
      }
    }
  }
}

// Its length is still checked.
TEST_P(InputsWithoutNumbers, OfTheWrongLengthAreRefused) {
  // One element where the model takes two, so the expected line reads "Expected 2, found 1". An
  // array class without numbers gives no way round the length check.
  Result result = run(testModel(), 2, replaced(baseArgs(t3), 3, ofClass(GetParam().classId, 1, 1)));
  EXPECT_TRUE(result.raised());
  EXPECT_EQ(result.console(), inputLine(1));
  EXPECT_EQ(result.error(), "");
}

INSTANTIATE_TEST_SUITE_P(Classes, InputsWithoutNumbers,
                         ::testing::Values(InputCase{"FunctionHandle", mxFUNCTION_CLASS},
                                           InputCase{"Object", mxOBJECT_CLASS},
                                           InputCase{"UnknownClass", mxUNKNOWN_CLASS},
                                           InputCase{"Cell", mxCELL_CLASS}, InputCase{"Struct", mxSTRUCT_CLASS}),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct SwitchCase {
  const char* name;
  double value;
  bool on;
};

std::ostream& operator<<(std::ostream& out, const SwitchCase& c) { return out << c.name; }

// Each value is run with the switch and set against the same call with five arguments, which
// serves as the reference for what "off" has to mean.
class SensitivitySwitch : public GatewayTest, public ::testing::WithParamInterface<SwitchCase> {};

// On: a third output of numStates*numSens rows. Off: the run of five
// arguments exactly, with the third slot empty.
TEST_P(SensitivitySwitch, TruncatesTowardZeroAndIsOnOnlyAtOne) {
  const SwitchCase& c = GetParam();
  // Two outputs are enough for five arguments, whereas the call with the switch below needs three
  // even when its value turns sensitivities off.
  Result plain = run(testModel(), 2, baseArgs(t3));
  Result result = run(testModel(), 3, withSwitch(baseArgs(t3), c.value));
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  // The times must match in both branches: the solution is returned at the requested times,
  // whether sensitivities are on or not.
  EXPECT_TRUE(sameBits(result.values(0), plain.values(0)));
  if (c.on) {
    // The corrector now also converges the sensitivities: the same
    // trajectory, though not to the last bit.
    const std::vector<double> states = result.values(1), plainStates = plain.values(1);
    ASSERT_EQ(states.size(), plainStates.size());
    for (size_t i = 0; i < states.size(); ++i) EXPECT_NEAR(states[i], plainStates[i], 1e-7) << i;
    ASSERT_NE(result.slot(2), nullptr);
    EXPECT_EQ(result.rows(2), static_cast<size_t>(sensRows));
    EXPECT_EQ(result.columns(2), t3.size());
  } else {
    // Off has to be exact, with no tolerance: a switch that is present but off must not change a
    // single step of the integration.
    EXPECT_TRUE(sameBits(result.values(1), plain.values(1)));
    EXPECT_EQ(result.slot(2), nullptr);
  }
}

// The value is cut toward zero and compared with 1, so the range from 1 up to but not including 2
// is on. 1.9 becomes 1 and is on, -0.5 becomes 0 and is off. 1.5 and 0.999 tell cutting from
// rounding, which would give 2 and 1 and swap both answers. NaN, the infinities and the huge
// values do not fit an int, and C++ leaves such a conversion undefined, so their answer is fixed
// as off.
std::vector<SwitchCase> switchCases() {
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"One", 1.0, true},
      {"OnePointFive", 1.5, true},
      {"OnePointNine", 1.9, true},
      {"JustBelowTwo", std::nextafter(2.0, 0.0), true},
      {"Zero", 0.0, false},
      {"JustBelowOne", 0.999, false},
      {"MinusHalf", -0.5, false},
      {"MinusPointNineNine", -0.99, false},
      {"Two", 2.0, false},
      {"MinusOne", -1.0, false},
      {"NotANumber", nan, false},
      {"Infinity", inf, false},
      {"MinusInfinity", -inf, false},
      {"Huge", 1e300, false},
      {"MinusHuge", -1e300, false},
      // Values that a cast wrapping modulo 2^32 would turn into 1.
      {"TwoToThe32PlusOne", 4294967297.0, false},
      {"MinusTwoToThe32PlusOne", -4294967295.0, false},
      {"TwoToThe31PlusOne", 2147483649.0, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Values, SensitivitySwitch, ::testing::ValuesIn(switchCases()),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct SlotCase {
  const char* name;
  std::vector<double> t;
  int nlhs;
  // Since a negative number here means that no switch is passed, this table cannot try negative
  // switch values; the switch cases above do that.
  double switchValue;  // negative: five arguments
  // What each written slot holds: 't' time, 'y' states, 's' sensitivities,
  // '-' left empty.
  std::string slots;
};

std::ostream& operator<<(std::ostream& out, const SlotCase& c) { return out << c.name; }

class OutputSlots : public GatewayTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(OutputSlots, HoldTheArraysOfTheTable) {
  const SlotCase& c = GetParam();
  // The same argument list feeds the reference run and the run under test, so the two differ only
  // in the number of requested outputs.
  const ArgList args = c.switchValue < 0 ? baseArgs(c.t) : withSwitch(baseArgs(c.t), c.switchValue);
  // Six arguments need three outputs.
  Result reference = run(testModel(), c.switchValue < 0 ? 2 : 3, args);
  ASSERT_FALSE(reference.raised()) << reference.console() << reference.error();
  Result result = run(testModel(), c.nlhs, args);
  ASSERT_FALSE(result.raised()) << result.console() << result.error();
  // Must hold before the loop: it indexes the result's slots by positions in the expected string,
  // and a difference in length would leave slots unchecked or read past the end.
  ASSERT_EQ(result.slots.size(), c.slots.size());
  for (size_t i = 0; i < c.slots.size(); ++i) {
    SCOPED_TRACE(i);
    const int slot = static_cast<int>(i);
    switch (c.slots[i]) {
      case '-': EXPECT_EQ(result.slot(slot), nullptr); break;
      case 't':
        ASSERT_NE(result.slot(slot), nullptr);
        // Times come back as a row even though they may be given in another shape, and states as
        // one column per time, with numStates rows.
        EXPECT_EQ(result.rows(slot), 1u);
        EXPECT_TRUE(sameBits(result.values(slot), reference.values(0)));
        break;
      case 'y':
        ASSERT_NE(result.slot(slot), nullptr);
        EXPECT_EQ(result.rows(slot), static_cast<size_t>(numStates));
        EXPECT_TRUE(sameBits(result.values(slot), reference.values(1)));
        break;
      case 's':
        ASSERT_NE(result.slot(slot), nullptr);
        EXPECT_EQ(result.rows(slot), static_cast<size_t>(sensRows));
        // The reference has a third array only when the switch is on, so an 's' may stand only in
        // rows with a switch value that counts as 1.
        EXPECT_TRUE(sameBits(result.values(slot), reference.values(2)));
        break;
    }
  }
}

// The first slot changes its meaning with the number of outputs. With none requested there is
// still one slot, and it gets the times; with one requested it gets the states; from two on the
// times come first and the states second. Slots beyond the third stay empty, and so does the third
// without sensitivities.
std::vector<SlotCase> slotCases() {
  // Hides the helper function of the same name inside this function, so an array of that class
  // cannot be made here by calling it.
  const std::vector<double> single{0.7};
  const std::vector<double> span{0.0, 0.7};
  return {
      {"NoneFixedTimes", t3, 0, -1, "t"},
      {"NoneSingleTime", single, 0, -1, "t"},
      {"NoneFreeStep", span, 0, -1, "t"},
      {"OneFixedTimes", t3, 1, -1, "y"},
      {"OneSingleTime", single, 1, -1, "y"},
      {"OneFreeStep", span, 1, -1, "y"},
      {"TwoFixedTimes", t3, 2, -1, "ty"},
      {"TwoFreeStep", span, 2, -1, "ty"},
      {"ThreeFiveArguments", t3, 3, -1, "ty-"},
      {"ThreeSingleTime", single, 3, -1, "ty-"},
      {"FourFiveArguments", t3, 4, -1, "ty--"},
      {"ThreeSwitchOff", t3, 3, 0.0, "ty-"},
      {"ThreeSwitchTwo", t3, 3, 2.0, "ty-"},
      {"ThreeSwitchOn", t3, 3, 1.0, "tys"},
      {"FourSwitchOn", t3, 4, 1.0, "tys-"},
      {"FiveSwitchOn", t3, 5, 1.0, "tys--"},
  };
}

INSTANTIATE_TEST_SUITE_P(Requested, OutputSlots, ::testing::ValuesIn(slotCases()),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

class BeyondSeven : public GatewayTest {};

// An eighth and further arguments are never read: not even their size.
TEST_F(BeyondSeven, ArgumentsBehaveAsSeven) {
  // A full call with all seven arguments valid and yS0 in use, so that reading a further argument
  // in its place, or refusing one, would show in the result.
  const ArgList seven = appended(withSwitch(baseArgs(t3), 1.0), {matrix(numStates, numSens, identitySensitivities())});
  Result reference = run(testModel(), 3, seven);
  ASSERT_FALSE(reference.raised()) << reference.console() << reference.error();
  // Each added argument would be refused for its class or size, or for being empty, in most of the
  // first seven places. The last list adds three, which makes ten arguments.
  const std::vector<ArgList> longer = {
      appended(seven, {chars(1, 4)}),
      appended(seven, {phantom(1, twoTo31)}),
      appended(seven, {emptyDoubles(), single(2, 2), phantom(twoTo31, 2)}),
  };
  for (size_t i = 0; i < longer.size(); ++i) {
    // Labels a failure with the total number of arguments: 8, 8 and 10 for the three lists.
    SCOPED_TRACE(longer[i].size());
    Result result = run(testModel(), 3, longer[i]);
    ASSERT_FALSE(result.raised()) << result.console() << result.error();
    for (int slot = 0; slot < 3; ++slot) EXPECT_TRUE(sameBits(result.values(slot), reference.values(slot)));
  }
}

// Proves by order that the extra arguments are not measured: the size check comes before the yS0
// length check, so if the eighth argument's 2^31 elements were counted, the error would be the one
// for too large arrays and not the one expected here.
TEST_F(BeyondSeven, ChecksBehaveAsWithSeven) {
  const ArgList seven = appended(withSwitch(baseArgs(t3), 1.0), {zeros(sensRows - 1)});
  Result result = run(testModel(), 3, appended(seven, {phantom(1, twoTo31), chars(1, 1)}));
  EXPECT_TRUE(result.raised());
  EXPECT_EQ(result.console(), "");
  EXPECT_EQ(result.error(), yS0Length);
}

}  // namespace
}  // namespace gateway_test
