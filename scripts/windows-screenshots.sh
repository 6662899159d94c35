#!/usr/bin/env bash
# Starts the Windows build's velvane.exe under Wine on a virtual X display (Xvfb,
# 1280x1200), on a fresh Wine prefix with nothing but Wine's own fonts, and takes a
# screenshot of each tab; then generates the example deck from the Main tab through the
# Windows code, the workbook chosen by the state the window saved in the registry (no
# file dialog). Everything lands in build/windows/screenshots/:
#   win_main.png, win_ms_project.png, win_configuration.png  each tab after start-up
#   win_done.png       the Main tab with the box that says the deck is made
#   work/              the example workbook and the deck made from it
#   registry.txt       HKCU\Software\Velvane\Settings after the run
#   scripts/windows-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/windows
out=$build/screenshots
wine_dir=/usr/lib/wine

if [ "${1:-}" != --on-display ]; then
  source scripts/apt.sh
  install_packages xvfb xdotool imagemagick
  scripts/windows-build.sh velvane
  rm -rf "$out" "$build/wine-screens"
  mkdir -p "$out/work"
  cp examples/roadmap_example.xlsx "$out/work/"
  exec xvfb-run -a -s "-screen 0 1280x1200x24" "$0" --on-display
fi

qt=$(sed -n 's/^VELVANE_WINDOWS_QT:PATH=//p' "$build/CMakeCache.txt")
export WINEPREFIX=$root/$build/wine-screens WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEPATH="Z:$qt/bin"
wine() { "$wine_dir/wine64" "$@"; }
# The Wine server starts here, on this display: one started without it keeps later
# windows from opening.
wine wineboot --init >/dev/null 2>&1 || true
"$wine_dir/wineserver" -w

workbook="Z:$(realpath "$out/work/roadmap_example.xlsx" | tr / '\\')"
wine reg add 'HKCU\Software\Velvane\Settings' /v main_excel_path /t REG_SZ /d "$workbook" /f >/dev/null

# The id of the first window titled exactly $2, waiting at most $1 seconds for it.
wait_window() { timeout "$1" xdotool search --sync --name "^$2\$" | head -n 1; }
shot() { sleep 1; import -window "$1" "$out/$2"; echo "$out/$2"; }

wine "$root/$build/velvane.exe" >"$out/velvane.log" 2>&1 &
program=$!
window=$(wait_window 60 Velvane)
# The workbook loads in the background; the status line says when it is read.
sleep 6
xdotool windowfocus "$window" 2>/dev/null || true
shot "$window" win_main.png
xdotool key ctrl+Tab
shot "$window" win_ms_project.png
xdotool key ctrl+Tab
shot "$window" win_configuration.png
xdotool key ctrl+Tab

# Generate: the button sits below the legend choices, centred, about two thirds down the
# Main tab (505 of 740 pixels at the window's opening size). The window takes the Main
# tab's height again a moment after the tab is back: its size is read once it has.
sleep 2
read -r width height < <(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p; s/^HEIGHT=//p' | paste -sd' ')
xdotool mousemove --window "$window" $((width / 2)) "${VELVANE_GENERATE_Y:-$((height * 505 / 740))}" click 1
done_box=$(wait_window 120 "Velvane — Complete")
import -window root "$out/win_done.png"
xdotool windowfocus "$done_box" 2>/dev/null || true; xdotool key Escape
sleep 1
wine reg query 'HKCU\Software\Velvane\Settings' | tr -d '\r' >"$out/registry.txt"
xdotool windowfocus "$window" 2>/dev/null || true; xdotool key alt+F4 || true
sleep 2
kill "$program" 2>/dev/null || true
"$wine_dir/wineserver" -k || true
"$wine_dir/wineserver" -w || true
ls -l "$out" "$out/work"
