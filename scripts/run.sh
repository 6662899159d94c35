#!/usr/bin/env bash
# Starts the Velvane window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "The Velvane window is not built yet; it comes with the application shell." >&2
exit 1
