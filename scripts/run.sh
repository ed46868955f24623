#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it at the local demo table.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

exec build/release/src/app/orvane "$@"
