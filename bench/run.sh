#!/usr/bin/env bash
# The benchmark in one command: builds what it needs (unless --no-build),
# runs every row in one process on this machine, writes results.md,
# chart.png and peer.png into the output folder and prints the table.
#
#   bash bench/run.sh [--smoke] [--no-build] [--build-dir DIR] [--out DIR]
#                     [--octave-modules DIR] [--debian-modules DIR]
#                     [--rows 1,2,...]
#
# --smoke: tiny spans and one repetition, a few seconds in all (for CI; its
#   figures mean nothing). Defaults: build dir build/release (as
#   scripts/test.sh), output build/bench, Octave modules <build dir>/octave,
#   modules linked against Debian's library <build dir>/../bench-debian/modules
#   where that folder exists (row 7 is skipped without them). A full run that
#   builds also installs libsundials-dev where it is missing (as root) and
#   builds the five modules against it there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$root/build/release
out_dir=$root/build/bench
octave_modules=
debian_modules=
smoke=()
rows=()
build=1
while (($#)); do
  case $1 in
    --smoke) smoke=(--smoke) ;;
    --no-build) build=0 ;;
    --build-dir) build_dir=$2; shift ;;
    --out) out_dir=$2; shift ;;
    --octave-modules) octave_modules=$2; shift ;;
    --debian-modules) debian_modules=$2; shift ;;
    --rows) rows=(--rows "$2"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
octave_modules=${octave_modules:-$build_dir/octave}
debian_build=$build_dir/../bench-debian

# Row 7 compares the modules with the same modules linked against Debian's
# build of the library (libsundials-dev), which nothing else needs: a full
# run installs it where it can.
system_sundials_installed() {
  dpkg-query -W -f='${Status}' libsundials-dev 2>/dev/null | grep -q "install ok installed"
}
if ((build)) && ((${#smoke[@]} == 0)) && ! system_sundials_installed && [[ $(id -u) -eq 0 ]]; then
  echo "Installing libsundials-dev for the comparison with Debian's library build (row 7)"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libsundials-dev >/dev/null
fi

if ((build)); then
  if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  # Everything, so that the Octave modules are fresh too where they are built.
  cmake --build "$build_dir" -j "$(nproc)" >/dev/null
  if [[ -z $debian_modules ]] && system_sundials_installed; then
    cmake -S "$root" -B "$debian_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCELLSIM_SYSTEM_SUNDIALS=ON \
      -DCELLSIM_TESTS=OFF -DCELLSIM_BENCH=OFF -DCELLSIM_OCTAVE=OFF >/dev/null
    cmake --build "$debian_build" -j "$(nproc)" \
      --target cellsim_wren cellsim_lark cellsim_finch cellsim_heron cellsim_robin >/dev/null
  fi
fi
if [[ -z $debian_modules && -d $debian_build/modules ]]; then
  debian_modules=$(cd "$debian_build/modules" && pwd)
fi
bench=$build_dir/bench/cellsim_bench
if [[ ! -x $bench ]]; then
  echo "no $bench: is Google Benchmark (libbenchmark-dev) installed? (see the cmake output)" >&2
  exit 1
fi

octave=$(command -v octave-cli || true)
mkdir -p "$out_dir"
# Only what a run writes, so that a mistaken --out loses nothing else.
rm -rf "$out_dir/work"
rm -f "$out_dir"/{results.md,chart.png,chart_*.dat,peer.png,peer_accuracy.dat,*.log}
status=0
"$bench" "${smoke[@]}" "${rows[@]}" \
  --data "$root/tests/data" \
  --modules "$build_dir/modules" \
  --mathcount "$build_dir/bench/cellsim_bench_mathcount" \
  --octave-scripts "$root/bench/octave" \
  --octave "$octave" \
  --octave-modules "$octave_modules" \
  ${debian_modules:+--debian-modules "$debian_modules"} \
  --out "$out_dir" || status=$?

if [[ -f $out_dir/results.md ]]; then
  # Row 6's plot, wherever row 6 ran.
  if [[ -f $out_dir/peer_accuracy.dat ]]; then
    if ! command -v gnuplot >/dev/null; then
      printf '\nPlot of row 6 not drawn: gnuplot is not installed.\n' >>"$out_dir/results.md"
    elif gnuplot -e "dir='$out_dir'" "$root/bench/peer.gp" 2>>"$out_dir/gnuplot.log"; then
      printf '\nPlot of row 6: %s\n' "$out_dir/peer.png" >>"$out_dir/results.md"
    else
      printf '\nPlot of row 6 not drawn: gnuplot failed (gnuplot.log).\n' >>"$out_dir/results.md"
      status=1
    fi
  fi
  if ((${#rows[@]})); then
    printf '\nChart not drawn: only some rows were run.\n' >>"$out_dir/results.md"
  elif command -v gnuplot >/dev/null; then
    if gnuplot -e "dir='$out_dir'" "$root/bench/chart.gp" 2>>"$out_dir/gnuplot.log"; then
      printf '\nChart: %s\n' "$out_dir/chart.png" >>"$out_dir/results.md"
    else
      printf '\nChart not drawn: gnuplot failed (gnuplot.log).\n' >>"$out_dir/results.md"
      status=1
    fi
  else
    printf '\nChart not drawn: gnuplot is not installed.\n' >>"$out_dir/results.md"
  fi
  cat "$out_dir/results.md"
fi
exit "$status"
