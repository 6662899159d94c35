#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, on the build's own Wine prefix:
#   wine-run.sh [--display] PREFIX PROGRAM.exe [ARGUMENTS...]
# The build passes it to CMake as the emulator of the Windows programs, so ctest and the
# tests' discovery come through here. The prefix is made on first use, under a lock:
# the fonts the text measurer needs copied into its Windows font folder, as a Windows
# machine would have Calibri and Arial there. Console lines come back ending in LF.
# Without --display, Wine opens no display. With it the program's windows go to
# $DISPLAY: the prefix must be one of its own (a prefix's first program ties it to the
# display it started on); a program that crashes there prints its stack rather than open
# a box that waits for a click, and the prefix's Wine server is ended after the program,
# before the display goes.
set -euo pipefail

display=false
if [ "$1" = --display ]; then
  display=true
  shift
fi
prefix=$1
shift
wine_dir=/usr/lib/wine
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# Without a display, Wine must not try to open one (nor ask to install Mono or Gecko).
if ! $display; then unset DISPLAY WAYLAND_DISPLAY; fi

mkdir -p "$(dirname "$prefix")"
# The prefix is marked ready only once every step of its set-up has worked; each step has
# a time limit, and a failed one ends the run with a line saying which.
(
  flock 9
  if [ ! -f "$prefix/.velvane-ready" ]; then
    log=$(mktemp)
    status=0
    timeout 300 "$wine_dir/wine64" wineboot --init >"$log" 2>&1 || status=$?
    timeout 120 "$wine_dir/wineserver" -w || status=$?
    if [ "$status" -ne 0 ] || [ ! -f "$prefix/system.reg" ]; then
      echo "wine-run.sh: making the Wine prefix $prefix failed (status $status):" >&2
      tail -n 20 "$log" >&2
      rm -f "$log"
      exit 1
    fi
    rm -f "$log"
    fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    for f in /usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf \
             /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
             /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
      cp "$f" "$fonts/" || exit 1
    done
    if $display; then
      timeout 120 "$wine_dir/wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1 || exit 1
    fi
    touch "$prefix/.velvane-ready"
  fi
) 9>"$prefix.lock" || exit 1

# Now and then (a few runs in a thousand, under load) a program fails under Wine before it
# prints a thing, its main never reached. Such a run is made once more, and says so (and
# adds a line to PREFIX.reruns, which scripts/windows-test.sh counts); a program that
# printed anything keeps its status as it is.
printed=$(mktemp)
trap 'rm -f "$printed"' EXIT
set +e
for attempt in 1 2; do
  "$wine_dir/wine64" "$@" | sed -u 's/\r$//' | tee "$printed"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$printed" ] || [ $attempt -eq 2 ]; then break; fi
  echo "wine-run.sh: $(basename "$1") ended with status $status before printing anything; running it again" >&2
  echo "$(basename "$1") $status" >>"$prefix.reruns"
done
if [ "$status" -ne 0 ]; then echo "wine-run.sh: $(basename "$1") ended with status $status" >&2; fi
if $display; then timeout 60 "$wine_dir/wineserver" -k 2>/dev/null || true; fi
exit "$status"
