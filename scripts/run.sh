#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts a local demo table
# (the player and three computer players, whole hands one after the other):
# the demo game server on a free port of 127.0.0.1 and the video server beside it
# on 127.0.0.1:8888 (UDP; ORVANE_VIDEO_RELAY_ONLY=1 makes it drop every direct
# datagram between peers, so video links go through its relay) with the computer
# players logged in to it, each sending a moving picture, then the lobby,
# which starts the client pointed at them (with a moving test pattern for its
# camera on a machine without one). Everything stops when the lobby window is
# closed; the servers' logs stay in build/release/demo-logs/. A second demo beside
# a running one is refused before anything is built.
#   --watch    watch a table of four computer players instead of playing
#   --verbose  the demo server also prints every frame the client sends (its
#              command, seat and values) and what it ignores as harmless, and the
#              lines of the client's libraries that a player cannot act on show
#   --props-demo  props on at the demo table, with the demo props plug-in installed
#                 in the client's folder (plugin/tools/libpluvet.so)
#   --props-boxes as --props-demo, with the plug-in's treasure-box round after
#                 each hand (the plug-in is started with the value 2)
# Other options go to the lobby (see orvane-lobby --help).
set -euo pipefail
cd "$(dirname "$0")/.."

server_options=()
lobby_options=()
props_demo=0
verbose=0
for arg in "$@"; do
    case "$arg" in
    --watch)
        # The client watches seat 0 of the demo table (user id 1001).
        server_options+=(--watch)
        lobby_options+=(--watch 1001)
        ;;
    --verbose)
        verbose=1
        server_options+=(--verbose)
        ;;
    --props-demo | --props-boxes)
        props_demo=1
        server_options+=(--props)
        lobby_options+=(--props 1)
        [ "$arg" = --props-boxes ] && lobby_options+=(--props-value 2)
        ;;
    *) lobby_options+=("$arg") ;;
    esac
done

# The lobby and the client are windows: they need a desktop, or a Qt platform
# that needs none.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'EOF_MESSAGE'
run.sh: no desktop to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it from a desktop session, or choose a Qt platform that needs none:
  QT_QPA_PLATFORM=vnc bash scripts/run.sh        # then connect a VNC viewer to port 5900
  QT_QPA_PLATFORM=offscreen bash scripts/run.sh  # no windows at all; the demo server prints the frames
EOF_MESSAGE
    exit 1
fi

# The demo's video server takes 127.0.0.1:8888 (the client looks for it at the
# game server's host, port 8888), and the lobby's window name is one per user: a
# second demo cannot start beside a first. Said before anything is built; the
# first demo goes on undisturbed.
video_port=8888
# The socket bound to 127.0.0.1 or to every address at that port: its uid and
# inode (/proc/net/udp: the local address in hex, the uid in the eighth column).
read -r port_owner port_inode < <(awk -v port=":$(printf '%04X' "$video_port")" \
    'FNR > 1 && ($2 == "0100007F" port || $2 == "00000000" port || $2 == "00000000000000000000000000000000" port) \
     { print $8, $10; exit }' /proc/net/udp /proc/net/udp6 2>/dev/null) || true
# The demo's lobby, by the location it gives the client.
demo_location="演示桌"
demo_lobbies=$(pgrep -u "$(id -u)" -f "orvane-lobby --console .*--location $demo_location" 2>/dev/null | tr '\n' ' ' || true)
if [ -z "${port_owner:-}" ] && [ -n "$demo_lobbies" ]; then
    echo "run.sh: a demo is already running (its lobby is process ${demo_lobbies% }), so a second demo cannot start beside it." >&2
    echo "End the first demo by closing its lobby window or with Ctrl+C in the terminal that started it (or: kill ${demo_lobbies% }), then start this again." >&2
    exit 1
