#!/usr/bin/env bash
# Waits while another package manager holds the package system's lock (unattended
# upgrades hold it for minutes at a machine's first boot), saying once what it
# waits for, so that setup.sh goes on instead of failing at once. Returns at once
# when nobody holds it; 1 when it is still held after ORVANE_LOCK_WAIT_SECONDS
# (default 1800).
#   scripts/wait_for_package_lock.sh [lock file...]   (default: dpkg's and apt's)
set -uo pipefail

locks=("$@")
[ ${#locks[@]} -gt 0 ] || locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)
limit=${ORVANE_LOCK_WAIT_SECONDS:-1800}

# The process that holds a lock on the file (dpkg and apt take fcntl locks, listed
# in /proc/locks by the file's inode), if any.
holder() {
    local inode
    inode=$(stat -c %i "$1" 2>/dev/null) || return 0
    awk -v inode="$inode" '{ n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' /proc/locks 2>/dev/null
}

said=0
start=$SECONDS
while :; do
    held=""
    for lock in "${locks[@]}"; do
        pid=$(holder "$lock")
        if [ -n "$pid" ]; then
            held="$lock $pid"
            break
        fi
    done
    [ -n "$held" ] || exit 0
    if [ "$said" = 0 ]; then
        lock=${held% *}
        pid=${held##* }
        name=$(tr '\0\n' '  ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60)
        echo "waiting for another package manager to finish: $lock is held by process $pid${name:+ ($name)}"
        said=1
    fi
    if [ $((SECONDS - start)) -ge "$limit" ]; then
        echo "the package lock is still held after $limit s; end that package manager and try again" >&2
        exit 1
    fi
    sleep 1
done
