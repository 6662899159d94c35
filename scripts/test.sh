#!/usr/bin/env bash
# Builds Velvane and runs every test twice: once in an optimised build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer; then builds the whole program for
# Windows and runs its tests under Wine. Benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELVANE_SANITIZE=ON -DVELVANE_BUILD_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The whole program built for Windows with MinGW-w64 (Qt and the libraries built once into
# a cache outside the clone), its tests run under Wine, and the example's decks compared
# with those of the Linux build above.
scripts/windows-test.sh
