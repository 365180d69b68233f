## cellsim_demo (data_dir, plot_file)
##
## Each of the five modules simulates its fixture (DATA_DIR/<model>_p.csv and
## <model>_y0.csv) for a few seconds of spontaneous beating; one summary line
## per model, and the membrane potentials of all five plotted to PLOT_FILE
## (PNG). The modules must be on the path.
function cellsim_demo (data_dir, plot_file)
  models = {"wren", "lark", "finch", "heron", "robin"};
  span = [0, 5];                  # s
  tolerances = [1e-8, 1e-8, 60];  # reltol, abstol, maxtime in s
  threshold = -20;                # mV: an upstroke crosses it going up

  runs = cell (numel (models), 2);
  for i = 1:numel (models)
    name = ["cellsim_" models{i}];
    p = load (fullfile (data_dir, [models{i} "_p.csv"]));
    y0 = load (fullfile (data_dir, [models{i} "_y0.csv"]));
    simulate = str2func (name);
    started = tic ();
    [t, y] = simulate (span, y0, p, 0, tolerances);
    wall = toc (started);
    v = 1000 * y(1, :);           # V to mV
    beats = sum (v(1:end-1) < threshold & v(2:end) >= threshold);
    printf ("%-14s %d beats in %g s, diastolic %6.1f mV, peak %+5.1f mV, %5d steps, wall time %.3f s\n",
            name, beats, span(2) - span(1), min (v), max (v), numel (t) - 1, wall);
    runs(i, :) = {t, v};
  endfor

  ## octave-cli has no window system: gnuplot draws the file itself, with
  ## no need of Ghostscript.
  warning ("off", "Octave:gnuplot-graphics");
  warning ("off", "print:nogs");
  graphics_toolkit ("gnuplot");
  figure ("visible", "off", "position", [0, 0, 1000, 560]);
  lines = plot (runs'{:});
  set (lines, "linewidth", 1.5);
  xlabel ("time (s)");
  ylabel ("membrane potential (mV)");
  title ("Spontaneous action potentials from the fixture states");
  legend (strcat ("cellsim_", models), "location", "eastoutside", "interpreter", "none");
  grid on;
  print (plot_file, "-dpngcairo");
  close all;
  printf ("Plot of the membrane potentials: %s\n", plot_file);
endfunction
