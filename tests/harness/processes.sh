#!/usr/bin/env bash
# Process bookkeeping shared by the test harnesses (xvfb.sh, sway.sh, wine-display.sh):
# waiting for a condition with a deadline, ending a process by its PID with a deadline
# before it is killed outright, a watchdog that cleans up when the test's shell is killed
# without running its traps, and the "run one command inside" mode of a harness script.
# Sourced; works under `set -euo pipefail`.

# qv_wait SECONDS COMMAND...: runs COMMAND until it succeeds or the deadline passes.
qv_wait() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= end)); then
            return 1
        fi
        sleep 0.05
    done
}

qv_gone() { ! kill -0 "$1" 2>/dev/null; }

# qv_end PID: ends a process started in the background by this shell, with a deadline of
# five seconds before it is killed outright, and reaps it. For a command started through
# runuser (a client of a session run as another user) the signal goes to the command
# itself, runuser's only child: runuser, when signalled, passes the signal on but then
# waits two seconds whatever happens; it ends by itself once its command has ended.
qv_end() {
    local pid=$1 child
    # Every step may fail harmlessly (the process is gone, or is not this shell's child):
    # nothing here may end a caller running under `set -e`.
    if qv_gone "$pid"; then
        wait "$pid" 2>/dev/null || true
        return 0
    fi
    if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = runuser ]; then
        for child in $(pgrep -P "$pid" || true); do
            kill "$child" 2>/dev/null || true
        done
    else
        kill "$pid" 2>/dev/null || true
    fi
    if ! qv_wait 5 qv_gone "$pid"; then
        for child in $(pgrep -P "$pid" || true); do
            kill -KILL "$child" 2>/dev/null || true
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    return 0
}

# qv_end_all PID...: ends each process, the last one given first (clients before the
# server they are clients of).
qv_end_all() {
    local pids=("$@") i
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        qv_end "${pids[i]}"
    done
}

# qv_watchdog COMMAND...: runs COMMAND once the shell that sourced this file is gone, even
# when it is killed outright (SIGKILL from a test runner's timeout runs no trap). The
# watcher's PID is left in QV_WATCHDOG_PID for qv_watchdog_cancel.
qv_watchdog() {
    local owner=$$
    (
        trap - EXIT INT TERM
        while kill -0 "$owner" 2>/dev/null; do
            sleep 1
        done
        "$@"
    ) </dev/null >/dev/null 2>&1 &
    QV_WATCHDOG_PID=$!
}

# qv_watchdog_cancel PID: the test cleans up itself; its watcher goes.
qv_watchdog_cancel() {
    [ -n "${1:-}" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# qv_kill_and_remove DIR PID...: the watchdog's cleanup: every PID, then the folder.
qv_kill_and_remove() {
    local dir=$1
    shift
    [ $# -eq 0 ] || kill "$@" 2>/dev/null || true
    # Give them a moment to let go of the folder's sockets and files.
    sleep 1
    [ -z "$dir" ] || rm -rf "$dir"
}

# qv_harness_main USAGE START STOP RUN HARNESS-OPTIONS... -- COMMAND...: a harness run as a
# script: START with the options, then RUN COMMAND (its exit status is the script's); STOP
# on every way out.
qv_harness_main() {
    local usage=$1 start=$2 stop=$3 run=$4
    shift 4
    local options=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    if [ $# -lt 2 ]; then
        printf 'usage: %s\n' "$usage" >&2
        exit 2
    fi
    shift
    # shellcheck disable=SC2064 # the stop function is chosen now
    trap "$stop" EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # A desktop whose root is not made skips (77), unless scripts/test made the roots.
    local status=0
    "$start" "${options[@]}" || status=$?
    if ((status == 77)) && [ "${QUENVALE_ROOTS_REQUIRED:-0}" != 1 ]; then
        exit 77
    fi
    ((status == 0)) || exit 1
    "$run" "$@"
    exit $?
}

# qv_ensure_user USER: the unprivileged user a desktop run by root runs as (sway and the
# others refuse root); made once, as a system user without a home or a login shell. Tests
# started side by side may race to make it. Its user and group ids are one number from
# 59100 up, away from the ids Debian gives its own system users: the same user is made with
# the same ids inside a root of another Debian (tests/harness/roots.sh), whose own system
# users hold the usual ones.
qv_ensure_user() {
    local user=$1 id=59100
    id -u "$user" >/dev/null 2>&1 && return 0
    while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do
        id=$((id + 1))
    done
    { groupadd --system --gid "$id" "$user" &&
        useradd --system --uid "$id" --gid "$id" --no-create-home --shell /usr/sbin/nologin \
            "$user"; } >/dev/null 2>&1
    qv_wait 10 id -u "$user" >/dev/null 2>&1
}

# qv_user_dirs USER DIR...: makes folders that USER's programs can write to (and the test, as
# root, still reads); USER empty: folders of the one running the test.
qv_user_dirs() {
    local user=$1
    shift
    mkdir -p "$@" || return 1
    if [ -n "$user" ]; then
        chown "$user:" "$@"
    fi
}

# The RUN of a harness whose commands need nothing around them.
qv_run() { "$@"; }
