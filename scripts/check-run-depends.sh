#!/usr/bin/env bash
# Checks that the run-time list of install-deps.sh (the Debian package's
# Depends) names the package of every shared library the lantern binary
# links, apart from the C and C++ runtimes every system has.
#
#   check-run-depends.sh [BINARY]   (default: build/src/lantern)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root/build/src/lantern}"
depends=" $(bash "$root/scripts/install-deps.sh" --run-depends | tr -d ',') "
base=" libc6 libstdc++6 libgcc-s1 "
missing=()
for lib in $(objdump -p "$binary" | awk '/NEEDED/ {print $2}'); do
  # The library the loader would take (64-bit first), and the package that
  # holds it, under its own name or the one its symbolic link points to.
  path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found && /x86-64|64bit/ {print $NF; found = 1}')
  [ -n "$path" ] || path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found {print $NF; found = 1}')
  if [ -z "$path" ]; then missing+=("$lib (not found)"); continue; fi
  package=""
  for candidate in "$path" "$(readlink -f "$path")"; do
    [ -n "$package" ] || package=$(dpkg -S "$candidate" 2>/dev/null | awk -F: 'NR == 1 {print $1}' || true)
  done
  case "$depends$base" in
    *" $package "*) ;;
    *) missing+=("$lib from ${package:-no package}") ;;
  esac
done
if [ "${#missing[@]}" -ne 0 ]; then
  echo "check-run-depends: RUN_PACKAGES in scripts/install-deps.sh lacks: ${missing[*]}" >&2
  exit 1
fi
echo "check-run-depends: every library lantern links comes from a package it depends on"
