#!/usr/bin/env bash
# Builds the whole program, window included, as Windows programs with MinGW-w64
# (build/windows, through scripts/windows-build.sh) and runs the tests under Wine, on a
# Wine prefix inside that build folder (the window's tests on Qt's offscreen platform):
#   scripts/windows-test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/windows-build.sh
jobs=${VELVANE_JOBS:-$(nproc)}
build=build/windows

# One Wine server for the whole run, ended (and waited for) before and after it.
export WINEPREFIX="$PWD/$build/wine"
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?
/usr/lib/wine/wineserver -w 2>/dev/null || true
exit $status
