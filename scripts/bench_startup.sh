#!/usr/bin/env bash
# Start-up benchmark of the client (release build): over several runs, the time
# from starting the process to its login frame arriving at the demo server, and
# that time less the login task's wait of four scheduler passes (200 ms), which is
# the client's own start-up work; then, on the last run, the client's peak memory
# (RSS) and CPU use while it sits idle at the table for 10 seconds. Runs on the
# offscreen platform with a 1280 x 1024 screen, so the window takes the layout of
# a desktop screen.
#   scripts/bench_startup.sh [runs]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

cmake --preset release >/dev/null
cmake --build --preset release -j 4 >/dev/null

bin=build/release
home=$(mktemp -d -t orvane-bench.XXXXXX)
export ORVANE_HOME="$home"
echo '{"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1280, "height": 1024, "dpi": 96, "dpr": 1}]}' \
    >"$home/screen.json"
export QT_QPA_PLATFORM="offscreen:configfile=$home/screen.json"
login_wait=200
server_log="$home/server.log"
"$bin/tools/demo_server/orvane-demo-server" 0 2>"$server_log" &
server_pid=$!
client_pid=""
cleanup() {
    [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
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

line="bench\$bench-token\$127.0.0.1\$$port\$bench table\$0\$"
clk_tck=$(getconf CLK_TCK)
times=()
for run in $(seq "$runs"); do
    before=$(grep -c 'frame: command 18 ' "$server_log" || true)
    # The shell's clock, read without starting a process of its own.
    start=$(( ${EPOCHREALTIME/./} / 1000 ))
    "$bin/src/app/orvane" "$line" >/dev/null 2>&1 &
    client_pid=$!
    arrived=""
    for _ in $(seq 1000); do
        if [ "$(grep -c 'frame: command 18 ' "$server_log" || true)" -gt "$before" ]; then
            arrived=$(grep 'frame: command 18 ' "$server_log" | tail -n 1 | sed 's/.* at \([0-9]*\) ms$/\1/')
            break
        fi
        sleep 0.01
    done
    [ -n "$arrived" ] || { echo "run $run: no login frame within 10 s" >&2; exit 1; }
    ms=$((arrived - start))
    times+=("$ms")
    echo "run $run: login frame after $ms ms (own start-up work $((ms - login_wait)) ms)"

    if [ "$run" -eq "$runs" ]; then
        sleep 1 # let the table settle after the enter-table answer
        read -r -a stat0 < <(cut -d' ' -f14,15 "/proc/$client_pid/stat")
        sleep 10
        read -r -a stat1 < <(cut -d' ' -f14,15 "/proc/$client_pid/stat")
        ticks=$(((stat1[0] + stat1[1]) - (stat0[0] + stat0[1])))
        peak_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$client_pid/status")
        cpu=$(awk -v t="$ticks" -v hz="$clk_tck" 'BEGIN { printf "%.2f", 100 * t / hz / 10 }')
        echo "idle 10 s at the table: peak RSS $((peak_kb / 1024)) MB, CPU ${cpu}% of one core"
    fi
    kill "$client_pid"
    wait "$client_pid" 2>/dev/null || true
    client_pid=""
done
# The median speaks for the runs; the minimum and maximum show how noisy the machine was.
read -r min median max < <(printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { print t[1], t[int((NR + 1) / 2)], t[NR] }')
echo "time to the login frame over $runs runs: median $median ms (min $min, max $max)"
echo "own start-up work: median $((median - login_wait)) ms (min $((min - login_wait)), max $((max - login_wait)))"
