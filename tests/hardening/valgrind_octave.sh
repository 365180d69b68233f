#!/usr/bin/env bash
# Runs the Octave tests, and the calls of octave_leak_calls_test.m beside
# this script, once under valgrind, and fails when a definite leak comes from
# a module: a leak record whose stack passes through a cellsim .mex file or
# the project's own sources. Octave's own leaks do not count, nor do test
# failures that valgrind itself causes (memory_test.m's resident-memory
# thresholds); the exit status of each file is printed.
#
#   tests/hardening/valgrind_octave.sh <build dir> [test name ...]
#
# The build needs CELLSIM_OCTAVE (its modules in <build>/octave). Test names
# are those of tests/octave/<name>_test.m and octave_leak_calls; the default
# is all of them.
# Logs stay in <build>/valgrind-octave/. All files take about 3.5 minutes.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 <build dir> [test name ...]}" && pwd)
shift
modules=$build/octave
tests=$root/tests/octave
here=$root/tests/hardening
logs=$build/valgrind-octave
octave=${CELLSIM_OCTAVE_CLI:-octave-cli}

if ! ls "$modules"/cellsim_*.mex > /dev/null 2>&1; then
  echo "no Octave modules in $modules: configure with -DCELLSIM_OCTAVE=ON and build" >&2
  exit 2
fi
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 2; }

if [ $# -eq 0 ]; then
  set -- $(cd "$tests" && ls *_test.m | sed 's/_test\.m$//') octave_leak_calls
fi

# same_numbers replays calls against the stand-in host's numbers; they are
# made here only when missing, so that a test reading them is never raced.
reference=$build/tests/octave/stand-in-reference
if [ -z "$(ls -A "$reference" 2> /dev/null)" ] && [ -x "$build/tests/octave/octave_stand_in_reference" ]; then
  (cd "$build/tests/octave" && ./octave_stand_in_reference > /dev/null)
fi

rm -rf "$logs"
mkdir -p "$logs"
cd "$build"
status=0
for name in "$@"; do
  start=$(date +%s)
  set +e
  CELLSIM_TEST_DATA_DIR=$root/tests/data CELLSIM_REFERENCE_DIR=$reference CELLSIM_UNDER_VALGRIND=1 \
    valgrind --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite \
      --num-callers=40 --keep-debuginfo=yes --fullpath-after= --log-file="$logs/$name.%p.log" \
      "$octave" --no-gui --norc --no-window-system --no-history \
      --path "$modules" --path "$tests" --path "$here" --eval "run_test_file ('${name}_test')" \
      > "$logs/$name.out" 2>&1
  result=$?
  set -e
  # One leak record runs from its "definitely lost" line to the blank line
  # after its stack. A module's frame names the project's source file (full
  # paths, with --fullpath-after=) or, without debug information, the .mex.
  leaks=$(awk -v root="$root/" '
    / are definitely lost in loss record / { record = $0 "\n"; inside = 1; next }
    inside && /^==[0-9]+== *$/ {
      if (index(record, root) > 0 || record ~ /cellsim_[a-z]+\.mex/) printf "%s\n", record
      inside = 0
      next
    }
    inside { record = record $0 "\n" }
  ' "$logs/$name".*.log)
  echo "$name: octave exit status $result, $(( $(date +%s) - start )) s"
  if [ -n "$leaks" ]; then
    echo "$name: definite leaks from the modules:"
    echo "$leaks"
    status=1
  fi
done
exit $status
