#!/usr/bin/env bash
# Live refresh following a changing output, pausing it, the manual refresh, and live
# refresh of one monitor. Arguments: sway.sh's options (a layout "two": output 1 at 0,0).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
readonly BLUE=0000FF GREEN=00FF00 RED=FF0000 YELLOW=FFFF00 MAGENTA=FF00FF WHITE=FFFFFF

e2e_start_app
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_park_pointer
e2e_check "at start the canvas is white, not the screen" e2e_window_pixel_is "$E2E_WIN" 100 100 $WHITE

# Live refresh of the whole desktop every 500 ms follows the outputs.
e2e_choose 500
e2e_choose 开始
e2e_park_pointer
e2e_expect_pixel "live refresh shows the desktop" "$E2E_WIN" 100 100 $BLUE
e2e_set_background HEADLESS-1 $GREEN
e2e_expect_pixel "live refresh follows a change of the output" "$E2E_WIN" 100 100 $GREEN

# Paused: the output changes, the picture does not, for three periods and more.
e2e_choose 暂停
e2e_open_menu
e2e_expect_eq "暂停 is checked, 开始 is not" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu
e2e_park_pointer
e2e_set_background HEADLESS-1 $RED
end=$((SECONDS + 2))
still=1
while ((SECONDS < end)); do
    [ "$(e2e_window_pixel "$E2E_WIN" 100 100)" = "${GREEN,,}" ] || still=0
done
e2e_check "paused, the picture stays as it was" [ $still -eq 1 ]
e2e_choose 手动刷新
e2e_park_pointer
e2e_expect_pixel "手动刷新 while paused draws the screen once" "$E2E_WIN" 100 100 $RED

# Live refresh of one monitor follows its changes too.
e2e_choose "显示器[2]"
e2e_choose 开始
e2e_park_pointer
e2e_set_background HEADLESS-2 $YELLOW
e2e_expect_pixel "live refresh of monitor 2 shows it" "$E2E_WIN" 100 100 $YELLOW
e2e_set_background HEADLESS-2 $MAGENTA
e2e_expect_pixel "live refresh of monitor 2 follows its change" "$E2E_WIN" 100 100 $MAGENTA
e2e_choose 暂停
e2e_finish
