% Octave side of the peer comparison at equal accuracy: ode15s and lsode on
% the transcription wren_rhs.m, and cellsim_wren called from Octave, each
% over a ladder of tolerances, every run's error measured against one
% reference trajectory.
%
%   octave-cli peer_accuracy.m DATA_DIR WORK_DIR REPS BUDGET ABSTOL_FACTOR ...
%              ODE15S_RELTOLS LSODE_RELTOLS REPEATED_RELTOLS REPEATS ...
%              [MODULE_DIR MODULE_RELTOLS]
%
% RELTOLS: comma-separated; each run's abstol is reltol * ABSTOL_FACTOR. A
% run is repeated up to REPS times while its runs so far took less than
% BUDGET seconds, except that ode15s is run REPEATS times at the reltols in
% REPEATED_RELTOLS (those where the speed ratio is taken); the module's
% ladder is timed twice, before and after the peers, its repetitions
% pooled. Reads WORK_DIR/times.txt (one row of
% output times), WORK_DIR/reference.txt (one row per state, one column per
% output time) and the transcription check WORK_DIR/check_states.txt /
% check_derivs.txt.
% Prints "transcription_max_rel X" and one line per run:
%   run SOLVER RELTOL ABSTOL SECONDS ERROR REPEATS [failed: MESSAGE]
% with ERROR the largest |y - yref| over states and output times, each
% state's relative to the range of its reference trajectory. Writes the
% module's trajectory at its first tolerance to WORK_DIR/module_states.txt.
args = argv ();
dataDir = args{1};
work = args{2};
reps = str2double (args{3});
budget = str2double (args{4});
abstolFactor = str2double (args{5});
ode15sTols = str2double (strsplit (args{6}, ','));
lsodeTols = str2double (strsplit (args{7}, ','));
repeatedTols = str2double (strsplit (args{8}, ','));
repeats = str2double (args{9});
moduleDir = '';
if (numel (args) >= 11)
  moduleDir = args{10};
  moduleTols = str2double (strsplit (args{11}, ','));
end
addpath (fileparts (mfilename ('fullpath')));

p = load ('-ascii', fullfile (dataDir, 'wren_p.csv'));
y0 = load ('-ascii', fullfile (dataDir, 'wren_y0.csv'));
times = load ('-ascii', fullfile (work, 'times.txt'));
ref = load ('-ascii', fullfile (work, 'reference.txt'));

% The transcription must match the C++ model before its timing means anything.
S = load ('-ascii', fullfile (work, 'check_states.txt'));
D = load ('-ascii', fullfile (work, 'check_derivs.txt'));
mine = wren_rhs (0, S, p);
scale = max (abs (D), 1e-12 * max (abs (D), [], 2));  % rows whose derivative passes through 0
printf ('transcription_max_rel %.17g\n', max (abs (mine(:) - D(:)) ./ scale(:)));

range = max (ref, [], 2) - min (ref, [], 2);
range(range == 0) = 1;  % a state the reference holds constant: absolute error
function e = worst_error (y, ref, range)
  % y: one row per state, like ref.
  e = max (max (abs (y - ref) ./ range));
end

