#!/usr/bin/env bash
# Builds the whole program, window included, as Windows programs with MinGW-w64
# (build/windows, through scripts/windows-build.sh) and runs the tests under Wine, on a
# Wine prefix inside that build folder (the window's tests on Qt's offscreen platform; the
# end boxes of failed imports on a virtual display, in a prefix of their own):
#   scripts/windows-test.sh [ctest arguments...]
# Every step that waits on Wine has a time limit; one that runs over ends the run with a
# line saying which.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/windows-build.sh
jobs=${VELVANE_JOBS:-$(nproc)}
build=build/windows
wineserver=/usr/lib/wine/wineserver

# bounded SECONDS WHAT COMMAND...: COMMAND, ended after SECONDS with a line naming WHAT.
bounded() {
  local seconds=$1 what=$2 status=0
  shift 2
  timeout "$seconds" "$@" || status=$?
  if [ "$status" -eq 124 ]; then
    echo "windows-test.sh: $what did not end within $seconds s" >&2
    exit 1
  fi
  return "$status"
}

# One Wine server for the whole run: any server of an earlier run ended first, the prefix
# made, then a server kept running until the end, so that none ends between two tests
# while the next is starting. Wine's own services start with the first program and stay
# with that server: they are started here, away from the output a test's run collects
# (which would otherwise never see its end). The clean-up is set before any server starts.
export WINEPREFIX="$PWD/$build/wine"
trap 'timeout 60 $wineserver -k 2>/dev/null || true; timeout 60 $wineserver -w 2>/dev/null || true' EXIT
timeout 60 $wineserver -k 2>/dev/null || true
bounded 120 "ending an earlier Wine server" $wineserver -w 2>/dev/null || true
bounded 600 "making the Wine prefix" scripts/wine-run.sh "$WINEPREFIX" "$build/velvane-import.exe" --help >/dev/null
bounded 120 "the Wine prefix's first server" $wineserver -w
WINEDEBUG=-all $wineserver -p </dev/null >/dev/null 2>&1
bounded 300 "starting Wine's services" \
  scripts/wine-run.sh "$WINEPREFIX" "$build/velvane-import.exe" --help </dev/null >/dev/null 2>&1
rm -f "$WINEPREFIX.reruns"
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@" || status=$?

# The example's decks, in every view and legend placement, as the Windows build makes
# them under Wine and as the Linux build makes them: the same part by part. (Only when
# the Linux build is there, as in scripts/test.sh, and no test was picked out.)
linux_snapshot=build/release/tests/velvane_deck_snapshot
if [ $# -eq 0 ] && [ -x "$linux_snapshot" ]; then
  decks=$(mktemp -d)
  "$linux_snapshot" examples/roadmap_example.xlsx "$decks/linux" >/dev/null
  bounded 600 "the Windows build's decks of the example" scripts/wine-run.sh "$PWD/$build/wine" \
    "$build/tests/velvane_deck_snapshot.exe" examples/roadmap_example.xlsx "$decks/windows" >/dev/null
  if /usr/bin/python3 scripts/compare_deck_dirs.py "$decks/linux" "$decks/windows"; then
    echo "The Windows build's decks of the example are those of the Linux build."
  else
    echo "The Windows build's decks of the example differ from the Linux build's." >&2
    status=1
  fi
  rm -rf "$decks"
fi

# Programs that failed under Wine before printing anything and were run again.
reruns=0
[ -f "$WINEPREFIX.reruns" ] && reruns=$(wc -l <"$WINEPREFIX.reruns")
echo "Programs run again under Wine after failing before they printed anything: $reruns"
[ "$reruns" -eq 0 ] || sort "$WINEPREFIX.reruns" | uniq -c | sed 's/^/  /'
exit $status
