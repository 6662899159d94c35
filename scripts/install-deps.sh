#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velvane need.
# Packages already present are skipped; the package lists are refreshed only when
# something has to be installed. apt waits for a lock another apt holds and retries
# downloads (scripts/apt.sh).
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
  # the locale sources the tests of the short-date setting build en_GB from
  locales
)

source "$(dirname "$0")/apt.sh"
install_packages "${packages[@]}"
