#!/usr/bin/env bash
# Runs the fuzz harnesses for SECONDS (default 60) each, on their kept corpora
# fuzz/corpus/<harness>/ (seeds committed there, made by tools/fuzz_seeds; what a
# run finds is added to a copy under build/fuzz-corpus/<harness>/, so the committed
# seeds stay small), and prints each harness's inputs per second. Names after
# SECONDS pick harnesses (default: all), so a long run can dwell on one:
#   scripts/fuzz.sh 600 snapshot_series
# Harnesses run side by side, ORVANE_JOBS at a time (default: the cores). Builds
# them first unless ORVANE_FUZZ_NO_BUILD is set, showing how far the build is on
# stderr; the build's log is shown only when it fails. A crash prints the end of the harness's log and fails; the input that
# crashed is kept under build/fuzz-artifacts/ (its log names the file).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
jobs=${ORVANE_JOBS:-$(nproc)}
build=build/fuzz
# The compiler cache hashes the paths under the clone relative to it (as scripts/test.sh).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
if [ -z "${ORVANE_FUZZ_NO_BUILD:-}" ]; then
    scripts/build.sh fuzz "building the fuzz harnesses" fuzz_harnesses ||
        { echo "the fuzz harnesses did not build" >&2; exit 1; }
fi

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for harness in "$build"/fuzz/fuzz_*; do
        [ -f "$harness" ] && [ -x "$harness" ] && names+=("$(basename "${harness#"$build"/fuzz/fuzz_}")")
    done
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One harness: its line of the table in $results/<name>.line, or its log's end in
# $results/<name>.failed.
run_one() {
    local name=$1 harness=$build/fuzz/fuzz_$1 seeds=fuzz/corpus/$1 corpus=build/fuzz-corpus/$1
    local log=$results/$name.log
    if [ ! -x "$harness" ]; then
        echo "no harness fuzz_$name" >"$results/$name.failed"
        return
    fi
    mkdir -p "$corpus" build/fuzz-artifacts
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    if "$harness" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="build/fuzz-artifacts/$name-" \
        "$corpus" >"$log" 2>&1; then
        local took
        took=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)
        printf '%-28s %12s %10s\n' "$name" "${took:-?}" "$(ls "$corpus" | wc -l)" >"$results/$name.line"
    else
        tail -n 60 "$log" >"$results/$name.failed"
    fi
}

running=0
for name in "${names[@]}"; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

status=0
printf '%-28s %12s %10s\n' harness "inputs/s" corpus
for name in "${names[@]}"; do
    if [ -f "$results/$name.line" ]; then
        cat "$results/$name.line"
    else
        echo "fuzz_$name failed:"
        cat "$results/$name.failed" 2>/dev/null || true
        status=1
    fi
done
exit $status
