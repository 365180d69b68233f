// Texts the gateway shows its users, exactly as they read.
#ifndef CELLSIM_GATEWAY_MESSAGES_H
#define CELLSIM_GATEWAY_MESSAGES_H

namespace gateway::text {

// Printed with the model's three sizes when a call has no arguments; that call then returns
// without raising an error.
inline constexpr const char* usage =
    "Call function as:\ny = funcName(t, y0[%d], p[%d], u[%d], [reltol, abstol, maxtime])\n";
// Raised for one to four arguments: five are required, and a call with none gets the usage text
// instead.
inline constexpr const char* argumentCount =
    "ERROR: Incorrect number of input arguments\nFormat should be: (t, y0, x, u, [reltol, abstol, "
    "max_integration_time], sensitivity*)\n* are optional";
inline constexpr const char* tooLarge =
    "ERROR: Arguments of 2^31 or more elements are not supported.";
// This and the next two length texts are printf formats that take two ints, expected then found,
// so their placeholders must keep that order.
inline constexpr const char* initialConditionLength =
    "ERROR: Initial condition vector has incorrect length! Expected %d, found %d";
inline constexpr const char* parameterLength = "ERROR: Parameter vector has incorrect length! Expected %d, found %d";
inline constexpr const char* inputLength = "ERROR: Input vector has incorrect length! Expected %d, found %d";
inline constexpr const char* toleranceVector =
    "ERROR: Tolerance vector should be of the form [ relative tolerance, absolute tolerance, maximal "
    "time allowed for integration in seconds ]";
inline constexpr const char* notDoubles = "ERROR: Check your parameters! Are they all doubles?";
// Tested before the complex check, so an array that is both gets this text. The input vector u is
// not named because it does not go through these tests.
inline constexpr const char* sparseArray =
    "ERROR: Sparse arrays are not accepted: pass full(...) for t, y0, p, the tolerance vector, the "
    "sensitivity switch and yS0.";
inline constexpr const char* complexArray =
    "ERROR: Complex arrays are not accepted: pass real(...) for t, y0, p, the tolerance vector, the "
    "sensitivity switch and yS0.";
inline constexpr const char* timeVectorEmpty =
    "ERROR: Time vector should be at least one element. Either provide a single time to obtain a "
    "single value at time t, a begin and end time if the solver is allowed to determine the timesteps "
    "or a series of timepoints at which to compute the solution.";
// Depends on the number of arguments, not on the switch's value: a sixth argument of 0 with a
// two-element time vector is refused too.
inline constexpr const char* sensitivityNeedsFixedTimes =
    "ERROR: Sensitivity analysis is currently only supported for fixed time vector problems. Please "
    "supply a time vector longer than 2.";
inline constexpr const char* sensitivityNeedsThreeOutputs = "Sensitivity analysis requires 3 outputs";
// Raised when the seventh argument has fewer than states * (parameters + states) values: 2 states
// and 3 parameters need 2 * 5 = 10. A longer array passes, and the values beyond that are not
// read.
inline constexpr const char* sensitivityInitialLength =
    "Initial condition vector for sensitivity analysis is of incorrect length!";
inline constexpr const char* sensitivitySwitchEmpty =
    "ERROR: The sensitivity switch (sixth argument) is empty. Give 1 to compute sensitivities, 0 not to.";
// Equal times are refused too, and so is a NaN in either place, since the check asks for t1 > t0
// to hold.
inline constexpr const char* freeStepSpan =
    "ERROR: A begin and end time [t0, t1] need t1 greater than t0.";

inline constexpr const char* initFailed = "ERROR: Failed to initialise CVode";
inline constexpr const char* tolerancesFailed = "ERROR: Failed to set tolerances";
inline constexpr const char* userDataFailed = "ERROR: Failed passing parameters and initial conditions";
inline constexpr const char* linearSolverFailed = "ERROR: Failed to attach linear solver module";
inline constexpr const char* sensParamsFailed = "ERROR: Failed to set the sensitivity analysis parameters";
inline constexpr const char* noMemory = "ERROR: Insufficient memory to set up the simulation!";
inline constexpr const char* reallocationFailed =
    "ERROR: Insufficient memory for reallocation during simulation loop!";
// With the default block size, 42 blocks hold 2100000000 columns and the 43rd is cut off at
// 2147483647; a run that outgrows that one ends here.
inline constexpr const char* tooManyColumns =
    "ERROR: The run needs more output points than an output array can hold (2147483647).";
inline constexpr const char* aborting = "Aborting";

// A warning, not an error: the points stored so far, the latest included, are still returned.
inline constexpr const char* freeStepTimeout = "WARNING: Simulation time exceeded! Aborting simulation at t = %e\n";
inline constexpr const char* fixedTimesTimeout = "WARNING: Simulation time exceeded! Aborting simulation";
// The number is that of blocks, the first included, not of resizes: with the default block size, a
// run of 60 million points prints 2.
inline constexpr const char* reallocations =
    "WARNING: Required %d memory reallocations. Consider increasing block size.\n\n";

}  // namespace gateway::text

#endif
