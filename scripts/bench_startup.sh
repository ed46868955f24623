#!/usr/bin/env bash
# Start-up benchmark of the client (release build) beside a bare Qt client.
# Each run starts the bare reference program (bench/bare_client: a Qt Widgets and
# Network program that shows a 1024 x 768 window and sends one 272-byte frame) and
# then the client, and times each from starting the process to its first frame
# arriving at the demo server. The client's figure less the login task's wait of
# four scheduler passes (200 ms) is its own start-up work; the ratio of that to the
# bare program's time is what the client costs beyond the toolkit. On the last run
# both programs' peak memory (RSS) is read, and the client's CPU use while it sits
# idle at the table for 10 seconds. Runs on the offscreen platform with a
# 1280 x 1024 screen, so the window takes the layout of a desktop screen.
#   scripts/bench_startup.sh [runs]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

# ORVANE_BENCH_BUILD names a build tree that has the programs already (the test
# script's smoke run uses the sanitizer tree); by default the release build is made.
bin=${ORVANE_BENCH_BUILD:-}
if [ -z "$bin" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" \
        --target orvane orvane-demo-server orvane-bare-client ocumo >/dev/null
    bin=build/release
fi
home=$(mktemp -d -t orvane-bench.XXXXXX)
export ORVANE_HOME="$home"
# A runtime folder of its own: a client already running elsewhere (a player's, a
# test's) holds the single-instance lock of the shared one, and this one would refuse to start.
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Video off: with it on, the client logs in to the video server at the game server's
# host, 127.0.0.1:8888, where a running demo's video server listens.
printf '[vidiosetting]\r\nvidiovalue=0\r\n' >"$home/vidiosetting.ini"
echo '{"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1280, "height": 1024, "dpi": 96, "dpr": 1}]}' \
    >"$home/screen.json"
export QT_QPA_PLATFORM="offscreen:configfile=$home/screen.json"
login_wait=200
server_log="$home/server.log"
"$bin/tools/demo_server/orvane-demo-server" --verbose 0 2>"$server_log" &
server_pid=$!
pid=""
cleanup() {
    # Each step may fail (the program gone already, its status that of a kill): the
    # demo server must still be stopped.
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

port=""
for _ in $(seq 50); do
    port=$(sed -n 's/^demo game server on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$server_log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the demo server did not start" >&2; exit 1; }
table_start=$(sed -n 's/^frame times count from .* (\([0-9]*\) ms since the epoch)$/\1/p' "$server_log")
[ -n "$table_start" ] || { echo "the demo server did not say when its frame times count from" >&2; exit 1; }

line="bench\$bench-token\$127.0.0.1\$$port\$bench table\$0\$"

# Starts "$@" in the background (its pid in $pid) and sets $ms to the milliseconds
# from the start to the next login frame at the server. The server's verbose log
# gives each frame's time since the table started, and that start in milliseconds
# since the epoch.
login_frame='^frame +[0-9]*\.[0-9]* s: [A-Za-z]* (18),'
time_to_login() {
    local before start arrived="" since
    before=$(grep -c "$login_frame" "$server_log" || true)
    # The shell's clock, read without starting a process of its own.
    start=$((${EPOCHREALTIME/./} / 1000))
    "$@" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1000); do
        if [ "$(grep -c "$login_frame" "$server_log" || true)" -gt "$before" ]; then
            since=$(grep "$login_frame" "$server_log" | tail -n 1 | sed 's/^frame +\([0-9]*\)\.\([0-9]*\) s:.*$/\1\2/')
            arrived=$((table_start + 10#$since))
            break
        fi
        sleep 0.01
    done
    [ -n "$arrived" ] || { echo "no login frame within 10 s from $1" >&2; exit 1; }
    ms=$((arrived - start))
}
peak_mb() { echo $(($(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$1/status") / 1024)); }
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}
# The CPU nanoseconds of every thread of $pid; a thread that ends while it is read
# is left out. Printed as a whole number: awk's plain print writes a sum past 2^31
# as 4.62922e+09, which the shell's arithmetic refuses.
all_threads_ns() { { cat /proc/"$pid"/task/*/schedstat 2>/dev/null || true; } | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)], t[NR] }'; }

bare_times=()
client_times=()
for run in $(seq "$runs"); do
    time_to_login "$bin/bench/orvane-bare-client" 127.0.0.1 "$port"
    bare_times+=("$ms")
    [ "$run" -eq "$runs" ] && { sleep 1; bare_peak=$(peak_mb "$pid"); }
    stop

    time_to_login "$bin/src/app/orvane" "$line"
    client_times+=("$ms")
    echo "run $run: bare client ${bare_times[-1]} ms, client $ms ms (own start-up work $((ms - login_wait)) ms)"
    if [ "$run" -eq "$runs" ]; then
        sleep 1 # let the table settle after the enter-table answer
        # CPU time in nanoseconds (the scheduler's own count; the tick count of
        # /proc/PID/stat is too coarse for a tenth of a percent) of the main thread
        # and of all threads of the program.
        main0=$(cut -d' ' -f1 "/proc/$pid/task/$pid/schedstat")
        all0=$(all_threads_ns)
        sleep 10
        main1=$(cut -d' ' -f1 "/proc/$pid/task/$pid/schedstat")
        all1=$(all_threads_ns)
        client_peak=$(peak_mb "$pid")
        cpu=$(awk -v n=$((main1 - main0)) 'BEGIN { printf "%.3f", 100 * n / 1e9 / 10 }')
        cpu_all=$(awk -v n=$((all1 - all0)) 'BEGIN { printf "%.3f", 100 * n / 1e9 / 10 }')
    fi
    stop
done

# The median speaks for the runs; the minimum and maximum show how noisy the machine was.
read -r bmin bmed bmax < <(median "${bare_times[@]}")
read -r cmin cmed cmax < <(median "${client_times[@]}")
own=$((cmed - login_wait))
echo "bare client to its frame over $runs runs: median $bmed ms (min $bmin, max $bmax)"
echo "client to its login frame: median $cmed ms (min $cmin, max $cmax)"
echo "client's own start-up work: median $own ms (min $((cmin - login_wait)), max $((cmax - login_wait)))"
awk -v o="$own" -v b="$bmed" 'BEGIN { printf "own start-up work / bare client: %.2f (target at most 2)\n", o / b }'
echo "peak RSS: client idle at the table $client_peak MB, bare client $bare_peak MB" \
    "($(awk -v c="$client_peak" -v b="$bare_peak" 'BEGIN { printf "%.2f", c / b }') times; target at most 2)"
echo "client idle 10 s at the table: CPU ${cpu}% of one core on its main thread, ${cpu_all}% on all its threads"
