#!/usr/bin/env bash
# Times deck generation by the Windows build under Wine beside the Linux build, as whole
# processes, in one run: the example workbook and the 20 roadmaps of 200 rows, each in
# the monthly and the weekly view, the two builds alternating run by run so that the
# machine's load weighs on both alike. Prints each figure's median and Wine's own cost of
# starting a program (velvane-import.exe --help), which every Windows figure includes.
#
#   bench/wine-whole-process.sh
#
# Needs both builds: build/release (Linux) and build/windows (scripts/windows-test.sh).
# The Wine server of the build's prefix is kept running through the runs, as it is on a
# desktop where Windows programs start one after another. RUNS (default 5) sets the runs.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
linux=$PWD/build/release/tests/velvane_deck_snapshot
windows=$PWD/build/windows/tests/velvane_deck_snapshot.exe
import_exe=$PWD/build/windows/velvane-import.exe
for f in "$linux" "$windows" "$import_exe"; do
  [[ -f "$f" ]] || { echo "missing $f: build build/release and build/windows first" >&2; exit 1; }
done

export WINEPREFIX=$PWD/build/windows/wine
wine_run=(scripts/wine-run.sh "$WINEPREFIX")
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
trap 'timeout 60 $wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# A server kept running until the end of the script. `wineserver -p` cannot start one
# while another runs (it fails, and the runs would then wait for each server to exit
# after its program): the server the prefix's first program started is ended first,
# and the kept one is checked to be there.
"${wine_run[@]}" "$import_exe" --help >/dev/null || true
timeout 60 $wineserver -k 2>/dev/null || true
timeout 120 $wineserver -w || { echo "the Wine server did not end" >&2; exit 1; }
WINEDEBUG=-all $wineserver -p </dev/null >/dev/null 2>&1 || { echo "no Wine server could be kept running" >&2; exit 1; }
"${wine_run[@]}" "$import_exe" --help >/dev/null

results=$work/results.tsv

# Wall seconds of one run of COMMAND...
seconds_once() {
  /usr/bin/time -o "$work/time" -f '%e %U %S' "$@" >/dev/null 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    echo "$* failed" >&2
    exit 1
  }
  tail -n 1 "$work/time"
}

# figure NAME PLAN VIEW: RUNS alternating runs of the Linux and the Windows build.
figure() {
  local name=$1 plan=$2 view=$3 i
  local lin="" win=""
  for ((i = 0; i < runs; ++i)); do
    lin+="$(seconds_once "$linux" "$plan" "$work/linux" "$view");"
    win+="$(seconds_once "${wine_run[@]}" "$windows" "$plan" "$work/windows" "$view");"
  done
  printf '%s\t%s\t%s\n' "$name" "$lin" "$win" >>"$results"
}

start=""
for ((i = 0; i < runs; ++i)); do start+="$(seconds_once "${wine_run[@]}" "$import_exe" --help);"; done
printf '%s\t%s\t%s\n' "starting a Windows program under Wine" "0 0 0;" "$start" >>"$results"

example=$PWD/examples/roadmap_example.xlsx
plan=$(scripts/bench-plan.sh 20 200)
for view in monthly weekly; do
  figure "example $view" "$example" "$view"
  figure "20x200 $view" "$plan" "$view"
done

echo "Whole processes, $runs runs each (median); $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u +%Y-%m-%dT%H:%MZ)"
/usr/bin/python3 - "$results" <<'PY'
import statistics, sys

def medians(field):
    runs = [r.split() for r in field.split(";") if r.strip()]
    return [statistics.median(float(r[k]) for r in runs) for k in range(3)]

print(f"{'figure':<40}{'Linux s':>9}{'CPU s':>8}{'Wine s':>9}{'CPU s':>8}{'Wine/Linux':>12}")
for line in open(sys.argv[1]):
    name, lin, win = line.rstrip("\n").split("\t")
    (lw, lu, ls), (ww, wu, ws) = medians(lin), medians(win)
    ratio = f"{ww / lw:.2f}" if lw > 0 else "-"
    print(f"{name:<40}{lw:>9.3f}{lu + ls:>8.3f}{ww:>9.3f}{wu + ws:>8.3f}{ratio:>12}")
PY
