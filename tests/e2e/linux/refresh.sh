#!/usr/bin/env bash
# Live refresh with a changing screen, pausing it, the manual refresh, and the monitors of
# a three-monitor desktop shown one by one (the left monitor lies left of the primary one).
# Arguments: LAYOUT DEPTH (the "three" layout: MAIN 1920x1080+1280+0 first, LEFT
# 1280x1024+0+0, BELOW 1024x768+1280+1080). Colours are pure, so 16 bits show them exactly.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_display "$1" "$2"
readonly BLUE=0000ff GREEN=00ff00 RED=ff0000 YELLOW=ffff00 MAGENTA=ff00ff CYAN=00ffff
readonly WHITE=ffffff

e2e_set_desktop_colour $BLUE
e2e_start_app
e2e_wait_main_window

# Nothing is grabbed until asked: the canvas stays white.
e2e_check "at start the canvas is white, not the screen" e2e_window_pixel_is "$E2E_WIN" 10 10 $WHITE

# Live refresh of the whole desktop every 500 ms follows the screen.
e2e_choose 500
e2e_choose 开始
e2e_expect_pixel "live refresh shows the desktop" "$E2E_WIN" 10 10 $BLUE
e2e_set_desktop_colour $GREEN
e2e_expect_pixel "live refresh follows a change of the screen" "$E2E_WIN" 10 10 $GREEN

# Paused: the screen changes, the picture does not, for three periods and more. The menu
# opened again shows the pause in effect (its command has run) before the screen changes.
e2e_choose 暂停
e2e_open_menu
e2e_expect_eq "暂停 is checked, 开始 is not" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu
e2e_set_desktop_colour $RED
end=$((SECONDS + 2))
still=1
while ((SECONDS < end)); do
    [ "$(e2e_window_pixel "$E2E_WIN" 10 10)" = $GREEN ] || still=0
done
e2e_check "paused, the picture stays as it was" [ $still -eq 1 ]
e2e_choose 手动刷新
e2e_expect_pixel "手动刷新 while paused draws the screen once" "$E2E_WIN" 10 10 $RED

# Each monitor on its own, 1∶1 from its top-left corner.
e2e_helper left paint "0,0,1280,1024,$YELLOW" "100,100,50,50,$MAGENTA"
e2e_helper below paint "1280,1080,1024,768,$CYAN"
e2e_choose "显示器[2]"
e2e_choose 手动刷新
e2e_expect_pixel "monitor 2 (left of the primary) shows its own pixels" "$E2E_WIN" 10 10 $YELLOW
e2e_expect_pixel "... at their own places" "$E2E_WIN" 120 120 $MAGENTA
e2e_choose "显示器[3]"
e2e_choose 手动刷新
e2e_expect_pixel "monitor 3 (below the primary) shows its own pixels" "$E2E_WIN" 10 10 $CYAN

# Live refresh of one monitor follows its changes too.
e2e_choose 开始
e2e_stop_pid "$E2E_HELPER_below"
e2e_helper below2 paint "1280,1080,1024,768,$MAGENTA"
e2e_expect_pixel "live refresh of monitor 3 follows its change" "$E2E_WIN" 10 10 $MAGENTA
e2e_choose 暂停
e2e_finish
