#!/usr/bin/env bash
# Import benchmark: velvane-import as a whole process on a large Project XML plan.
#
#   bench/import.sh [BUILD_DIR]     (default build/release; builds nothing itself)
#
# The plan (tests/fixtures/msproject/make_big_plan.py, TASKS tasks, default 100,000) is
# made in the temporary folder the first time. Each run creates a template from it and
# then updates a copy of that template from the same plan (every row rewritten, the
# workbook read and saved once), RUNS times (default 3). Prints the median time and the
# peak memory (the maximum resident set from /usr/bin/time) of each, the peak over the
# plan's size and the update's time over the create's.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${RUNS:-3}
tasks=${TASKS:-100000}
import=$build/velvane-import
[[ -x "$import" ]] || { echo "import.sh: $import is missing; build velvane-import first" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "import.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

plan=${TMPDIR:-/tmp}/velvane-import-plan-$tasks.xml
if [[ ! -f "$plan" ]]; then
  /usr/bin/python3 tests/fixtures/msproject/make_big_plan.py "$plan.tmp" "$tasks"
  mv "$plan.tmp" "$plan"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One line "<seconds> <user+system seconds> <peak KB>" a run in $tmp/<label>.runs.
run_once() {
  local label=$1; shift
  /usr/bin/time -o "$tmp/$label.time" -f "%e %U %S %M" "$@" >"$tmp/$label.out" 2>&1 || {
    cat "$tmp/$label.out" >&2
    echo "import.sh: $* failed" >&2
    exit 1
  }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$tmp/$label.time" >>"$tmp/$label.runs"
}
: >"$tmp/create.runs"
: >"$tmp/update.runs"
for ((i = 0; i < runs; i++)); do
  rm -f "$tmp/template.xlsx"
  run_once create "$import" "$plan" "$tmp/template.xlsx"
  cp "$tmp/template.xlsx" "$tmp/updated.xlsx"
  run_once update "$import" --update "$tmp/updated.xlsx" "$plan"
done

/usr/bin/python3 - "$tmp" "$plan" "$runs" <<'PY'
import os, pathlib, statistics, sys

tmp, plan, runs = pathlib.Path(sys.argv[1]), sys.argv[2], int(sys.argv[3])
size = os.path.getsize(plan)
template = os.path.getsize(tmp / "template.xlsx")

def median_of(label):
    rows = [line.split() for line in (tmp / f"{label}.runs").read_text().splitlines() if line.strip()]
    return [statistics.median(float(r[i]) for r in rows) for i in range(3)]

print(f"Import of {os.path.basename(plan)} ({size / 1e6:.1f} MB; template {template / 1e6:.1f} MB), "
      f"median of {runs} runs; load {os.getloadavg()[0]:.1f}")
fig = {}
for label in ("create", "update"):
    wall, cpu, kb = median_of(label)
    fig[label] = (wall, cpu, kb * 1024)
    print(f"  {label:<7} {wall:7.2f} s wall {cpu:7.2f} s CPU   peak {kb * 1024 / 1e6:7.1f} MB"
          f"   peak/plan {kb * 1024 / size:4.2f}")
print(f"  update/create  wall {fig['update'][0] / fig['create'][0]:4.2f}  CPU {fig['update'][1] / fig['create'][1]:4.2f}"
      f"  (target at most 1.3)")
PY
