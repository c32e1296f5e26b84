#!/usr/bin/env bash
# The three display modes after a resize, and choosing a monitor, checked on the screen:
# output 1 is blue with red, green, yellow and magenta corner markers, output 2 (right of
# it, 1280 x 1024) cyan; the window's picture must show each where the mode puts it.
# Arguments: sway.sh's options (a layout "two").
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
readonly BLUE=0000FF CYAN=00FFFF RED=FF0000 BACKGROUND=C0C0C0 BLACK=000000

e2e_start_app
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window

qv_sway_run swaymsg "[con_id=$E2E_WIN] resize set width 1000 px height 500 px" >/dev/null
e2e_wait "$E2E_DEADLINE" "the window to take a client size of 1000 x 500" e2e_client_size_is "1000 500"

# 1∶1: the desktop at its own size from the top-left corner, with both scroll bars.
e2e_choose 手动刷新
e2e_park_pointer
e2e_expect_pixel "1∶1 shows the desktop's top-left marker" "$E2E_WIN" 5 5 $RED
e2e_expect_pixel "1∶1 shows output 1 at its own size" "$E2E_WIN" 100 100 $BLUE
e2e_check "1∶1 keeps the scroll bars in front of the canvas" \
    [ "$(e2e_window_pixel "$E2E_WIN" 500 492)" != "${BLUE,,}" -a "$(e2e_window_pixel "$E2E_WIN" 992 250)" != "${BLUE,,}" ]

# Proportional: 1000 x 337 (3200 x 1080 kept in shape), the rest is the window's grey.
e2e_choose 按比例调整
e2e_choose 手动刷新
e2e_park_pointer
e2e_expect_pixel "proportional: output 2 on the right" "$E2E_WIN" 900 100 $CYAN
e2e_expect_pixel "proportional: output 1 on the left" "$E2E_WIN" 100 100 $BLUE
e2e_expect_pixel "proportional: the canvas ends at 337, the background below" "$E2E_WIN" 500 338 $BACKGROUND
e2e_expect_pixel "proportional: the canvas reaches 336" "$E2E_WIN" 100 336 $BLUE
e2e_expect_pixel "proportional: no scroll bars" "$E2E_WIN" 500 495 $BACKGROUND

# Free: the whole client area; below output 2 (1024 high) the desktop is black.
e2e_choose 自由调整
e2e_choose 手动刷新
e2e_park_pointer
e2e_expect_pixel "free: output 2 bottom right" "$E2E_WIN" 900 440 $CYAN
e2e_expect_pixel "free: output 1 bottom left" "$E2E_WIN" 100 470 $BLUE
e2e_expect_pixel "free: outside every output the desktop is black" "$E2E_WIN" 900 497 $BLACK

# One monitor in 1∶1: output 2 alone, from its top-left corner.
e2e_choose 1∶1
e2e_choose "显示器[2]"
e2e_choose 手动刷新
e2e_park_pointer
e2e_expect_pixel "monitor 2 in 1∶1 shows its top-left marker" "$E2E_WIN" 5 5 $RED
e2e_expect_pixel "monitor 2 in 1∶1 shows output 2" "$E2E_WIN" 300 300 $CYAN
e2e_choose 全部显示
e2e_choose 手动刷新
e2e_park_pointer
e2e_expect_pixel "全部显示 shows the desktop again" "$E2E_WIN" 100 100 $BLUE
e2e_finish
