#!/usr/bin/env bash
# A private X server for one test: Xvfb on a free display, RandR 1.5 monitors laid out by
# name, optionally openbox as window manager; every process it starts is recorded and ended
# by its PID.
#
# Sourced, in a test script:
#     source tests/harness/xvfb.sh
#     trap qv_xvfb_stop EXIT
#     qv_xvfb_start --layout three --depth 16 [--wm] [--no-randr] [--no-shm]
#     ...                     # DISPLAY and the QV_XVFB_* variables below are exported
#     qv_xvfb_stop            # also safe to call twice, and from a trap
# One server at a time per shell; works under `set -euo pipefail`.
#
# Run, around one command (its exit status is the script's):
#     tests/harness/xvfb.sh --layout two --depth 24 -- some-test --its-args
#
# Layouts (monitor order as the server reports it: the primary one first):
#     one     root 1920x1080: *MAIN 1920x1080+0+0
#     two     root 3200x1080: *MAIN 1920x1080+0+0, RIGHT 1280x1024+1920+0
#     three   root 3200x1848: *MAIN 1920x1080+1280+0, LEFT 1280x1024+0+0,
#                             BELOW 1024x768+1280+1080
#     uhd     root 3840x2160: *MAIN 3840x2160+0+0 (room for a window at twice its size)
# Depths: whatever Xvfb takes (8, 15, 16, 24, 30); 24 when not given. The root keeps X's
# default (non-black) background pattern, so unpainted places are never mistaken for black.
#
# Options:
#     --wm         start `openbox --sm-disable` and wait until it manages the screen
#     --no-randr   start the server without RandR (no monitors; clients see the root only)
#     --no-shm     start the server without MIT-SHM, as a remote display would look
#
# Exported after qv_xvfb_start:
#     DISPLAY, QV_XVFB_LAYOUT, QV_XVFB_DEPTH, QV_XVFB_WIDTH, QV_XVFB_HEIGHT,
#     QV_XVFB_RANDR (1/0), QV_XVFB_SHM (1/0), QV_XVFB_MONITORS ("x,y,w,h;..." in the server's
#     order; the root alone without RandR)
#     QV_XVFB_PIDS (array, not exported): the PIDs qv_xvfb_stop ends.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

QV_XVFB_PIDS=()
QV_XVFB_DIR=
QV_XVFB_WATCHDOG=
QV_XVFB_DEADLINE_S=${QV_XVFB_DEADLINE_S:-20}

qv_xvfb_log() { printf 'xvfb.sh: %s\n' "$*" >&2; }

# The monitors of a layout, one "NAME WIDTHxHEIGHT+X+Y" per line, primary marked with '*',
# after a first line "ROOTWIDTH ROOTHEIGHT".
qv_xvfb_layout() {
    case $1 in
    one)
        echo "1920 1080"
        echo "*MAIN 1920x1080+0+0"
        ;;
    two)
        echo "3200 1080"
        echo "*MAIN 1920x1080+0+0"
        echo "RIGHT 1280x1024+1920+0"
        ;;
    uhd)
        echo "3840 2160"
        echo "*MAIN 3840x2160+0+0"
        ;;
    three)
        echo "3200 1848"
        echo "LEFT 1280x1024+0+0"
        echo "*MAIN 1920x1080+1280+0"
        echo "BELOW 1024x768+1280+1080"
        ;;
    *)
        return 1
        ;;
    esac
}

qv_xvfb_answers() { xdpyinfo >/dev/null 2>&1; }

qv_xvfb_has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

