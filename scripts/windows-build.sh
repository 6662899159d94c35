#!/usr/bin/env bash
# Builds the whole program, window included, as Windows programs with MinGW-w64 in
# build/windows of this clone:
#   scripts/windows-build.sh [targets...]
# The libraries come from scripts/windows-deps.sh and Qt from scripts/windows-qt.sh, each
# built once and kept outside the clone. VELVANE_JOBS caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

deps=$(scripts/windows-deps.sh | tail -n 1)
qt=$(scripts/windows-qt.sh | tail -n 1)
# The host's Qt of the same version runs moc, rcc and uic for the cross build.
host_qt_cmake=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/cmake/Qt6HostInfo/')")")
jobs=${VELVANE_JOBS:-$(nproc)}
build=build/windows

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Libraries found in another prefix stay in CMake's cache: start afresh when one changed.
if [ -f "$build/CMakeCache.txt" ] && ! { grep -qx "VELVANE_WINDOWS_DEPS:PATH=$deps" "$build/CMakeCache.txt" \
    && grep -qx "VELVANE_WINDOWS_QT:PATH=$qt" "$build/CMakeCache.txt"; }; then
  rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DVELVANE_WINDOWS_DEPS="$deps" \
  -DVELVANE_WINDOWS_QT="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_qt_cmake" \
  -DVELVANE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
