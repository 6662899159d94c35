#!/usr/bin/env bash
# Reading benchmark: the workbook reader against its floor on a 1,000,000-cell workbook.
#
#   bench/reading.sh [BUILD_DIR]     (default build/release; builds nothing itself)
#
# The workbook (bench/make_big_workbook.py, ROWS rows of ten cells, default 100,000) is
# made in the temporary folder the first time. Each program runs as its own process RUNS
# times (default 5): velvane_read_workbook reads every cell with the workbook reader,
# velvane_read_workbook_floor only inflates the sheet parts with libzip and parses them
# with pugixml. Prints the median time and peak memory of each, the ratio reader/floor
# and the reader's bytes a cell (peak minus an empty run's peak, over the cells).
# Times come from hyperfine when it is installed, else from /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${RUNS:-5}
rows=${ROWS:-100000}
reader=$build/bench/velvane_read_workbook
floor=$build/bench/velvane_read_workbook_floor
for p in "$reader" "$floor"; do
  [[ -x "$p" ]] || { echo "reading.sh: $p is missing; build the bench targets first" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "reading.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

workbook=${TMPDIR:-/tmp}/velvane-reading-$rows.xlsx
if [[ ! -f "$workbook" ]]; then
  /usr/bin/python3 bench/make_big_workbook.py "$workbook.tmp" "$rows"
  mv "$workbook.tmp" "$workbook"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One line "<seconds> <peak KB>" a run in $tmp/<label>.runs; the program's output in $tmp/<label>.out.
measure() {
  local label=$1; shift
  : >"$tmp/$label.runs"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$tmp/$label.time" -f "%e %M" "$@" >"$tmp/$label.out"
    cat "$tmp/$label.time" >>"$tmp/$label.runs"
  done
}
measure baseline "$reader" --baseline
measure reader "$reader" "$workbook"
measure floor "$floor" "$workbook"
if command -v hyperfine >/dev/null; then
  if ! hyperfine --runs "$runs" --warmup 1 --style none --export-json "$tmp/hyperfine.json" \
    -n reader "$reader $workbook" -n floor "$floor $workbook" >/dev/null 2>"$tmp/hyperfine.err"; then
    cat "$tmp/hyperfine.err" >&2
    exit 1
  fi
fi

/usr/bin/python3 - "$tmp" "$workbook" "$runs" <<'PY'
import json, os, pathlib, statistics, sys

tmp, workbook, runs = pathlib.Path(sys.argv[1]), sys.argv[2], int(sys.argv[3])

def runs_of(label):
    lines = (tmp / f"{label}.runs").read_text().split("\n")
    pairs = [line.split() for line in lines if line.strip()]
    return [float(s) for s, _ in pairs], [int(k) for _, k in pairs]

def cells_of(label):
    return int((tmp / f"{label}.out").read_text().split()[1])

times, peaks = {}, {}
for label in ("baseline", "reader", "floor"):
    t, k = runs_of(label)
    times[label], peaks[label] = statistics.median(t), statistics.median(k) * 1024
source = "/usr/bin/time"
hf = tmp / "hyperfine.json"
if hf.exists():
    source = "hyperfine"
    for result in json.loads(hf.read_text())["results"]:
        times[result["command"]] = result["median"]

cells = cells_of("floor")
mb = lambda b: f"{b / 1e6:7.1f} MB"
print(f"Reading {cells:,} cells ({os.path.basename(workbook)}, {os.path.getsize(workbook) / 1e6:.1f} MB), "
      f"median of {runs} runs, times from {source}")
print(f"  reader (velvane_read_workbook)      {times['reader']:7.3f} s   peak {mb(peaks['reader'])}"
      f"   {cells_of('reader'):,} cells with a value")
print(f"  floor  (libzip + pugixml in place)  {times['floor']:7.3f} s   peak {mb(peaks['floor'])}")
print(f"  empty run                                       peak {mb(peaks['baseline'])}")
ratio = times["reader"] / times["floor"]
per_cell = (peaks["reader"] - peaks["baseline"]) / cells
floor_per_cell = (peaks["floor"] - peaks["baseline"]) / cells
print(f"  time reader/floor   {ratio:5.2f}  (target at most 2)")
print(f"  reader bytes a cell {per_cell:5.0f}  (target under 150; the floor holds {floor_per_cell:.0f})")
PY
