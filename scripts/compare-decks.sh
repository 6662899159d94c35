#!/usr/bin/env bash
# Checks that a change leaves the generated decks as they were.
#
#   scripts/compare-decks.sh save DIR      decks of the current code into DIR
#   scripts/compare-decks.sh check DIR     decks of the current code, compared with DIR
#
# The decks are those of examples/roadmap_example.xlsx in both views and several legend
# placements (tests/tools/deck_snapshot.cpp). Every part of each deck must be byte for
# byte the same, but for the created and modified times in docProps/core.xml.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
dir=${2:-}
if [[ ( "$mode" != save && "$mode" != check ) || -z "$dir" ]]; then
  echo "usage: $0 save|check DIR" >&2
  exit 2
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j4 --target velvane_deck_snapshot >/dev/null
snapshot=build/release/tests/velvane_deck_snapshot

if [[ "$mode" == save ]]; then
  rm -rf "$dir"
  "$snapshot" examples/roadmap_example.xlsx "$dir"
  exit 0
fi

new=$(mktemp -d)
trap 'rm -rf "$new"' EXIT
"$snapshot" examples/roadmap_example.xlsx "$new"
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
