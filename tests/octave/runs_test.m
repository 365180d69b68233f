## The kinds of run of every module in Octave: single time, integrator-chosen
## steps, fixed times, sensitivities, and the gateway's wall-clock limit.

%!shared models, tol, tight
%! models = {"wren", "lark", "finch", "heron", "robin"};
%! tol = [1e-6, 1e-6, 100];
%! tight = [1e-8, 1e-8, 100];

%!test
%! ## One time T: one column, the state at T integrated from time 0.
%! for i = 1:numel (models)
%!   [g, y0, p, d] = fixture (models{i});
%!   [t, y] = g (0.05, y0, p, 0, tol);
%!   assert (t, 0.05);
%!   assert (size (y), [d.states, 1]);
%!   [~, reference] = g ([0, 0.025, 0.05], y0, p, 0, tol);
%!   assert (y, reference(:, end), 1e-4);
%! endfor

%!test
%! ## [t0, t1]: the start point, the integrator's own steps, the end point.
%! for i = 1:numel (models)
%!   [g, y0, p, d] = fixture (models{i});
%!   [t, y] = g ([0.1, 1.1], y0, p, 0, tol);
%!   assert (t(1), 0.1);
%!   assert (t(end), 1.1);
%!   assert (all (diff (t) > 0));
%!   assert (numel (t) > 100);
%!   assert (size (y), [d.states, numel(t)]);
%!   assert (y(:, 1), y0');
%! endfor

%!test
%! ## Three or more times: exactly those times.
%! t = linspace (0, 0.5, 51);
%! for i = 1:numel (models)
%!   [g, y0, p, d] = fixture (models{i});
%!   [times, y] = g (t, y0, p, 0, tol);
%!   assert (times, t);
%!   assert (size (y), [d.states, 51]);
%!   assert (y(:, 1), y0');
%! endfor

%!function D = central_differences (g, t, y0, p, s)
%!  ## d y / d q(s), q = [p, y0], from two whole runs at fine tolerances.
%!  q = [p, y0];
%!  h = 1e-4 * abs (q(s));
%!  up = q; up(s) += h;
%!  down = q; down(s) -= h;
%!  n = numel (p);
%!  [~, a] = g (t, up(n+1:end), up(1:n), 0, [1e-12, 1e-14, 100]);
%!  [~, b] = g (t, down(n+1:end), down(1:n), 0, [1e-12, 1e-14, 100]);
%!  D = (a - b) / (2 * h);
%!endfunction

%!test
%! ## Sensitivities: numStates*numSens rows, parameters first, then initial
%! ## values, which start as the identity; every column against central
%! ## differences of whole runs, per state: within the bound times the
%! ## state's largest sensitivity to that column, plus a floor of 1e-5 of the
%! ## state's size per relative change of the parameter, above the
%! ## differences' own noise (7e-6). Sensitivities take no part in the error
%! ## test; worst at reltol 1e-6 are the initial values of fast gates.
%! cases = {[1e-6, 1e-8, 100], 0:0.001:0.05,     3e-2, 1e-1;
%!          tight,             [0, 0.005, 0.01], 5e-4, 2e-3};
%! ## Under valgrind, which looks for leaks, not for accuracy, one model and
%! ## every tenth column: the whole table would take it a quarter of an hour.
%! checked = models;
%! stride = 1;
%! if (! isempty (getenv ("CELLSIM_UNDER_VALGRIND")))
%!   checked = models(end);
%!   stride = 10;
%! endif
%! for i = 1:numel (checked)
%!   [g, y0, p, d] = fixture (checked{i});
%!   q = [p, y0];
%!   for c = 1:rows (cases)
%!     [tol, t, paramBound, initialBound] = cases{c, :};
%!     [times, y, s] = g (t, y0, p, 0, tol, 1);
%!     assert (times, t);
%!     assert (size (y), [d.states, numel(t)]);
%!     assert (size (s), [d.states * d.sens, numel(t)]);
%!     start = reshape (s(:, 1), d.states, d.sens);
%!     assert (start, [zeros(d.states, d.params), eye(d.states)]);
%!     assert (all (isfinite (s(:))));
%!     ## The initial-value block moves away from the identity as time goes on.
%!     later = reshape (s(:, end), d.states, d.sens);
%!     assert (any (later(:) != start(:)));
%!     [~, fine] = g (t, y0, p, 0, [1e-12, 1e-14, 100]);
%!     range = max (abs (fine), [], 2);
%!     s = reshape (s, d.states, d.sens, numel (t));
%!     for j = 1:stride:d.sens
%!       D = central_differences (g, t, y0, p, j);
%!       bound = paramBound * (j <= d.params) + initialBound * (j > d.params);
%!       allowed = bound * max (abs (D), [], 2) + 1e-5 * range / abs (q(j));
%!       err = max (abs (squeeze (s(:, j, :)) - D), [], 2);
%!       assert (all (err <= allowed), "%s, reltol %g, column %d", checked{i}, tol(1), j);
%!     endfor
%!   endfor
%! endfor

%!test
%! ## A given yS0 is the first column, and values beyond numStates*numSens
%! ## are ignored. Twice the start doubles the initial-value sensitivities
%! ## (a homogeneous linear problem); those to parameters start at zero
%! ## either way and stay as they are.
%! [g, y0, p, d] = fixture ("wren");
%! t = [0, 0.005, 0.01];
%! [~, ~, s] = g (t, y0, p, 0, tight, 1);
%! given = [2 * s(:, 1); 7; 7];
%! [~, ~, s2] = g (t, y0, p, 0, tight, 1, given);
%! assert (s2(:, 1), given(1:end-2));
%! ic = (d.params * d.states + 1):rows (s);
%! assert (s2(ic, end), 2 * s(ic, end), 1e-4 * max (abs (s(ic, end))));
%! assert (s2(1:ic(1)-1, end), s(1:ic(1)-1, end), 1e-4 * max (abs (s(1:ic(1)-1, end))));

%!test
%! ## A fixed-times run longer than maxtime: the warning, and all three
%! ## outputs shortened to the same points. No single integrator call may
%! ## come near the 1 s limit, also on a loaded machine: at reltol 1e-6, with
%! ## the start's fast transient spread over output times 10 us apart.
%! ## Under valgrind, some 50 times slower, the first steps of a sensitivity
%! ## run alone take seconds: there the run is without sensitivities, and
%! ## longer.
%! [g, y0, p] = fixture ("wren");
%! sensitivities = isempty (getenv ("CELLSIM_UNDER_VALGRIND"));
%! if (sensitivities)
%!   t = unique ([0:1e-5:1e-3, linspace(0, 1, 2001)]);
%!   [console, message, out] = capture_call (g, 3, t, y0, p, 0, [1e-6, 1e-8, 1], 1);
%! else
%!   t = linspace (0, 100, 100001);
%!   [console, message, out] = capture_call (g, 2, t, y0, p, 0, [1e-6, 1e-8, 1]);
%! endif
%! assert (message, "");
%! assert (console, "WARNING: Simulation time exceeded! Aborting simulation");
%! times = out{1};
%! k = numel (times);
%! assert (k > 1 && k < numel (t));
%! assert (times, t(1:k));
%! assert (size (out{2}), [23, k]);
%! if (sensitivities)
%!   assert (size (out{3}), [1725, k]);
%! endif

%!test
%! ## A free-step run longer than maxtime: the warning names the last point.
%! [g, y0, p] = fixture ("wren");
%! [console, message, out] = capture_call (g, 2, [0, 1e4], y0, p, 0, [1e-8, 1e-8, 1]);
%! [times, y] = out{:};
%! assert (message, "");
%! assert (console, sprintf ("WARNING: Simulation time exceeded! Aborting simulation at t = %e\n", times(end)));
%! assert (times(end) < 1e4);
%! assert (all (diff (times) > 0));
%! assert (size (y), [23, numel(times)]);
