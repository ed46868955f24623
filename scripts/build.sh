#!/usr/bin/env bash
# Configures and builds a preset (only the targets given, when any), showing how far
# the build is; the build's log is shown only when it fails (then the status is 1).
#   scripts/build.sh <preset> <what the progress line says> [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=$1
what=$2
shift 2
targets=()
[ $# -gt 0 ] && targets=(--target "$@")

build_log=$(mktemp -t orvane-build.XXXXXX)
trap 'rm -f "$build_log"' EXIT
if ! { cmake --preset "$preset" && NINJA_STATUS='[%f/%t] ' cmake --build --preset "$preset" \
    -j "${ORVANE_JOBS:-$(nproc)}" "${targets[@]}"; } 2>&1 | tee "$build_log" | scripts/build_progress.sh "$what"; then
    cat "$build_log" >&2
    exit 1
fi
