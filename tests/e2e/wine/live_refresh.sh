#!/usr/bin/env bash
# Live refresh with a changing screen: after "开始" the canvas follows the desktop at the
# chosen period; after "暂停", or after switching to a monitor, it keeps its last picture
# while the desktop changes, until "手动刷新" draws one more.
source "$(dirname "$0")/lib.sh"

qv_begin --layout one

desktop() { # paints the whole screen one colour and waits until the screen shows it
    xsetroot -solid "#$1"
    qv_wait 10 "the desktop to turn #$1" qv_root_pixel_is 5 5 "$1"
}
canvas_shows() { qv_window_pixel_is "$win" 5 5 "$1"; }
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
        [ "$(qv_window_pixel "$win" 5 5)" != "$second" ] ||
            qv_fail "$what: a refresh drew the desktop's new colour #$second"
        sleep 0.25
    done
}

desktop ff0000
qv_start_app main
win=$(qv_wait_main_window)
qv_expect_eq "canvas before any refresh" ffffff "$(qv_window_pixel "$win" 5 5)"

qv_choose "$win" "$QV_ITEM_PERIOD" "$QV_PERIOD_500"
qv_choose "$win" "$QV_ITEM_START"
qv_wait 10 "the first timed refresh" canvas_shows ff0000
desktop 0000ff
qv_wait 10 "a refresh showing the desktop turned blue" canvas_shows 0000ff
desktop 00ff00
qv_wait 10 "a refresh showing the desktop turned green" canvas_shows 00ff00

# "开始" checked, "暂停" not, while it runs.
qv_open_menu "$win" 600 40
import -window root "$QV_ART/menu-running.png"
read -r _ mx my _ _ <<<"$(qv_menu 1)"
qv_item_checked "$QV_ART/menu-running.png" "$mx" "$my" 0 || qv_fail "开始 is not checked"
qv_item_checked "$QV_ART/menu-running.png" "$mx" "$my" 1 && qv_fail "暂停 is checked"
xdotool key Escape
qv_wait 10 "the menu to close" qv_menu_count_is 0

qv_choose "$win" "$QV_ITEM_PAUSE"
no_timer_runs "paused" ffff00 ff8000
qv_choose "$win" "$QV_ITEM_MANUAL"
qv_wait 10 "手动刷新 while paused" canvas_shows ff8000

# Started on the whole desktop, then switched to a monitor: no timer fits the new selection.
qv_choose "$win" "$QV_ITEM_START"
desktop ff00ff
qv_wait 10 "the timed refresh running again" canvas_shows ff00ff
qv_choose "$win" "$QV_ITEM_MONITORS" 1
no_timer_runs "switched to a monitor while running" 00ffff 8000ff
qv_choose "$win" "$QV_ITEM_MANUAL"
qv_wait 10 "手动刷新 of the monitor" canvas_shows 8000ff

qv_close_window "$win"
qv_wait_exit "$QV_APP_PID"
qv_log "passed"
