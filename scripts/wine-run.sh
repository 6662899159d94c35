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
(
  flock 9
  if [ ! -f "$prefix/.velvane-ready" ]; then
    "$wine_dir/wine64" wineboot --init >/dev/null 2>&1 || true
    "$wine_dir/wineserver" -w
    fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    for f in /usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf \
             /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
             /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
      cp "$f" "$fonts/"
    done
    touch "$prefix/.velvane-ready"
  fi
) 9>"$prefix.lock"

set +e
"$wine_dir/wine64" "$@" | sed -u 's/\r$//'
status=${PIPESTATUS[0]}
# A program that dies before it prints anything leaves only this line to go by.
if [ "$status" -ne 0 ]; then echo "wine-run.sh: $(basename "$1") ended with status $status" >&2; fi
exit "$status"
