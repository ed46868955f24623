#!/usr/bin/env bash
# Runs every fuzz harness for SECONDS (default 60) each, on its kept corpus
# fuzz/corpus/<harness>/ (seeds committed there; what a run finds is added to a
# copy under build/fuzz-corpus/<harness>/, so the committed seeds stay small), and
# prints each harness's inputs per second. Builds the harnesses first unless
# ORVANE_FUZZ_NO_BUILD is set. A crash prints the end of the harness's log and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build/fuzz
if [ -z "${ORVANE_FUZZ_NO_BUILD:-}" ]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "${ORVANE_JOBS:-$(nproc)}" --target fuzz_harnesses
fi

shopt -s nullglob
status=0
printf '%-28s %12s %10s\n' harness "inputs/s" corpus
for harness in "$build"/fuzz/fuzz_*; do
    [ -f "$harness" ] && [ -x "$harness" ] || continue
    name=$(basename "$harness")
    name=${name#fuzz_}
    seeds=fuzz/corpus/$name
    corpus=build/fuzz-corpus/$name
    mkdir -p "$corpus"
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    log=$(mktemp)
    if "$harness" -max_total_time="$seconds" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
        runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n 1)
        took=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)
        printf '%-28s %12s %10s\n' "$name" "${took:-?}" "$(ls "$corpus" | wc -l)"
        : "${runs:=0}"
    else
        echo "fuzz_$name failed:"
        tail -n 60 "$log"
        status=1
    fi
    rm -f "$log"
done
exit $status
