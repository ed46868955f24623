#!/usr/bin/env bash
# Installs what is missing, builds every test under the sanitizers and runs them,
# then builds the fuzz harnesses with clang and runs each one briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
fuzz_seconds=${ORVANE_FUZZ_SECONDS:-15}
shopt -s nullglob
for harness in build/fuzz/fuzz/fuzz_*; do
    [ -f "$harness" ] && [ -x "$harness" ] || continue
    corpus=$(mktemp -d)
    echo "fuzzing $(basename "$harness") for ${fuzz_seconds}s"
    "$harness" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" 2>"$corpus.log" || {
        tail -n 60 "$corpus.log"
        exit 1
    }
    rm -rf "$corpus" "$corpus.log"
done
