#!/usr/bin/env bash
# Installs what building, testing and the demonstration need, where it is
# missing (Debian), and fetches the SUNDIALS source that the build compiles
# into the modules. gnuplot and the font draw the demonstration's plot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake g++ make libgtest-dev octave liboctave-dev gnuplot-nox fonts-freefont-otf libbenchmark-dev valgrind)

# The source archive of the release the modules are built against, as Debian
# ships it, and its SHA-256: pinned once, in cmake/Sundials.cmake.
sundials_source_package=sundials
pinned() { sed -n "s/^set($1 \(.*\))\$/\1/p" "$root/cmake/Sundials.cmake"; }
sundials_archive=$(pinned cellsim_sundials_debian_archive)
sundials_sha256=$(pinned cellsim_sundials_debian_sha256)
if [[ -z $sundials_archive || -z $sundials_sha256 ]]; then
  echo "cmake/Sundials.cmake names no SUNDIALS archive and SHA-256" >&2
  exit 1
fi
sources_dir=$root/build/sources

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

archive_ok() {
  [[ -f $1 ]] && echo "$sundials_sha256  $1" | sha256sum --check --status
}

# Writes deb-src entries for the system's own deb entries into folder $1:
# the same repositories, suites and components, for source packages.
derive_source_entries() {
  local out=$1 file
  mkdir -p "$out/sources.list.d"
  : >"$out/sources.list"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$file" >>"$out/sources.list"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    # deb822 stanzas: those whose Types list deb become deb-src only.
    awk 'BEGIN { RS = ""; FS = "\n" }
         { stanza = ""; wanted = 0
           for (i = 1; i <= NF; i++) {
             line = $i
             if (line ~ /^Types:/ && line ~ /[:[:space:]]deb([[:space:]]|$)/) { line = "Types: deb-src"; wanted = 1 }
             stanza = stanza line "\n"
           }
           if (wanted) printf "%s\n", stanza }' \
      "$file" >"$out/sources.list.d/$(basename "$file")"
  done
}

# apt-get source --download-only: needs no unpacking tools and installs
# nothing. First with the system's own source entries; where it has none,
# with entries derived from its package entries in a private apt state.
fetch_sundials_source() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  if ! (cd "$work" && apt-get source --download-only "$sundials_source_package" >"$work/apt.log" 2>&1); then
    derive_source_entries "$work/etc"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
    local apt_options=(-o "Dir::Etc::SourceList=$work/etc/sources.list"
                       -o "Dir::Etc::SourceParts=$work/etc/sources.list.d"
                       -o "Dir::State::Lists=$work/lists"
                       -o "Dir::Cache=$work/cache")
    # Third-party repositories without sources only make update complain.
    apt-get "${apt_options[@]}" update >>"$work/apt.log" 2>&1 || true
    if ! (cd "$work" && apt-get "${apt_options[@]}" source --download-only "$sundials_source_package" \
            >>"$work/apt.log" 2>&1); then
      cat "$work/apt.log" >&2
      echo "Could not fetch the source package $sundials_source_package." >&2
      return 1
    fi
  fi
  if ! archive_ok "$work/$sundials_archive"; then
    ls -l "$work" >&2
    echo "The source package did not bring $sundials_archive with SHA-256 $sundials_sha256." >&2
    return 1
  fi
  mkdir -p "$sources_dir"
  mv "$work/$sundials_archive" "$sources_dir/$sundials_archive"
}

if ! archive_ok "$sources_dir/$sundials_archive"; then
  echo "Fetching the SUNDIALS source ($sundials_archive) into $sources_dir"
  fetch_sundials_source
fi
