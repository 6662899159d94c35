#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, on the build's own Wine prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The build passes it to CMake as the emulator of the Windows programs, so ctest and the
# tests' discovery come through here. The prefix is made on first use, under a lock:
# the fonts the text measurer needs copied into its Windows font folder, as a Windows
# machine would have Calibri and Arial there. Console lines come back ending in LF.
set -euo pipefail

prefix=$1
shift
wine_dir=/usr/lib/wine
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# Without a display, Wine must not try to open one (nor ask to install Mono or Gecko).
unset DISPLAY WAYLAND_DISPLAY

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
exit "$status"
