#!/usr/bin/env bash
# Installs what is missing, builds all modules and runs the demonstration in
# Octave: each model simulates its fixture for a few seconds and prints one
# summary line; the membrane potentials of all five go to a PNG plot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
out="$root/build/demo"
bash "$root/scripts/install-deps.sh"

mkdir -p "$out"
modules=()
for model in wren lark finch heron robin; do
  modules+=("cellsim_$model" "cellsim_${model}_octave")
done
echo "Building the modules (log: $out/build.log)"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build" -j "$(nproc)" --target "${modules[@]}"; } >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "The build failed; the whole log is $out/build.log" >&2
  exit 1
fi

quoted() { printf "'%s'" "${1//\'/\'\'}"; }
octave-cli --no-gui --norc --no-window-system --no-history \
  --path "$build/octave" --path "$root/demo" \
  --eval "cellsim_demo ($(quoted "$root/tests/data"), $(quoted "$out/membrane-potentials.png"))"
