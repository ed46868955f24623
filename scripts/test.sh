#!/usr/bin/env bash
# Installs what is missing, builds every test under the sanitizers and runs them,
# then builds the fuzz harnesses with clang and runs each one briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest_log=$(mktemp)
ctest --preset asan -j "$jobs" | tee "$ctest_log"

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

# The test summary last, for whoever reads the end of the log.
summary=$(grep -E '^[0-9]+% tests passed' "$ctest_log" | tail -n 1)
total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
failed=$(echo "$summary" | sed -E 's/.*, ([0-9]+) tests failed.*/\1/')
rm -f "$ctest_log"
echo "tests: $((total - failed)) passed, $failed failed"
