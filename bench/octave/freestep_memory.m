% One free-step run of cellsim_wren in a fresh octave-cli, with the peak
% resident memory before and after it.
%
%   octave-cli freestep_memory.m MODULE_DIR DATA_DIR T_END RELTOL ABSTOL
%
% Prints "key value" lines: columns, seconds, baseline_kib, peak_kib.
args = argv ();
addpath (args{1});
p = load ('-ascii', fullfile (args{2}, 'wren_p.csv'));
y0 = load ('-ascii', fullfile (args{2}, 'wren_y0.csv'));
tEnd = str2double (args{3});
tolerances = [str2double(args{4}), str2double(args{5}), 1e9];

function kib = peak_kib ()
  status = fileread ('/proc/self/status');
  kib = str2double (regexp (status, 'VmHWM:\s*(\d+)', 'tokens', 'once'){1});
end

% Load the module and touch its code before the baseline.
cellsim_wren (1e-4, y0, p, 0, tolerances);
baseline = peak_kib ();
tic;
[t, y] = cellsim_wren ([0, tEnd], y0, p, 0, tolerances);
seconds = toc;
peak = peak_kib ();
printf ('columns %d\nseconds %.9g\nbaseline_kib %d\npeak_kib %d\n', numel (t), seconds, baseline, peak);
