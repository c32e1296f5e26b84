#!/usr/bin/env bash
# A private PipeWire for one test: its own runtime folder (0700) and D-Bus session bus, the
# real pipewire daemon and wireplumber session manager; every process it starts is recorded
# and ended by its PID.
#
# Sourced, in a test script:
#     source tests/harness/pipewire.sh
#     trap qv_pw_stop EXIT
#     qv_pw_start
#     qv_pw_start_process LOG COMMAND...   # another process of the session, ended at the stop
#     qv_pw_stop                           # also safe to call twice, and from a trap
# Run, around one command (its exit status is the script's):
#     tests/harness/pipewire.sh -- some-test --its-args
#
# Exported after qv_pw_start: XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, QV_PW_DIR (a
# scratch folder of the session, removed at the stop). Not exported: QV_PW_PIDS (array).
# The daemons' logs go to $QV_PW_LOG_DIR where it is set (a test's artifacts), else to
# QV_PW_DIR.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

QV_PW_PIDS=()
QV_PW_DIR=
QV_PW_WATCHDOG=
QV_PW_DEADLINE_S=${QV_PW_DEADLINE_S:-30}

qv_pw_log() { printf 'pipewire.sh: %s\n' "$*" >&2; }

# qv_pw_start_process LOG COMMAND...: starts COMMAND in the background, output to LOG, and
# records its PID (QV_PW_LAST_PID).
qv_pw_start_process() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    QV_PW_LAST_PID=$!
    QV_PW_PIDS+=("$QV_PW_LAST_PID")
    # The watchdog ends what runs now when the test's shell is killed outright.
    qv_watchdog_cancel "$QV_PW_WATCHDOG"
    qv_watchdog qv_kill_and_remove "$QV_PW_DIR" "${QV_PW_PIDS[@]}"
    QV_PW_WATCHDOG=$QV_WATCHDOG_PID
}

qv_pw_session_ready() {
    # wireplumber announces the default metadata once its policy runs; streams are linked
    # from then on.
    pw-cli ls Metadata 2>/dev/null | grep -q 'metadata.name = "default"'
}

qv_pw_start() {
    QV_PW_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qv-pipewire.XXXXXX")
    chmod 700 "$QV_PW_DIR"
    mkdir -m 700 "$QV_PW_DIR/runtime"
    export XDG_RUNTIME_DIR=$QV_PW_DIR/runtime
    export QV_PW_DIR
    local bus
    bus=$(dbus-launch --sh-syntax) || { qv_pw_log "dbus-launch failed"; return 1; }
    eval "$bus"
    QV_PW_PIDS+=("$DBUS_SESSION_BUS_PID")
    export DBUS_SESSION_BUS_ADDRESS
    unset DBUS_SESSION_BUS_PID
    # No X or Wayland display for the daemons: they must not reach the user's desktop.
    local logs=${QV_PW_LOG_DIR:-$QV_PW_DIR}
    qv_pw_start_process "$logs/pipewire.log" env -u DISPLAY -u WAYLAND_DISPLAY pipewire
    if ! qv_wait "$QV_PW_DEADLINE_S" test -S "$XDG_RUNTIME_DIR/pipewire-0"; then
        qv_pw_log "pipewire did not start"; cat "$logs/pipewire.log" >&2; return 1
    fi
    qv_pw_start_process "$logs/wireplumber.log" env -u DISPLAY -u WAYLAND_DISPLAY wireplumber
    if ! qv_wait "$QV_PW_DEADLINE_S" qv_pw_session_ready; then
        qv_pw_log "wireplumber did not start"; cat "$logs/wireplumber.log" >&2; return 1
    fi
}

qv_pw_stop() {
    qv_watchdog_cancel "$QV_PW_WATCHDOG"
    QV_PW_WATCHDOG=
    # The bus daemon is not this shell's child (dbus-launch forked it): qv_end waits for it
    # to be gone all the same.
    qv_end_all "${QV_PW_PIDS[@]}"
    QV_PW_PIDS=()
    if [ -n "$QV_PW_DIR" ]; then
        rm -rf "$QV_PW_DIR"
        QV_PW_DIR=
    fi
    return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    qv_harness_main "$0 -- COMMAND..." qv_pw_start qv_pw_stop qv_run "$@"
fi
