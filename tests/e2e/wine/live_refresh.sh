#!/usr/bin/env bash
# Live refresh with a changing screen: after "开始" the canvas follows the desktop at the
# chosen period; after "暂停", or after switching to a monitor, it keeps its last picture
# while the desktop changes, until "手动刷新" draws one more.
source "$(dirname "$0")/lib.sh"

e2e_begin --layout one

desktop() { e2e_set_desktop_colour "$1"; }
canvas_shows() { e2e_window_pixel_is "$win" 5 5 "$1"; }
# No timer runs: a refresh that had already begun when the command came (the command can be
# handled inside that refresh's processing of pending events) still grabs once, at once; so
# the desktop changes twice, and the second colour, set 1.5 s later, must never show during
# the next 2.5 s (five periods of 500 ms, in which a running timer would have drawn it).
no_timer_runs() {
    local what=$1 first=$2 second=$3
    desktop "$first"
    local end=$((SECONDS + 2))
    while ((SECONDS < end)); do sleep 0.25; done
    desktop "$second"
    end=$((SECONDS + 3))
    while ((SECONDS < end)); do
        [ "$(e2e_window_pixel "$win" 5 5)" != "$second" ] ||
            e2e_fail "$what: a refresh drew the desktop's new colour #$second"
        sleep 0.25
    done
}

desktop ff0000
e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN
e2e_expect_eq "canvas before any refresh" ffffff "$(e2e_window_pixel "$win" 5 5)"

e2e_choose 500
e2e_choose 开始
e2e_wait "$E2E_DEADLINE" "the first timed refresh" canvas_shows ff0000
desktop 0000ff
e2e_wait "$E2E_DEADLINE" "a refresh showing the desktop turned blue" canvas_shows 0000ff
desktop 00ff00
e2e_wait "$E2E_DEADLINE" "a refresh showing the desktop turned green" canvas_shows 00ff00

# "开始" checked, "暂停" not, while it runs.
e2e_expect_running_checks running 1 0

e2e_choose 暂停
no_timer_runs "paused" ffff00 ff8000
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "手动刷新 while paused" canvas_shows ff8000

# Started on the whole desktop, then switched to a monitor: no timer fits the new selection.
e2e_choose 开始
desktop ff00ff
e2e_wait "$E2E_DEADLINE" "the timed refresh running again" canvas_shows ff00ff
e2e_choose "显示器[1]"
no_timer_runs "switched to a monitor while running" 00ffff 8000ff
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "手动刷新 of the monitor" canvas_shows 8000ff

e2e_close_app
e2e_finish
