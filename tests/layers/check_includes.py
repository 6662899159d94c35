#!/usr/bin/python3
"""Checks every #include of the sources against the layers.

Each folder of src/ is a library that may include its own headers and those of the
libraries it links, as the build records them in a file of lines "<folder>=<allowed>",
<allowed> a comma-separated list of folders (every header of one) or single headers
("platform/utf8.h"), the links of the links included. The build enforces this much for
what it compiles; this check also holds for headers only included from above, for the
Windows files a Linux build leaves out, and for the tests and benchmarks. It refuses:

  - an include in src/<folder> of a folder its library does not link;
  - an include of a private header (a header named *_impl.h) from outside its folder;
  - an include that climbs with "../" (or starts with "./"), which gets past the
    staged include folders.

Usage: check_includes.py LAYERS_FILE ROOT
Prints one line per refused include and exits 1 when there is any.

       check_includes.py --example DIR
Checks the tree DIR against DIR/layers.txt and exits 0 when exactly the lines of
DIR/expected.txt are refused: the check's test of itself.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
SCANNED = ("src", "tests", "bench")
SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def read_layers(path):
    direct = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        folder, _, allowed = line.partition("=")
        direct[folder.strip()] = [a for a in allowed.strip().split(",") if a]
    closed = {}

    def close(folder, seen=()):
        if folder in closed:
            return closed[folder]
        out = set()
        for a in direct.get(folder, []):
            out.add(a)
            if "/" not in a and a not in seen:
                out |= close(a, seen + (folder,))
        closed[folder] = out
        return out

    for folder in direct:
        close(folder)
    return closed


def problems(root, layers):
    root = pathlib.Path(root)
    src_folders = {p.name for p in (root / "src").iterdir() if p.is_dir()}
    found = []
    for top in SCANNED:
        base = root / top
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            rel = path.relative_to(root)
            if rel.parts[:2] == ("tests", "fixtures"):
                continue  # the check's own example tree among them
            # The folder the file belongs to: src/<folder>/..., tests/<folder>/...
            owner = rel.parts[1] if len(rel.parts) > 2 else ""
            text = path.read_text(errors="replace")
            for m in INCLUDE.finditer(text):
                inc = m.group(1)
                line = text.count("\n", 0, m.start()) + 1
                where = f"{rel}:{line}: #include \"{inc}\""
                parts = inc.split("/")
                if ".." in parts or parts[0] == ".":
                    found.append(f"{where} climbs out of the folders the build stages")
                    continue
                if len(parts) < 2 or parts[0] not in src_folders:
                    continue
                folder = parts[0]
                if parts[-1].endswith("_impl.h") and not (top == "src" and owner == folder):
                    found.append(f"{where} reaches a header private to src/{folder}")
                    continue
                if top == "src" and folder != owner:
                    allowed = layers.get(owner)
                    if allowed is None:
                        found.append(f"{where}: src/{owner} is not a library the build knows")
                    elif folder not in allowed and inc not in allowed:
                        found.append(f"{where} crosses the layers: src/{owner} does not link src/{folder}")
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    if argv[1] == "--example":
        tree = pathlib.Path(argv[2])
        found = problems(tree, read_layers(tree / "layers.txt"))
        expected = (tree / "expected.txt").read_text().splitlines()
        if found == expected:
            return 0
        print("refused:\n  " + "\n  ".join(found) + "\nexpected:\n  " + "\n  ".join(expected))
        return 1
    found = problems(argv[2], read_layers(argv[1]))
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