qv_xvfb_start() {
    local layout=one depth=24 wm=0 randr=1 shm=1
    while [ $# -gt 0 ]; do
        case $1 in
        --layout) layout=$2; shift 2 ;;
        --depth) depth=$2; shift 2 ;;
        --wm) wm=1; shift ;;
        --no-randr) randr=0; shift ;;
        --no-shm) shm=0; shift ;;
        *) qv_xvfb_log "unknown option $1"; return 2 ;;
        esac
    done
    local lines=()
    mapfile -t lines < <(qv_xvfb_layout "$layout")
    if [ ${#lines[@]} -eq 0 ]; then
        qv_xvfb_log "unknown layout '$layout' (one, two, three, uhd)"
        return 2
    fi
    local root_w root_h
    read -r root_w root_h <<<"${lines[0]}"

    QV_XVFB_DIR=$(mktemp -d /tmp/quenvale-xvfb.XXXXXX)
    local extensions=()
    ((randr)) || extensions+=(-extension RANDR)
    ((shm)) || extensions+=(-extension MIT-SHM)

    # -displayfd: the server itself picks a display number that is free (its lock file is
    # taken atomically, so parallel tests never collide) and writes it once it accepts
    # connections.
    # -s 0: an idle server would blank its screen after ten minutes.
    Xvfb -displayfd 3 -screen 0 "${root_w}x${root_h}x${depth}" -nolisten tcp -noreset -s 0 \
        "${extensions[@]}" 3>"$QV_XVFB_DIR/display" >"$QV_XVFB_DIR/xvfb.log" 2>&1 &
    local xvfb=$!
    QV_XVFB_PIDS+=("$xvfb")
    qv_watchdog qv_kill_and_remove "$QV_XVFB_DIR" "${QV_XVFB_PIDS[@]}"
    QV_XVFB_WATCHDOG=$QV_WATCHDOG_PID

    local end=$((SECONDS + QV_XVFB_DEADLINE_S))
    until grep -q '^[0-9][0-9]*$' "$QV_XVFB_DIR/display" 2>/dev/null; do
        if ! kill -0 "$xvfb" 2>/dev/null || ((SECONDS >= end)); then
            qv_xvfb_log "Xvfb did not start (depth $depth, ${root_w}x${root_h}):"
            cat "$QV_XVFB_DIR/xvfb.log" >&2
            return 1
        fi
        sleep 0.05
    done
    export DISPLAY=:$(cat "$QV_XVFB_DIR/display")
    if ! qv_wait "$QV_XVFB_DEADLINE_S" qv_xvfb_answers; then
        qv_xvfb_log "Xvfb on $DISPLAY does not answer"
        return 1
    fi

    local monitors=()
    if ((randr)); then
        local i name geometry w h x y output=screen
        for ((i = 1; i < ${#lines[@]}; ++i)); do
            read -r name geometry <<<"${lines[i]}"
            IFS='x+' read -r w h x y <<<"$geometry"
            # Millimetres for 96 dots per inch; only their presence matters.
            if ! xrandr --setmonitor "$name" \
                "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$x+$y" "$output" >/dev/null; then
                qv_xvfb_log "xrandr --setmonitor $name failed on $DISPLAY"
                return 1
            fi
            output=none
        done
        # The server's own order, which clients see.
        mapfile -t monitors < <(xrandr --listmonitors |
            sed -n 's|^ *[0-9]*: [^ ]* \([0-9]*\)/[0-9]*x\([0-9]*\)/[0-9]*+\([0-9]*\)+\([0-9]*\).*|\3,\4,\1,\2|p')
        if [ ${#monitors[@]} -ne $((${#lines[@]} - 1)) ]; then
            qv_xvfb_log "the server reports ${#monitors[@]} monitors, not $((${#lines[@]} - 1))"
            xrandr --listmonitors >&2
            return 1
        fi
    else
        monitors=("0,0,$root_w,$root_h")
    fi

    if ((wm)); then
        openbox --sm-disable >"$QV_XVFB_DIR/openbox.log" 2>&1 &
        QV_XVFB_PIDS+=($!)
        qv_watchdog_cancel "$QV_XVFB_WATCHDOG"
        qv_watchdog qv_kill_and_remove "$QV_XVFB_DIR" "${QV_XVFB_PIDS[@]}"
        QV_XVFB_WATCHDOG=$QV_WATCHDOG_PID
        if ! qv_wait "$QV_XVFB_DEADLINE_S" qv_xvfb_has_wm; then
            qv_xvfb_log "openbox did not start on $DISPLAY"
            cat "$QV_XVFB_DIR/openbox.log" >&2
            return 1
        fi
    fi

    export QV_XVFB_LAYOUT=$layout QV_XVFB_DEPTH=$depth QV_XVFB_WIDTH=$root_w
    export QV_XVFB_HEIGHT=$root_h QV_XVFB_RANDR=$randr QV_XVFB_SHM=$shm
    QV_XVFB_MONITORS=$(
        IFS=';'
        echo "${monitors[*]}"
    )
    export QV_XVFB_MONITORS
}

# Ends every recorded process by PID (window manager first, server last), waiting for each
# with a deadline before it is killed outright, then removes the temporary folder.
qv_xvfb_stop() {
    qv_watchdog_cancel "${QV_XVFB_WATCHDOG:-}"
    QV_XVFB_WATCHDOG=
    qv_end_all "${QV_XVFB_PIDS[@]}"
    QV_XVFB_PIDS=()
    if [ -n "$QV_XVFB_DIR" ]; then
        rm -rf "$QV_XVFB_DIR"
        QV_XVFB_DIR=
    fi
    return 0
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -u
    qv_harness_main \
        "$0 [--layout NAME] [--depth N] [--wm] [--no-randr] [--no-shm] -- COMMAND..." \
        qv_xvfb_start qv_xvfb_stop qv_run "$@"
fi
