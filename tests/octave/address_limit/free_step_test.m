## Runs with integrator-chosen steps in an Octave started under an
## address-space limit of 4000000 kB, as batch schedulers set with ulimit -v:
## the outputs take address space by the steps taken, so a run of ten steps
## and one of a million both fit.

%!test
%! ## The limit is in force: this file is meant for an Octave started under it.
%! limits = fileread ("/proc/self/limits");
%! bytes = regexp (limits, "Max address space\\s+(\\d+)", "tokens", "once");
%! assert (! isempty (bytes), "no address-space limit is set");
%! assert (str2double (bytes{1}), 4000000 * 1024);

%!test
%! ## About ten, ten thousand and a million steps. Each run returns all its
%! ## columns without a warning, and the address space it takes grows with
%! ## those columns (24 rows of 8 bytes), not with the block they are
%! ## counted in.
%! runs = {
%!   "wren", [0, 0.05], [1e-6, 1e-6, 100], 5, 50
%!   "wren", [0, 20], [1e-6, 1e-6, 100], 5e3, 5e4
%!   "robin", [0, 430], [1e-10, 1e-12, 100], 8e5, 2e6
%! };
%! for k = 1:rows (runs)
%!   [model, span, tol, fewest, most] = runs{k, :};
%!   [f, y0, p, d] = fixture (model);
%!   vm = process_status ("VmSize");
%!   [console, message, out] = capture_call (f, 2, span, y0, p, 0, tol);
%!   vm_growth = process_status ("VmPeak") - vm;
%!   assert (isempty (message), "%s over %g s: %s", model, span(2), message);
%!   assert (console, "");
%!   [t, y] = out{:};
%!   n = numel (t);
%!   assert (n >= fewest && n <= most, "%s: %d columns", model, n);
%!   assert ([t(1), t(end)], span);
%!   assert (all (diff (t) > 0));
%!   assert (size (y), [d.states, n]);
%!   assert (y(:, 1), y0');
%!   assert (all (isfinite (y(:))));
%!   assert (vm_growth < 65536 + n, "%s: %d columns took %d kB of address space", model, n, vm_growth);
%! endfor
