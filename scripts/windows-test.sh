#!/usr/bin/env bash
# Builds every layer below the window as Windows programs with MinGW-w64 (build/windows)
# and runs their tests under Wine, on a Wine prefix inside that build folder:
#   scripts/windows-test.sh [ctest arguments...]
# The libraries come from scripts/windows-deps.sh, built once and kept outside the clone.
set -euo pipefail
cd "$(dirname "$0")/.."

deps=$(scripts/windows-deps.sh | tail -n 1)
jobs=${VELVANE_JOBS:-$(nproc)}
build=build/windows

# Libraries found in another prefix stay in CMake's cache: start afresh when it changed.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "VELVANE_WINDOWS_DEPS:PATH=$deps" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DVELVANE_WINDOWS_DEPS="$deps" \
  -DVELVANE_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

# One Wine server for the whole run, ended (and waited for) before and after it.
export WINEPREFIX="$PWD/$build/wine"
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?
/usr/lib/wine/wineserver -w 2>/dev/null || true
exit $status
