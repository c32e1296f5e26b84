#!/usr/bin/env bash
# The three display modes after a resize, the scroll bars, and choosing a monitor, checked
# on the screen: the desktop is blue, the right monitor red, and the window's picture must
# show each where the mode puts it. Arguments: LAYOUT DEPTH (a layout with a monitor right
# of the primary one at 1920,0, 1280 x 1024).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_display "$1" "$2"
readonly BLUE=0000ff RED=ff0000 BACKGROUND=c0c0c0 BLACK=000000

e2e_set_desktop_colour $BLUE
e2e_helper right paint "1920,0,1280,1024,$RED"
e2e_start_app
e2e_wait_main_window

e2e_x xdotool windowsize "$E2E_WIN" 1000 500
e2e_wait "$E2E_DEADLINE" "the window to take a client size of 1000 x 500" e2e_size_is "$E2E_WIN" "1000 500"

# 1∶1: the desktop at its own size from the top-left corner, with both scroll bars.
e2e_choose 手动刷新
e2e_expect_pixel "1∶1 shows the desktop's top-left corner" "$E2E_WIN" 10 10 $BLUE
e2e_check "1∶1 keeps the horizontal bar in front of the canvas" \
    [ "$(e2e_window_pixel "$E2E_WIN" 500 492)" != $BLUE -a "$(e2e_window_pixel "$E2E_WIN" 992 250)" != $BLUE ]
# Dragging the thumb to the far end shows the right end of the desktop: the red monitor.
e2e_x xdotool mousemove --window "$E2E_WIN" 22 492 mousedown 1
e2e_x xdotool mousemove --window "$E2E_WIN" 600 492
e2e_x xdotool mousemove --window "$E2E_WIN" 990 492 mouseup 1
e2e_expect_pixel "dragging the thumb to the end scrolls to the right monitor" "$E2E_WIN" 500 100 $RED
e2e_choose 1∶1
e2e_expect_pixel "choosing 1∶1 again scrolls back to the origin" "$E2E_WIN" 500 100 $BLUE

# Proportional: 1000 x 337 (3200 x 1080 kept in shape), the rest is the window's grey.
e2e_choose 按比例调整
e2e_choose 手动刷新
e2e_expect_pixel "proportional: the right monitor on the right" "$E2E_WIN" 900 100 $RED
e2e_expect_pixel "proportional: the primary monitor on the left" "$E2E_WIN" 100 100 $BLUE
e2e_expect_pixel "proportional: the canvas ends at 337, the background below" "$E2E_WIN" 500 338 $BACKGROUND
e2e_expect_pixel "proportional: the canvas reaches 336" "$E2E_WIN" 100 336 $BLUE
e2e_expect_pixel "proportional: no scroll bars" "$E2E_WIN" 500 495 $BACKGROUND

# Free: the whole client area; below the right monitor (1024 high) the desktop is black.
e2e_choose 自由调整
e2e_choose 手动刷新
e2e_expect_pixel "free: the right monitor bottom right" "$E2E_WIN" 900 450 $RED
e2e_expect_pixel "free: the primary monitor bottom left" "$E2E_WIN" 100 495 $BLUE
e2e_expect_pixel "free: outside every monitor the desktop is black" "$E2E_WIN" 995 497 $BLACK

# Enlarging in the free mode stretches the canvas at once; the next refresh fills it.
e2e_x xdotool windowsize "$E2E_WIN" 1200 600
e2e_wait "$E2E_DEADLINE" "the window to take 1200 x 600" e2e_size_is "$E2E_WIN" "1200 600"
e2e_choose 手动刷新
e2e_expect_pixel "free after a resize: the right monitor reaches the new corner" "$E2E_WIN" 1190 500 $RED

# One monitor in 1∶1: the red monitor alone, from its top-left corner.
e2e_choose 1∶1
e2e_choose "显示器[2]"
e2e_choose 手动刷新
e2e_expect_pixel "monitor 2 in 1∶1 shows the red monitor" "$E2E_WIN" 10 10 $RED
e2e_expect_pixel "monitor 2 in 1∶1: its whole width up to the bar" "$E2E_WIN" 1100 300 $RED
e2e_choose 全部显示
e2e_choose 手动刷新
e2e_expect_pixel "全部显示 shows the desktop again" "$E2E_WIN" 10 10 $BLUE
e2e_finish
