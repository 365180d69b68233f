## Octave's memory: failing calls give back everything they took, and a run
## with integrator-chosen steps costs memory by the columns it writes, not
## by the blocks they are counted in.

%!shared f, y0, p, tol
%! [f, y0, p] = fixture ("wren");
%! tol = [1e-6, 1e-6, 100];

%!test
%! ## Each kind of failure, a few hundred times over, each checked to fail
%! ## for its own reason. The failures after set-up have large outputs to
%! ## lose, so that a leak of one per call would show at once. The last kind
%! ## is Octave's own failure to allocate the sensitivity output, which Octave
%! ## raises as an error through the module's frames.
%! many = 100000;
%! steps = "ERROR: Solver took maximum number of internal steps, but hasn't reached t_out\n";
%! kinds = {
%!   "wrong length", 2, {1, y0(1:end-1), p, 0, tol}, ...
%!     "ERROR: Initial condition vector has incorrect length! Expected 23, found 22", '^ $'
%!   "not doubles", 2, {single(1), y0, p, 0, tol}, ...
%!     "", '^cellsim_wren: ERROR: Check your parameters! Are they all doubles\?$'
%!   "negative tolerance", 2, {1, y0, p, 0, [1e-6, -1e-6, 100]}, ...
%!     "", '^cellsim_wren: ERROR: Failed to set tolerances$'
%!   "too close, fixed times", 2, {zeros(1, many), y0, p, 0, tol}, ...
%!     "ERROR: Initial time too close to final time\n", '^cellsim_wren: Aborting$'
%!   "illegal input, fixed times", 2, {[0, 0.01, 0.005, zeros(1, many)], y0, p, 0, tol}, ...
%!     "ERROR: Input for CVode was illegal\n", '^cellsim_wren: Aborting$'
%!   "negative maxtime, free step", 2, {[0, 1], y0, p, 0, [1e-6, 1e-6, -1]}, ...
%!     steps, '^cellsim_wren: Aborting$'
%!   "negative maxtime, sensitivities", 3, {linspace(0, 1, 1000), y0, p, 0, [1e-6, 1e-6, -1], 1}, ...
%!     steps, '^cellsim_wren: Aborting$'
%!   "no memory for the outputs", 3, {linspace(0, 1, 1e7), y0, p, 0, tol, 1}, ...
%!     "", '^cellsim_wren: failed to allocate \d+ bytes'
%! };
%! for k = 1:rows (kinds)
%!   [kind, nout, args, console, pattern] = kinds{k, :};
%!   [seen, message] = capture_call (f, nout, args{:});
%!   assert (seen, console);
%!   assert (! isempty (regexp (message, pattern, "once")), "%s: error '%s'", kind, message);
%!   for n = 1:20
%!     capture_call (f, nout, args{:});
%!   endfor
%!   rss = process_status ("VmRSS");
%!   vm = process_status ("VmSize");
%!   for n = 1:300
%!     capture_call (f, nout, args{:});
%!   endfor
%!   rss_growth = process_status ("VmRSS") - rss;
%!   vm_growth = process_status ("VmSize") - vm;
%!   assert (rss_growth < 4096, "%s: resident memory grew by %d kB", kind, rss_growth);
%!   assert (vm_growth < 16384, "%s: address space grew by %d kB", kind, vm_growth);
%! endfor

%!test
%! ## Some thousand integrator-chosen steps, counted in blocks of 50 million
%! ## columns (9 GB for the states): the peak stays within a few hundred MB.
%! fid = fopen ("/proc/self/clear_refs", "w");
%! fputs (fid, "5");  # restarts the peak-resident count
%! fclose (fid);
%! before = process_status ("VmRSS");
%! [t, y] = f ([0, 5], y0, p, 0, tol);
%! peak = process_status ("VmHWM");
%! assert (numel (t) > 1000);
%! assert (size (y), [23, numel(t)]);
%! assert (peak - before < 200 * 1024, "peak grew by %d kB", peak - before);
