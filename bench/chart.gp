# The benchmark's chart, from the data files cellsim_bench writes:
#   gnuplot -e "dir='OUTPUT_DIR'" bench/chart.gp
set terminal pngcairo size 1800,600 font ",10" noenhanced
set output dir.'/chart.png'
set multiplot layout 1,3

set title "Rows 1-2: wall time per model second\n(fixed times, 1 ms apart)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set xlabel "reltol / abstol"
set ylabel "ms per model second"
set yrange [0:*]
set key top left Left reverse
set offsets 0, 0, graph 0.25, 0
plot dir.'/chart_times.dat' using ($2*1e3):xtic(1) title "module in the stand-in host", \
     '' using ($3*1e3) title "adapter alone (no gateway)", \
     '' using ($4*1e3) title "library directly"
set offsets 0, 0, 0, 0

set title "Ratios taken in the same run\n(dashed: 1)"
set style data boxes
set boxwidth 0.6
set xlabel ""
set ylabel "ratio"
set logscale y
set yrange [0.1:*]
set xrange [-0.6:*]
set xtics rotate by -40 font ",9"
unset key
plot dir.'/chart_ratios.dat' using 0:2:xtic(1) lc rgb "#7f3fbf", \
     '' using 0:2:(sprintf("%.3g", $2)) with labels offset 0,0.8 font ",8", \
     1 with lines dashtype 2 lc rgb "gray"
unset logscale y
set xtics norotate
set xrange [*:*]

set title "Row 5: free-step runs, peak memory growth\n(dotted: one whole blockSize block of the outputs)"
set style data linespoints
set logscale xy
set xlabel "steps"
set ylabel "peak RSS growth, MiB"
set yrange [0.05:30000]
set key bottom right
stats dir.'/chart_reserve.dat' using 1 nooutput
reserve = STATS_max
plot x * 24 * 8 / 1048576 title "24 x 8 B per step (the outputs)" with lines lw 6 lc rgb "#d0d0d0", \
     reserve title "one blockSize block" with lines dashtype 3 lc rgb "#c04000", \
     dir.'/chart_memory.dat' using 1:2 title "stand-in host" pt 7 lc rgb "#7f3fbf", \
     '' using 1:3 title "Octave" pt 5 lc rgb "#20a080"
unset multiplot