% Times one run of runner(reltol, abstol), which returns the states one row
% per state: up to reps repetitions while they took less than budget in
% all. Returns the seconds of each, the run's error, and what it failed
% with ('' when it did not).
function [seconds, err, failed] = time_run (runner, reltol, abstol, reps, budget, ref, range, keep)
  seconds = [];
  err = NaN;
  failed = '';
  try
    do
      tic;
      y = runner (reltol, abstol);
      seconds(end + 1) = toc;
    until (numel (seconds) >= reps || sum (seconds) >= budget)
    if (size (y, 2) != size (ref, 2))
      error ('%d output times for %d', size (y, 2), size (ref, 2));
    end
    err = worst_error (y, ref, range);
    if (! isempty (keep))
      fid = fopen (keep, 'w');
      fprintf (fid, [repmat('%.17g ', 1, size (y, 2) - 1), '%.17g\n'], y');
      fclose (fid);
    end
  catch e
    failed = strtrim (strrep (e.message, "\n", ' '));
  end
end

function print_run (name, reltol, abstol, seconds, err, failed)
  if (isempty (failed))
    printf ('run %s %.17g %.17g %.17g %.17g %d\n', name, reltol, abstol, median (seconds), err, ...
            numel (seconds));
  else
    printf ('run %s %.17g %.17g NaN NaN 0 failed: %s\n', name, reltol, abstol, failed);
  end
  fflush (stdout);
end

f = @(t, y) wren_rhs (t, y, p);
function y = run_ode15s (f, times, y0, reltol, abstol)
  [~, y] = ode15s (f, times, y0, odeset ('RelTol', reltol, 'AbsTol', abstol));
  y = y';
end
g = @(y, t) wren_rhs (t, y, p);
function y = run_lsode (g, times, y0, reltol, abstol)
  lsode_options ('relative tolerance', reltol);
  lsode_options ('absolute tolerance', abstol);
  [y, istate, msg] = lsode (g, y0, times);
  if (istate != 2)
    error ('lsode: %s', msg);
  end
  y = y';
end

function y = run_module (times, y0, p, reltol, abstol)
  [~, y] = cellsim_wren (times, y0, p, 0, [reltol, abstol, 1e9]);
end
% The module's ladder, timed before the peers and again after them with
% the repetitions pooled, so that a drift of the machine over the peers'
% minutes falls on both sides. Keeps its first run's states.
function [seconds, errs, fails] = module_pass (times, y0, p, tols, factor, reps, budget, ref, range, ...
                                               keep, seconds)
  for i = 1:numel (tols)
    file = '';
    if (i == 1)
      file = keep;
    end
    [s, errs(i), fails{i}] = time_run (@(rt, at) run_module (times, y0, p, rt, at), tols(i), ...
                                       tols(i) * factor, reps, budget, ref, range, file);
    seconds{i} = [seconds{i}, s];
  end
end

% Warm-up: parse and load every function before anything is timed.
run_ode15s (f, times(1:3), y0, 1e-4, 1e-6);
run_lsode (g, times(1:3), y0, 1e-4, 1e-6);
if (! isempty (moduleDir))
  addpath (moduleDir);
  run_module (times(1:3), y0, p, 1e-4, 1e-6);
  moduleSeconds = module_pass (times, y0, p, moduleTols, abstolFactor, reps, budget, ref, range, ...
                               fullfile (work, 'module_states.txt'), cell (size (moduleTols)));
end

for reltol = ode15sTols
  if (any (reltol == repeatedTols))
    [seconds, err, failed] = time_run (@(rt, at) run_ode15s (f, times, y0, rt, at), reltol, ...
                                       reltol * abstolFactor, repeats, Inf, ref, range, '');
  else
    [seconds, err, failed] = time_run (@(rt, at) run_ode15s (f, times, y0, rt, at), reltol, ...
                                       reltol * abstolFactor, reps, budget, ref, range, '');
  end
  print_run ('ode15s', reltol, reltol * abstolFactor, seconds, err, failed);
end
for reltol = lsodeTols
  [seconds, err, failed] = time_run (@(rt, at) run_lsode (g, times, y0, rt, at), reltol, ...
                                     reltol * abstolFactor, reps, budget, ref, range, '');
  print_run ('lsode', reltol, reltol * abstolFactor, seconds, err, failed);
end

if (! isempty (moduleDir))
  [moduleSeconds, errs, fails] = module_pass (times, y0, p, moduleTols, abstolFactor, reps, budget, ...
                                              ref, range, '', moduleSeconds);
  for i = 1:numel (moduleTols)
    print_run ('module', moduleTols(i), moduleTols(i) * abstolFactor, moduleSeconds{i}, errs(i), fails{i});
  end
end
