% Octave side of the peer comparison: ode15s on the transcription
% wren_rhs.m against cellsim_wren called from Octave, on the same fixture,
% output times and tolerances.
%
%   octave-cli peer_ode15s.m DATA_DIR WORK_DIR RELTOL ABSTOL REPS [MODULE_DIR]
%
% Reads WORK_DIR/times.txt (one row of output times) and the transcription
% check WORK_DIR/check_states.txt / check_derivs.txt (23 rows, one column per
% state, and the C++ model's derivatives there); writes V at the output
% times to WORK_DIR/ode15s_V.txt (and module_V.txt, from cellsim_wren) and
% prints "key value" lines.
args = argv ();
dataDir = args{1};
work = args{2};
reltol = str2double (args{3});
abstol = str2double (args{4});
reps = str2double (args{5});
moduleDir = '';
if (numel (args) >= 6)
  moduleDir = args{6};
end
addpath (fileparts (mfilename ('fullpath')));

p = load ('-ascii', fullfile (dataDir, 'wren_p.csv'));
y0 = load ('-ascii', fullfile (dataDir, 'wren_y0.csv'));
times = load ('-ascii', fullfile (work, 'times.txt'));

% The transcription must match the C++ model before its timing means anything.
S = load ('-ascii', fullfile (work, 'check_states.txt'));
D = load ('-ascii', fullfile (work, 'check_derivs.txt'));
mine = wren_rhs (0, S, p);
scale = max (abs (D), 1e-12 * max (abs (D), [], 2));  % rows whose derivative passes through 0
printf ('transcription_max_rel %.17g\n', max (abs (mine(:) - D(:)) ./ scale(:)));

f = @(t, y) wren_rhs (t, y, p);
opts = odeset ('RelTol', reltol, 'AbsTol', abstol);
seconds = zeros (1, reps);
for r = 1:reps
  tic;
  [tOde, yOde] = ode15s (f, times, y0, opts);
  seconds(r) = toc;
end
if (numel (tOde) != numel (times))
  error ('ode15s returned %d points for %d output times', numel (tOde), numel (times));
end
printf ('ode15s_median %.17g\n', median (seconds));
fid = fopen (fullfile (work, 'ode15s_V.txt'), 'w');
fprintf (fid, '%.17g\n', yOde(:, 1));
fclose (fid);

if (! isempty (moduleDir))
  addpath (moduleDir);
  seconds = zeros (1, reps);
  for r = 1:reps
    tic;
    [tMod, yMod] = cellsim_wren (times, y0, p, 0, [reltol, abstol, 1e9]);
    seconds(r) = toc;
  end
  printf ('module_median %.17g\n', median (seconds));
  fid = fopen (fullfile (work, 'module_V.txt'), 'w');
  fprintf (fid, '%.17g\n', yMod(1, :));
  fclose (fid);
  printf ('max_dV_mV %.17g\n', max (abs (yOde(:, 1) - yMod(1, :)')) * 1000);
end
