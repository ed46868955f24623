#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts a local demo table
# with them: scripts/orvane-demo (the installed package's orvane-demo) with this
# build tree's programs; the servers' logs stay in build/release/demo-logs/. A
# second demo beside a running one is refused before anything is built.
#   --watch       watch a table of four computer players instead of playing
#   --verbose     the demo server also prints every frame the client sends (its
#                 command, seat and values) and what it ignores as harmless, and
#                 the lines of the client's libraries that a player cannot act on show
#   --props-demo  props on at the demo table, with the demo props plug-in installed
#                 in the client's folder (plugin/tools/libpluvet.so)
#   --props-boxes as --props-demo, with the plug-in's treasure-box round after
#                 each hand (the plug-in is started with the value 2)
# Other options go to the lobby (see orvane-lobby --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/release
# Said before anything is built; a running demo goes on undisturbed.
scripts/orvane-demo --build-tree "$bin" --check-only "$@"

scripts/setup.sh

# Only what the demo table runs: the client (with its video library, its web view
# and its own files beside it), the lobby and the local servers (not the
# benchmarks). The build's log is shown only when it fails.
demo_targets=(orvane orvane-lobby orvane-demo-server orvane-video-server demo_pluvet)
echo "building the client, the lobby and the local servers (the first build takes a few minutes)"
scripts/build.sh release building "${demo_targets[@]}" || { echo "run.sh: the build failed" >&2; exit 1; }

exec scripts/orvane-demo --build-tree "$bin" "$@"
