%CELLSIM_FINCH  Simulate cell model variant finch.
%
%  [tout, y, yS] = cellsim_finch(t, y0, p, u, [reltol, abstol, maxtime], sensitivity, yS0)
%  [tout, y] = cellsim_finch(t, y0, p, u, [reltol, abstol, maxtime])
%  y = cellsim_finch(...)      the states alone
%  cellsim_finch(...)          the times alone, as ans
%  cellsim_finch               prints the call form with this module's lengths
%
%  The reference model of cellsim_wren with the finch form of the current
%  gated by y(15): gated by y(15) squared and a saturating factor of an
%  outer concentration, with its own steady state and time constant of
%  y(15). 52 parameters, as the reference model.
%
%  Time is in seconds and y(1) in volts. The integrator is a stiff
%  variable-order method (backward differentiation formulas, Newton
%  iteration, dense linear solver). Nothing is kept between calls.
%
%  Arguments (only the number of elements counts, never the shape):
%    t     times, s; the number of elements selects the kind of run
%    y0    initial state, 23 values: y0(1) is the membrane potential in V;
%          y0(2) and y0(3) the divalent ion in the store and in
%          the cell and y0(18) the monovalent ion in the cell, in
%          mM; the others are gating variables and, y0(21) to
%          y0(23), the release control
%    p     parameters, 52 values, in the model's own order
%    u     input, 1 value; passed on, read by no model
%    [reltol, abstol, maxtime]
%          relative and absolute tolerance of the integrator, and the
%          wall-clock seconds the run may take (Inf: no limit)
%    sensitivity
%          optional, only with 3 or more times and 3 outputs (even
%          when 0): 1, or any value from 1 up to below 2, computes
%          sensitivities; 0 and every other value do not
%    yS0   optional initial sensitivities, at least 1725 values; the first
%          1725 are read as a 23 x 75 matrix, column s for sensitivity
%          parameter s. Default: zeros for the parameters, the identity
%          for the initial values
%
%  Kinds of run:
%    t = T          from time 0 to T; one column, at T
%    t = [t0, t1]   t1 > t0: the integrator's own steps; the first column
%                   is t0 with y0, then one per step, the last at exactly t1
%    3 or more      exactly at the times in t, from t(1) with y0 there;
%                   tout equals t. Only this kind computes sensitivities
%
%  Outputs, one column per output point:
%    tout  1 x n      times, s
%    y     23 x n     states, in the order of y0
%    yS    1725 x n   sensitivities, only when sensitivity is 1 (otherwise
%                     not assigned), laid out as below
%
%  Sensitivity layout: the sensitivity parameters are q = [p(:); y0(:)],
%  p(1) to p(52) and then y0(1) to y0(23). Row (j-1)*23 + i of yS holds
%  d y(i) / d q(j), and reshape(yS(:, k), 23, 75) is the matrix of all
%  sensitivities at tout(k).
%
%  Time limit: maxtime bounds, in whole seconds, every call of the
%  integrator and, with 2 or more times, the run as a whole. A run that
%  exceeds it as a whole prints a warning and returns the points it has; a
%  single integrator call that exceeds it fails with the message about the
%  maximum number of internal steps. A negative maxtime fails every run.
%
%  Sensitivities come from difference quotients whose perturbation of a
%  parameter is sqrt(reltol), whatever the parameter's size: for a parameter
%  smaller than that (the capacitance, near 1e-10) they are not meaningful,
%  and at loose tolerances the run can fail to converge. Tight tolerances
%  (1e-8) and short spans work.
%
%  Messages. A rejected or failed call ends in an error. For a wrong
%  length of y0, p or u the console line comes first and the error has no
%  text; after an integrator failure the console line is one of the list
%  below and the error text is "Aborting". Octave puts the module's name
%  before an error text ("cellsim_finch: Aborting").
%  Console lines, before an empty error:
%    ERROR: Initial condition vector has incorrect length! Expected 23, found ...
%    ERROR: Parameter vector has incorrect length! Expected 52, found ...
%    ERROR: Input vector has incorrect length! Expected 1, found ...
%  Error texts:
%    ERROR: Incorrect number of input arguments ...  (one to four arguments)
%    ERROR: Tolerance vector should be of the form [ relative tolerance,
%      absolute tolerance, maximal time allowed for integration in seconds ]
%    ERROR: Check your parameters! Are they all doubles?  (t, y0, p, the
%      tolerances, sensitivity or yS0 of another class than double)
%    ERROR: Time vector should be at least one element. ...  (empty t)
%    ERROR: Sensitivity analysis is currently only supported for fixed time
%      vector problems. Please supply a time vector longer than 2.
%    Sensitivity analysis requires 3 outputs
%    Initial condition vector for sensitivity analysis is of incorrect length!
%    ERROR: The sensitivity switch (sixth argument) is empty. Give 1 to
%      compute sensitivities, 0 not to.
%    ERROR: A begin and end time [t0, t1] need t1 greater than t0.
%    ERROR: Arguments of 2^31 or more elements are not supported.
%    ERROR: Failed to set tolerances  (a negative reltol or abstol)
%    ERROR: Failed to initialise CVode, ERROR: Failed passing parameters and
%      initial conditions, ERROR: Failed to attach linear solver module,
%      ERROR: Failed to set the sensitivity analysis parameters
%    ERROR: Insufficient memory to set up the simulation!
%    ERROR: Insufficient memory for reallocation during simulation loop!
%    ERROR: The run needs more output points than an output array can hold
%      (2147483647).
%  Integrator failures, each followed by the error "Aborting":
%    ERROR: Solver took maximum number of internal steps, but hasn't reached
%      t_out  (also when one integrator call exceeded maxtime)
%    ERROR: Could not attain desired accuracy
%    ERROR: Error tests failed too many times
%    ERROR: Convergence failure in solving the linear system
%    ERROR: Linear solver failed to initialize
%    ERROR: Linear solver setup failed
%    ERROR: Right hand side failed in an unrecoverable manner
%    ERROR: Convergence test failures occured too many times in RHS
%    ERROR: Unrecoverable error in the RHS
%    ERROR: Rootfinding function failed!
%    ERROR: No memory was allocated for cvode_mem
%    ERROR: Input for CVode was illegal  (a time of t behind the integration:
%      t must run in one direction)
%    ERROR: Forgot or failed CVodeInit
%    ERROR: Initial time too close to final time  (t = 0, or a time equal to
%      the start)
%    ERROR: I have no idea what's going on :(
%  Warnings; the call still returns its outputs:
%    WARNING: Simulation time exceeded! Aborting simulation at t = ...
%      (t = [t0, t1])
%    WARNING: Simulation time exceeded! Aborting simulation  (3 or more times)
%    WARNING: Required ... memory reallocations. Consider increasing block
%      size.  (more than 50 million steps)
%  In Octave an output too large for the memory fails with Octave's own
%  message ("failed to allocate ... bytes of memory").
%  The integrator's own diagnostics go to the standard error stream.
%
%  Example, with the files finch_p.csv and finch_y0.csv of the source tree's
%  tests/data:
%    p = load('finch_p.csv'); y0 = load('finch_y0.csv');
%    [t, y] = cellsim_finch([0, 5], y0, p, 0, [1e-8, 1e-8, 60]);
%    plot(t, 1000 * y(1, :)), xlabel('time (s)'), ylabel('V (mV)')
