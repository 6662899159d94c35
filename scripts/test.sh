#!/usr/bin/env bash
# Builds Velvane and runs every test: once in an optimised build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (every test that needs no outside
# program: the checks through LibreOffice and openpyxl run in the optimised build only);
# then builds the whole program for Windows and runs its tests under Wine. Benchmarks are
# built, not run. Ends with how long each stage took, whether the run passed or not.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
stages=()
started=$SECONDS
report() {
  local status=$?
  echo
  echo "Stages (${jobs} cores):"
  local s
  for s in "${stages[@]}"; do echo "  $s"; done
  printf '  %-22s %4d:%02d\n' total $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60))
  exit $status
}
trap report EXIT
# stage NAME COMMAND...: runs COMMAND and records how long it took.
stage() {
  local name=$1 t0=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local t=$((SECONDS - t0))
  stages+=("$(printf '%-22s %4d:%02d%s' "$name" $((t / 60)) $((t % 60)) "$([ $status -eq 0 ] || echo "  failed")")")
  return $status
}

stage "packages" scripts/install-deps.sh

# No debug information in the optimised build (its flags are set in CMakeLists.txt): nobody
# reads it here, and it doubles the link work. The sanitizer build keeps line tables (-g1)
# for the reports' stack traces, at -O1, which builds about as fast as -O0 and runs its
# tests much faster.
stage "configure" cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
stage "release build" cmake --build build/release -j "$jobs"
stage "release tests" ctest --test-dir build/release --output-on-failure -j "$jobs"

stage "configure" cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELVANE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
  -DVELVANE_BUILD_BENCH=OFF -DVELVANE_OUTSIDE_CHECKS=OFF
stage "sanitizer build" cmake --build build/sanitize -j "$jobs"
stage "sanitizer tests" ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The whole program built for Windows with MinGW-w64 (Qt and the libraries built once into
# a cache outside the clone), its tests run under Wine, and the example's decks compared
# with those of the Linux build above.
stage "Windows libraries" scripts/windows-deps.sh
stage "Windows Qt" scripts/windows-qt.sh
stage "Windows build" scripts/windows-build.sh
stage "Wine tests" scripts/windows-test.sh
