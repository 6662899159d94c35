#!/usr/bin/env bash
# Makes build/windows/velvane-windows-x64.zip, what a Windows user unzips and runs: the
# Windows build's velvane.exe and velvane-import.exe, the DLLs they need (Qt, its
# platform and style plugins, the MinGW runtime Qt's DLLs use) and a short README.
#   scripts/package-windows.sh [--check]
# --check unzips the package into a fresh Wine prefix (nothing else installed, no path to
# Qt) and starts velvane.exe there on a virtual X display until its window opens;
# build/windows/package-check.png shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/windows
wine_dir=/usr/lib/wine
name=velvane-windows-x64

scripts/windows-build.sh velvane velvane-import
qt=$(sed -n 's/^VELVANE_WINDOWS_QT:PATH=//p' "$build/CMakeCache.txt")

stage=$build/package/velvane
rm -rf "$build/package" "$build/$name.zip"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$build/velvane.exe" "$build/velvane-import.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# Every DLL of Qt's folder that a shipped file imports, and what those import in turn;
# the system's own DLLs are Windows'.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r dll; do
    [ -f "$qt/bin/$dll" ] && [ ! -f "$stage/$dll" ] || continue
    cp "$qt/bin/$dll" "$stage/"
    pending+=("$stage/$dll")
  done < <(imports "$file")
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe

sed 's/$/\r/' >"$stage/README.txt" <<'EOF'
Velvane turns a project plan kept in an Excel template workbook into a PowerPoint
roadmap deck, and makes or refreshes that workbook from a Microsoft Project plan.

Install: unzip this folder anywhere (for example into your Documents) and keep its
files together. Nothing else needs installing.

Run: double-click velvane.exe. Choose the template workbook (.xlsx) on the Main tab
and press the generate button; the deck is written beside the workbook.

What needs Microsoft Office:
- Reading a Microsoft Project file (.mpp), the project open in Microsoft Project or
  its selected tasks needs Microsoft Project installed. A plan saved from Project as
  XML ("Save as" > "XML Format") works without it.
- Saving the Configuration tab and refreshing a template use Excel, hidden, when it
  is installed; without Excel the workbook file is edited directly.
- The decks are PowerPoint files (.pptx); opening them needs PowerPoint or another
  program that reads them.

velvane-import.exe is the same import from the command line, for a plan saved as XML:
  velvane-import.exe plan.xml roadmap.xlsx
  velvane-import.exe plan.xml --update roadmap.xlsx
("velvane-import.exe -h" lists its options.)

Settings are kept per user in the registry, HKEY_CURRENT_USER\Software\Velvane\Settings.
EOF

(cd "$build/package" && zip -qr -9 "$root/$build/$name.zip" velvane)
echo "$build/$name.zip: $(du -h "$build/$name.zip" | cut -f1), $(unzip -l "$build/$name.zip" | tail -n 1 | awk '{print $2}') files"

[ "${1:-}" = --check ] || exit 0
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
unzip -q "$build/$name.zip" -d "$check/unzipped"
cat >"$check/run.sh" <<EOF
set -euo pipefail
export WINEPREFIX=$check/wine WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
$wine_dir/wine64 wineboot --init >/dev/null 2>&1 || true
$wine_dir/wineserver -w
$wine_dir/wine64 $check/unzipped/velvane/velvane.exe >$check/velvane.log 2>&1 &
window=\$(timeout 60 xdotool search --sync --name '^Velvane\$' | head -n 1)
sleep 3
import -window "\$window" $root/$build/package-check.png
xdotool key --window "\$window" alt+F4 || true
sleep 2
$wine_dir/wineserver -k || true
$wine_dir/wineserver -w || true
EOF
if xvfb-run -a -s "-screen 0 1280x1200x24" bash "$check/run.sh"; then
  echo "velvane.exe from the package opened its window: $build/package-check.png"
else
  echo "velvane.exe from the package did not open its window" >&2
  cat "$check/velvane.log" >&2 || true
  exit 1
fi
