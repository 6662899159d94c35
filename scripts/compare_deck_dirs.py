#!/usr/bin/python3
"""Compares the decks of two folders part by part.

    scripts/compare_deck_dirs.py OLD_DIR NEW_DIR

Both folders must hold the same .pptx files at the same relative paths, each with the
same parts in the same order and every part byte for byte the same, but for the
created and modified times in docProps/core.xml. Prints what differs and exits with 1
when anything does.
"""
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
