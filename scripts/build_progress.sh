#!/usr/bin/env bash
# Shows how far a Ninja build is, from its output on stdin (lines beginning
# "[done/total]"), on stderr: one line updated in place on a terminal, otherwise a
# line at every tenth of the way and at least one a minute. The build's own lines
# are not shown: the caller keeps them in a log for a failure.
#   cmake --build ... 2>&1 | tee "$log" | scripts/build_progress.sh "building the tests"
set -uo pipefail

what=${1:-building}
on_terminal=0
[ -t 2 ] && on_terminal=1
start=$SECONDS
last_tenth=-1
last_line=$SECONDS
shown=0

while IFS= read -r line; do
    elapsed=$((SECONDS - start))
    if [[ $line == "ninja: no work to do." ]]; then
        text="$what: nothing to do, all up to date"
        percent=100
    else
        # The build system's look at its source folders is not a step of the build.
        [[ $line == *"Re-checking globbed directories"* ]] && continue
        [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
        done_steps=${BASH_REMATCH[1]}
        total=${BASH_REMATCH[2]}
        [ "$total" -gt 0 ] || continue
        percent=$((100 * done_steps / total))
        text=$(printf '%s: %d%% (%d of %d steps, %d:%02d)' "$what" "$percent" "$done_steps" "$total" \
            $((elapsed / 60)) $((elapsed % 60)))
    fi
    if [ "$on_terminal" = 1 ]; then
        printf '\r%s\033[K' "$text" >&2
        shown=1
    elif [ $((percent / 10)) -gt "$last_tenth" ] || [ $((SECONDS - last_line)) -ge 60 ]; then
        printf '%s\n' "$text" >&2
        last_tenth=$((percent / 10))
        last_line=$SECONDS
    fi
done
# The terminal's line ends once the build does.
[ "$shown" = 1 ] && printf '\n' >&2
exit 0
