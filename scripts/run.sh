#!/usr/bin/env bash
# Builds the Velvane window and starts it. Needs a desktop session (a display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target velvane
exec build/release/velvane
