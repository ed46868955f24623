#!/usr/bin/env bash
# Installs what is missing, builds every test under the sanitizers and runs them,
# then builds the fuzz harnesses with clang and runs each one briefly
# (ORVANE_FUZZ_SECONDS each, default 10). Ends with the summary: tests passed,
# failed and skipped (with the reasons), and the harnesses' inputs per second.
# Both trees keep line tables only (-g1): sanitizer reports still name every
# function, file and line, and the build takes a quarter less time than with full
# debug information (configure with -g for a debugger's view of variables).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# The compiler cache hits across build trees and with precompiled headers only
# with these; the paths under the clone are hashed relative to it, so a clone in
# any folder hits what a build of the same sources elsewhere left.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

jobs=$(nproc)
export ORVANE_JOBS=$jobs
# The build shows how far it is; its log only when it fails.
echo "building the tests (the first build takes a while)"
scripts/build.sh asan "building the tests" || { echo "test.sh: the build failed" >&2; exit 1; }
results=build/asan/test-results.xml
rm -f "$results"
ctest_status=0
ctest --preset asan -j "$jobs" --output-junit "$PWD/$results" || ctest_status=$?

# The benchmarks once each, briefly, so they never rot (no figure is judged here;
# the release build gives the figures).
bench_status=0
for bench in build/asan/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    ASAN_OPTIONS=detect_leaks=0 "$bench" --benchmark_min_time=0.01 >/dev/null 2>&1 ||
        { echo "benchmark failed: $bench"; bench_status=1; }
done
ORVANE_BENCH_BUILD=build/asan scripts/bench_startup.sh 1 >/dev/null 2>&1 ||
    { echo "benchmark failed: scripts/bench_startup.sh"; bench_status=1; }

# The code is formatted as .clang-format says.
format_status=0
scripts/check_format.sh || format_status=$?

# The harnesses' table (or a harness's failure) is printed once, in the summary.
fuzz_log=$(mktemp)
fuzz_status=0
echo "fuzzing each harness for ${ORVANE_FUZZ_SECONDS:-10} seconds"
scripts/fuzz.sh "${ORVANE_FUZZ_SECONDS:-10}" >"$fuzz_log" || fuzz_status=$?

# The summary last, for whoever reads the end of the log.
echo
echo "fuzzing (inputs per second):"
sed -n '2,$p' "$fuzz_log" | sed 's/^/  /'
rm -f "$fuzz_log"
python3 - "$results" <<'PY'
import sys
import xml.etree.ElementTree as ET

cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
passed, failed, skipped = [], [], []
for case in cases:
    name = case.get("name")
    status = case.get("status")
    if status == "run" and case.find("failure") is None:
        passed.append(name)
    elif case.find("skipped") is not None or status == "notrun" and case.find("failure") is None:
        # The reason is the line that follows GoogleTest's "Skipped" marker.
        out = (case.findtext("system-out") or "").splitlines()
        reason = next((out[i + 1] for i, line in enumerate(out[:-1]) if line.endswith(": Skipped")), "")
        skipped.append((name, reason.strip() or "no reason given"))
    else:
        failed.append(name)
print(f"tests: {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped")
for name in failed:
    print(f"  failed:  {name}")
for name, reason in skipped:
    print(f"  skipped: {name}: {reason}")
PY
[ "$ctest_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && [ "$bench_status" -eq 0 ] && [ "$format_status" -eq 0 ]
