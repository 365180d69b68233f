#!/usr/bin/env bash
# Installs what building, testing and the demonstration need, where it is
# missing (Debian). gnuplot and the font draw the demonstration's plot.
set -euo pipefail
packages=(cmake g++ make libsundials-dev libgtest-dev octave liboctave-dev gnuplot-nox fonts-freefont-otf libbenchmark-dev valgrind)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages: ${missing[*]} (run as root, or install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
