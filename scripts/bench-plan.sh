#!/usr/bin/env bash
# Prints the path of the benchmark's plan of ROADMAPS roadmaps of ROWS rows each, made
# by bench/make_plans.py under build/bench-plans/ when missing or older than the script.
#
#   scripts/bench-plan.sh ROADMAPS ROWS
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -ne 2 ]]; then
  echo "usage: $0 ROADMAPS ROWS" >&2
  exit 2
fi
plan="$PWD/build/bench-plans/plan-$1x$2.xlsx"
if [[ ! -f "$plan" || bench/make_plans.py -nt "$plan" || examples/make_example.py -nt "$plan" ]]; then
  mkdir -p build/bench-plans
  /usr/bin/python3 bench/make_plans.py "${plan%.xlsx}.part.xlsx" "$1" "$2"
  mv "${plan%.xlsx}.part.xlsx" "$plan"
fi
echo "$plan"
