#!/usr/bin/env bash
# Checks that a change leaves the generated decks as they were.
#
#   scripts/compare-decks.sh save DIR [--plans]   decks of the current code into DIR
#   scripts/compare-decks.sh check DIR            decks of the current code, compared with DIR
#
# The decks are those of examples/roadmap_example.xlsx in both views and several legend
# placements (tests/support/deck_variants.h). The DeckDigest test holds the example's
# shapes in every run; this script compares whole decks byte for byte, and the large
# plans the digest does not cover. With --plans, DIR also gets the decks of
# the benchmark's plans (bench/make_plans.py): a small plan in every view and legend
# placement, and 20 roadmaps of 200 rows monthly and weekly; check makes them again
# whenever DIR holds them. Every part of each deck must be byte for byte the same, but
# for the created and modified times in docProps/core.xml.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
dir=${2:-}
plans=${3:-}
if [[ ( "$mode" != save && "$mode" != check ) || -z "$dir" || ( -n "$plans" && "$plans" != --plans ) ]]; then
  echo "usage: $0 save DIR [--plans] | check DIR" >&2
  exit 2
fi
if [[ "$mode" == check ]] && compgen -G "$dir/*/plan-*.pptx" >/dev/null; then plans=--plans; fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j4 --target velvane_deck_snapshot >/dev/null
snapshot=build/release/tests/velvane_deck_snapshot

# The decks of the current code into $1.
snapshot_all() {
  "$snapshot" examples/roadmap_example.xlsx "$1"
  if [[ -n "$plans" ]]; then
    local small large
    small=$(scripts/bench-plan.sh 3 60)
    large=$(scripts/bench-plan.sh 20 200)
    "$snapshot" "$small" "$1"
    "$snapshot" "$large" "$1" monthly weekly
  fi
}

if [[ "$mode" == save ]]; then
  rm -rf "$dir"
  snapshot_all "$dir"
  exit 0
fi

new=$(mktemp -d)
trap 'rm -rf "$new"' EXIT
snapshot_all "$new"
/usr/bin/python3 scripts/compare_deck_dirs.py "$dir" "$new"
echo "All decks are identical."