fi
if [ -n "${port_owner:-}" ]; then
    if [ "$port_owner" = "$(id -u)" ]; then
        # The program holding it, when it is one of ours to see.
        holder=""
        holder_fd=$(find /proc/[0-9]*/fd -maxdepth 1 -lname "socket:\[$port_inode\]" -print -quit 2>/dev/null || true)
        if [ -n "$holder_fd" ]; then
            pid=${holder_fd#/proc/}
            pid=${pid%%/*}
            name=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1 || true)
            name=${name##*/}
            holder=" (by ${name:-a program}, process $pid)"
        fi
        echo "run.sh: a demo is already running: 127.0.0.1:$video_port, the port of its video server, is taken$holder, so a second demo cannot start beside it." >&2
        echo "End the first demo by closing its lobby window or with Ctrl+C in the terminal that started it${demo_lobbies:+ (or: kill ${demo_lobbies% })}, then start this again." >&2
    else
        echo "run.sh: 127.0.0.1:$video_port, the port of the demo's video server, is taken by a program of another user (uid $port_owner, perhaps a demo of theirs), so the demo cannot start until it is free." >&2
    fi
    exit 1
fi

scripts/setup.sh

# Only what the demo table runs: the client (with its video library, its web view
# and its own files beside it), the lobby and the local servers (not the
# benchmarks). The build's log is shown only when it fails.
demo_targets=(orvane orvane-lobby orvane-demo-server orvane-video-server demo_pluvet)
echo "building the client, the lobby and the local servers (the first build takes a few minutes)"
build_log=$(mktemp -t orvane-build.XXXXXX)
if ! { cmake --preset release && NINJA_STATUS='[%f/%t] ' cmake --build --preset release -j "$(nproc)" \
    --target "${demo_targets[@]}"; } 2>&1 | tee "$build_log" | scripts/build_progress.sh "building"; then
    cat "$build_log" >&2
    rm -f "$build_log"
    echo "run.sh: the build failed" >&2
    exit 1
fi
rm -f "$build_log"

bin=build/release
# The client films with the machine's camera; on a machine without one (no video
# device) it sends a moving test pattern instead, so that its own video pane and
# the pane's buttons show. OCUMO_CAMERA set by the caller is kept.
if [ -z "${OCUMO_CAMERA:-}" ] && ! compgen -G '/dev/video*' >/dev/null; then
    export OCUMO_CAMERA=test-pattern
    echo "no camera on this machine: your own video pane shows a moving test pattern"
fi
# The client loads the plug-in only from its own folder.
plugin="$bin/src/app/plugin/tools/libpluvet.so"
if [ "$props_demo" = 1 ]; then
    mkdir -p "$(dirname "$plugin")"
    cp "$bin/tools/demo_plugin/libpluvet.so" "$plugin"
else
    rm -f "$plugin"
fi
# The servers' logs, kept after the demo ends (each demo writes them afresh).
log_dir=$bin/demo-logs
mkdir -p "$log_dir"
server_log=$log_dir/demo-server.log
video_log=$log_dir/video-server.log
"$bin/tools/demo_server/orvane-demo-server" "${server_options[@]}" 0 2>"$server_log" &
server_pid=$!
# The computer players log in to it too and send their pictures.
video_options=(--computer-players)
[ "${ORVANE_VIDEO_RELAY_ONLY:-0}" = 1 ] && video_options+=(--relay-only)
"$bin/tools/video_server/orvane-video-server" "${video_options[@]}" 2>"$video_log" &
video_pid=$!
trap 'kill "$server_pid" "$video_pid" 2>/dev/null || true; wait "$server_pid" "$video_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

# Every line on the terminal says which program wrote it.
mark() { sed -u "s/^/[$1] /"; }

# The server prints its address once it listens.
port=""
for _ in $(seq 50); do
    port=$(sed -n 's/^demo game server on 127\.0\.0\.1:\([0-9]*\).*$/\1/p' "$server_log")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "the demo server did not start:" >&2
    mark "demo server" <"$server_log" >&2
    exit 1
fi
tail -n +1 -f "$server_log" --pid="$server_pid" | mark "demo server" &

# The client's video server is the game server's host at port 8888.
for _ in $(seq 20); do
    grep -q '^video server on ' "$video_log" && break
    kill -0 "$video_pid" 2>/dev/null || break
    sleep 0.1
done
if grep -q '^video server on ' "$video_log"; then
    tail -n +1 -f "$video_log" --pid="$video_pid" | mark "video server" &
else
    echo "the video server did not start (video chat will find no server):" >&2
    mark "video server" <"$video_log" >&2
fi
echo "the servers' logs: $server_log and $video_log (kept after the demo ends)"

# The lobby passes the client's lines on marked "[client]"; the rest are its own.
# Two lines of the libraries under the client say nothing a player could act on,
# and show only with --verbose: the audio back end's when no sound server runs
# (the client then plays no sound), and the browser engine's about its sandbox.
quiet=()
[ "$verbose" = 1 ] ||
    quiet=(-e '/^\[client\] PulseAudioService: pa_context_connect() failed$/d' -e '/^\[client\] Sandboxing disabled by user\.$/d')
mark_lobby() { sed -u "${quiet[@]}" -e '/^\[client\] /b' -e 's/^orvane-lobby: //' -e 's/^/[lobby] /'; }
"$bin/src/lobby/orvane-lobby" --console --host 127.0.0.1 --port "$port" --account demo --token demo-token \
    --location "$demo_location" --client "$bin/src/app/orvane" "${lobby_options[@]}" \
    > >(mark_lobby) 2> >(mark_lobby >&2)
