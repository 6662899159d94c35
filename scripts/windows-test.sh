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

# One Wine server for the whole run: any server of an earlier run ended first, the prefix
# made, then a server kept running until the end, so that none ends between two tests
# while the next is starting. Wine's own services start with the first program and stay
# with that server: they are started here, away from the output a test's run collects
# (which would otherwise never see its end).
export WINEPREFIX="$PWD/$build/wine"
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
scripts/wine-run.sh "$WINEPREFIX" "$build/velvane-import.exe" --help >/dev/null 2>&1
/usr/lib/wine/wineserver -w
WINEDEBUG=-all /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
scripts/wine-run.sh "$WINEPREFIX" "$build/velvane-import.exe" --help </dev/null >/dev/null 2>&1
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; /usr/lib/wine/wineserver -w 2>/dev/null || true' EXIT
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?

# The example's decks, in every view and legend placement, as the Windows build makes
# them under Wine and as the Linux build makes them: the same part by part. (Only when
# the Linux build is there, as in scripts/test.sh, and no test was picked out.)
linux_snapshot=build/release/tests/velvane_deck_snapshot
if [ $# -eq 0 ] && [ -x "$linux_snapshot" ]; then
  decks=$(mktemp -d)
  "$linux_snapshot" examples/roadmap_example.xlsx "$decks/linux" >/dev/null
  scripts/wine-run.sh "$PWD/$build/wine" "$build/tests/velvane_deck_snapshot.exe" \
    examples/roadmap_example.xlsx "$decks/windows" >/dev/null
  if /usr/bin/python3 scripts/compare_deck_dirs.py "$decks/linux" "$decks/windows"; then
    echo "The Windows build's decks of the example are those of the Linux build."
  else
    echo "The Windows build's decks of the example differ from the Linux build's." >&2
    status=1
  fi
  rm -rf "$decks"
fi
exit $status
