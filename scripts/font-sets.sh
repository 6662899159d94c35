#!/usr/bin/env bash
# Runs a command once under each of several font sets, as machines with other fonts
# would have them, and says which passed:
#   scripts/font-sets.sh [COMMAND...]      (by default the optimised build's tests)
# Each set is a fontconfig configuration (FONTCONFIG_FILE) that lists only some font
# folders, the system's rules kept: the fonts scripts/install-deps.sh installs less
# DejaVu (Carlito, Liberation, LibreOffice's own, the colour emoji); the same with
# Ghostscript's URW fonts, with DejaVu, with Noto; and every font installed. Qt, the text
# measurer and Wine (whose prefix caches the fonts it found: the command should make a
# fresh one, as scripts/windows-test.sh does after `rm -rf build/windows/wine*`) see only
# the set's fonts. Installs the URW and Noto fonts first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/apt.sh
install_packages fontconfig fonts-crosextra-carlito fonts-liberation2 fonts-dejavu-core fonts-noto-color-emoji \
  fonts-urw-base35 fonts-noto-core

if [ $# -eq 0 ]; then set -- ctest --test-dir build/release -j "$(nproc)"; fi

sets=$(mktemp -d)
trap 'rm -rf "$sets"' EXIT
mkdir "$sets/emoji"
ln -s /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf "$sets/emoji/"
base=(/usr/share/fonts/truetype/crosextra /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/libreoffice
  "$sets/emoji")
# font_set NAME FOLDER...: writes the set NAME of the base folders and FOLDER...
font_set() {
  local name=$1 dir
  shift
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    for dir in "${base[@]}" "$@"; do echo "  <dir>$dir</dir>"; done
    echo "  <cachedir>$sets/cache-$name</cachedir>"
    echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
    echo '</fontconfig>'
  } >"$sets/$name.conf"
}
font_set install-deps
font_set urw /usr/share/fonts/opentype/urw-base35 /usr/share/fonts/type1/urw-base35
font_set dejavu /usr/share/fonts/truetype/dejavu
font_set noto /usr/share/fonts/truetype/noto

results=()
status=0
for name in install-deps urw dejavu noto everything; do
  # Every installed font is what fontconfig gives without a configuration of its own.
  with=(env -u FONTCONFIG_FILE)
  if [ "$name" != everything ]; then with=(env FONTCONFIG_FILE="$sets/$name.conf"); fi
  echo "== fonts: $name (sans-serif is $("${with[@]}" fc-match sans-serif))"
  run=0
  "${with[@]}" "$@" || run=$?
  results+=("$(printf '%-14s %s' "$name" "$([ $run -eq 0 ] && echo passed || echo "failed ($run)")")")
  [ $run -eq 0 ] || status=1
done
echo
echo "Font sets:"
for r in "${results[@]}"; do echo "  $r"; done
exit $status
