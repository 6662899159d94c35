#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velvane need.
# Packages already present are skipped; the package lists are refreshed only when
# something has to be installed.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # the Windows build (scripts/windows-deps.sh installs the rest it needs)
  g++-mingw-w64-x86-64-posix
  # libraries
  libzip-dev zlib1g-dev libpugixml-dev libfreetype-dev libfontconfig-dev
  # the window: Qt 6 Widgets (with its test library and platform plugins)
  qt6-base-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev libxml2-utils
  python3 python3-openpyxl poppler-utils
  # the whole-process benchmark (bench/whole-process.sh)
  hyperfine time zip unzip
  libreoffice-calc-nogui libreoffice-impress-nogui
  # screenshots of the window on a virtual display (scripts/screenshots.sh)
  xvfb xauth
  # fonts the text measurer and the tests rely on
  fontconfig fonts-crosextra-carlito fonts-liberation2 fonts-dejavu-core
  # the window's signs (🔒, 🚫 and the like), which no font above draws
  fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
