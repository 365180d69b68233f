## The call interface as Octave shows it to its user: the usage text, the
## two forms of rejection (a console line followed by an empty error, or the
## error text itself, which Octave prefixes with the module's name), an
## integrator failure, and which outputs a call assigns.

%!shared models, y0, p, f, tol
%! models = {"wren", "lark", "finch", "heron", "robin"};
%! [f, y0, p] = fixture ("wren");
%! tol = [1e-6, 1e-6, 100];

%!test
%! ## Usage text with each module's own dimensions; nothing is assigned.
%! for i = 1:numel (models)
%!   [g, ~, ~, d] = fixture (models{i});
%!   [console, message] = capture_call (g, 0);
%!   expected = sprintf (["Call function as:\ny = funcName(t, y0[%d], p[%d], u[%d], " ...
%!                        "[reltol, abstol, maxtime])\n"], d.states, d.params, 1);
%!   assert (console, expected);
%!   assert (message, "");
%! endfor
%! clear ans
%! console = evalc ("f ()");
%! assert (! exist ("ans", "var"));

%!test
%! ## Wrong lengths of y0, p and u: the console line, then an error with no
%! ## text of its own; only the first wrong length is reported.
%! for i = 1:numel (models)
%!   [g, y0m, pm, d] = fixture (models{i});
%!   cases = {
%!     {1, y0m(1:end-1), pm, 0}, sprintf("ERROR: Initial condition vector has incorrect length! Expected %d, found %d", d.states, d.states - 1)
%!     {1, [y0m 0], pm(1:3), 0}, sprintf("ERROR: Initial condition vector has incorrect length! Expected %d, found %d", d.states, d.states + 1)
%!     {1, y0m, [pm pm], 0},     sprintf("ERROR: Parameter vector has incorrect length! Expected %d, found %d", d.params, 2 * d.params)
%!     {1, y0m, pm, []},         "ERROR: Input vector has incorrect length! Expected 1, found 0"
%!   };
%!   for k = 1:rows (cases)
%!     [console, message] = capture_call (g, 2, cases{k, 1}{:}, tol);
%!     assert (console, cases{k, 2});
%!     assert (strtrim (message), "");
%!   endfor
%! endfor

%!test
%! ## Rejections whose explanation is the error text itself; no console text.
%! t3 = [0, 0.01, 0.02];
%! full = numel (y0) * (numel (p) + numel (y0));
%! cases = {
%!   2, {1, y0, p},                                 "ERROR: Incorrect number of input arguments\nFormat should be: (t, y0, x, u, [reltol, abstol, max_integration_time], sensitivity*)\n* are optional"
%!   2, {1, y0, p, 0, [1e-6, 1e-6]},                "ERROR: Tolerance vector should be of the form [ relative tolerance, absolute tolerance, maximal time allowed for integration in seconds ]"
%!   2, {single(1), y0, p, 0, tol},                 "ERROR: Check your parameters! Are they all doubles?"
%!   2, {1, y0, p, 0, int32([1 1 100])},            "ERROR: Check your parameters! Are they all doubles?"
%!   2, {1, single(y0), p, 0, tol},                 "ERROR: Check your parameters! Are they all doubles?"
%!   2, {1, y0, single(p), 0, tol},                 "ERROR: Check your parameters! Are they all doubles?"
%!   3, {t3, y0, p, 0, tol, true},                  "ERROR: Check your parameters! Are they all doubles?"
%!   3, {t3, y0, p, 0, tol, 1, single(zeros(1, full))}, "ERROR: Check your parameters! Are they all doubles?"
%!   2, {[], y0, p, 0, tol},                        "ERROR: Time vector should be at least one element. Either provide a single time to obtain a single value at time t, a begin and end time if the solver is allowed to determine the timesteps or a series of timepoints at which to compute the solution."
%!   3, {[0, 1], y0, p, 0, tol, 1},                 "ERROR: Sensitivity analysis is currently only supported for fixed time vector problems. Please supply a time vector longer than 2."
%!   2, {t3, y0, p, 0, tol, 0},                     "Sensitivity analysis requires 3 outputs"
%!   3, {t3, y0, p, 0, tol, 1, zeros(1, full - 1)}, "Initial condition vector for sensitivity analysis is of incorrect length!"
%!   3, {t3, y0, p, 0, tol, []},                    "ERROR: The sensitivity switch (sixth argument) is empty. Give 1 to compute sensitivities, 0 not to."
%!   2, {[1, 1], y0, p, 0, tol},                    "ERROR: A begin and end time [t0, t1] need t1 greater than t0."
%!   2, {[1, 0.5], y0, p, 0, tol},                  "ERROR: A begin and end time [t0, t1] need t1 greater than t0."
%!   2, {1, y0, p, 0, [-1e-6, 1e-6, 100]},          "ERROR: Failed to set tolerances"
%! };
%! for k = 1:rows (cases)
%!   [console, message] = capture_call (f, cases{k, 1}, cases{k, 2}{:});
%!   assert (message, ["cellsim_wren: " cases{k, 3}]);
%!   assert (console, "");
%! endfor

%!test
%! ## An integrator failure: its message on the console, then "Aborting".
%! [console, message] = capture_call (f, 2, 0, y0, p, 0, tol);
%! assert (console, "ERROR: Initial time too close to final time\n");
%! assert (message, "cellsim_wren: Aborting");
%! [console, message] = capture_call (f, 2, [0, 0.01, 0.005], y0, p, 0, tol);
%! assert (console, "ERROR: Input for CVode was illegal\n");
%! assert (message, "cellsim_wren: Aborting");

%!test
%! ## Which output goes where: none asked gives the times as ans, one the
%! ## states, two both; a third without sensitivities stays unassigned.
%! t3 = [0, 0.01, 0.02];
%! [times, states] = f (t3, y0, p, 0, tol);
%! assert (times, t3);
%! assert (size (states), [23, 3]);
%! f (t3, y0, p, 0, tol);
%! assert (ans, times);
%! only = f (t3, y0, p, 0, tol);
%! assert (only, states);
%! try
%!   [a, b, c] = f (t3, y0, p, 0, tol, 0);
%!   error ("the third output was assigned");
%! catch err
%!   assert (err.message, "element number 3 undefined in return list");
%! end_try_catch

%!test
%! ## Arguments are read, never written; only element counts matter, not shapes.
%! y0c = y0'; pc = p';
%! [t1, s1] = f ([0, 0.01, 0.02], y0, p, 0, tol);
%! [t2, s2] = f ([0; 0.01; 0.02], y0c, reshape (pc, 4, 13), 0, tol');
%! assert (t1, [0, 0.01, 0.02]);
%! assert (t2, t1);
%! assert (s2, s1);
%! assert (y0c, y0');
%! assert (pc, p');
