#!/usr/bin/env bash
# Prints the path of the benchmark's plan of ROADMAPS roadmaps of ROWS rows each, made
# by bench/make_plans.py under build/bench-plans/ when missing or older than the script;
# with --own-dates, each roadmap spans its own months.
#
#   scripts/bench-plan.sh ROADMAPS ROWS [--own-dates]
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -lt 2 || $# -gt 3 || ( $# -eq 3 && "$3" != --own-dates ) ]]; then
  echo "usage: $0 ROADMAPS ROWS [--own-dates]" >&2
  exit 2
fi
plan="$PWD/build/bench-plans/plan-$1x$2${3:+-own-dates}.xlsx"
if [[ ! -f "$plan" || bench/make_plans.py -nt "$plan" || examples/make_example.py -nt "$plan" ]]; then
  mkdir -p build/bench-plans
  /usr/bin/python3 bench/make_plans.py "${plan%.xlsx}.part.xlsx" "$1" "$2" ${3:+"$3"}
  mv "${plan%.xlsx}.part.xlsx" "$plan"
fi
echo "$plan"
