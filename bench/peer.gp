# Row 6's plot, error against wall time for each solver's ladder of
# tolerances, from the data file cellsim_bench writes:
#   gnuplot -e "dir='OUTPUT_DIR'" bench/peer.gp
set terminal pngcairo size 900,620 font ",10" noenhanced
set output dir.'/peer.png'
file = dir.'/peer_accuracy.dat'
stats file index 0 using ($2 / $1) nooutput
set title sprintf("Row 6: one beat of the wren fixture, error against wall time\n(labels: reltol; abstol = reltol x %g)", STATS_min)
set logscale xy
set format x "%.0e"
set format y "%.0e"
set xlabel "wall time per run, s"
set ylabel "error: largest |y - yref| / range of the state"
set grid
set key top right
set style data linespoints
plot file index 0 using 3:4 title "cellsim_wren" pt 7 lc rgb "#7f3fbf", \
     '' index 0 using 3:4:(sprintf("%.0e", $1)) with labels offset 1.8,0.6 tc rgb "#7f3fbf" notitle, \
     '' index 1 using 3:4 title "Octave ode15s" pt 5 lc rgb "#20a080", \
     '' index 1 using 3:4:(sprintf("%.0e", $1)) with labels offset 1.8,0.6 tc rgb "#20a080" notitle, \
     '' index 2 using 3:4 title "Octave lsode" pt 9 lc rgb "#c04000", \
     '' index 2 using 3:4:(sprintf("%.0e", $1)) with labels offset -1.8,-0.6 tc rgb "#c04000" notitle
