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

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
/usr/bin/python3 - "$dir" "$new" <<'PY'
import pathlib, re, sys, zipfile

old_root, new_root = map(pathlib.Path, sys.argv[1:3])
stamp = re.compile(rb"(<dcterms:(created|modified)[^>]*>)[^<]*(</dcterms:\2>)")

def parts(path):
    with zipfile.ZipFile(path) as z:
        out = {}
        for name in z.namelist():
            data = z.read(name)
            if name == "docProps/core.xml":
                data = stamp.sub(rb"\1\3", data)
            out[name] = data
        return out, z.namelist()

old_decks = sorted(p.relative_to(old_root) for p in old_root.rglob("*.pptx"))
new_decks = sorted(p.relative_to(new_root) for p in new_root.rglob("*.pptx"))
failed = False
if old_decks != new_decks:
    print("decks differ:", [str(p) for p in old_decks], "against", [str(p) for p in new_decks])
    failed = True
for rel in old_decks:
    if rel not in new_decks:
        continue
    old, old_order = parts(old_root / rel)
    new, new_order = parts(new_root / rel)
    if old_order != new_order:
        print(f"{rel}: the parts differ or stand in another order")
        failed = True
    for name in sorted(set(old) | set(new)):
        if old.get(name) != new.get(name):
            print(f"{rel}: {name} differs")
            failed = True
    print(f"{rel}: {len(old)} parts compared")
sys.exit(1 if failed else 0)
PY
echo "All decks are identical."
