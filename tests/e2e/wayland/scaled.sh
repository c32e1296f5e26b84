#!/usr/bin/env bash
# The program on an output of scale 2 (HEADLESS-2): moved there, its scroll bars are twice
# as thick, 1∶1 shows the first output's 40-pixel corner marker 40 screen pixels wide, one
# captured pixel per device pixel (the window covers the scaled output, so it shows the
# other one), and the saved picture is that output's own pixels. Arguments:
# sway.sh's options (a layout with --scale 2).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
out=$E2E_DIR/out
mkdir -p "$out"

e2e_start_app
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window

# To the scaled output, and the first output's picture in 1∶1.
# The output is 640 x 512 in layout units: the window, made smaller to fit, goes onto it.
IFS=, read -r _ ox oy _ _ < <(tr ';' '\n' <<<"$QV_SWAY_OUTPUTS" | grep '^HEADLESS-2,')
qv_sway_run swaymsg "[con_id=$E2E_WIN] resize set 600 480" >/dev/null ||
    e2e_fail "could not resize the window"
e2e_wait "$E2E_DEADLINE" "the window to take 600 x 480" e2e_client_size_is "600 480"
qv_sway_run swaymsg "[con_id=$E2E_WIN] move absolute position $((ox + 20)) $((oy + 20))" >/dev/null ||
    e2e_fail "could not move the window to HEADLESS-2"
on_scaled_output() { read -r x _ <<<"$(e2e_rect "$E2E_WIN")"; [ -n "$x" ] && ((x >= ox)); }
e2e_wait "$E2E_DEADLINE" "the window on HEADLESS-2" on_scaled_output
e2e_choose "显示器[1]"
e2e_choose 手动刷新
e2e_park_pointer
marker_shown() { [ "$(e2e_window_pixel "$E2E_WIN" 5 5)" = ff0000 ]; }
e2e_wait "$E2E_DEADLINE" "the first output's top-left marker at the canvas's corner" marker_shown

# The window's content at the output's own scale: device pixels.
shot=$E2E_ART/one-to-one.png
read -r wx wy ww wh <<<"$(e2e_rect "$E2E_WIN")"
qv_sway_shot "$shot" -s 2 -g "$wx,$wy ${ww}x$wh" || e2e_fail "no screenshot of the window"
e2e_expect_eq "the red marker's row is 40 device pixels" 40 "$(e2e_count_colour "$shot" FF0000 200x1+0+20)"
e2e_expect_eq "the red marker's column is 40 device pixels" 40 "$(e2e_count_colour "$shot" FF0000 1x200+20+0)"
# The furniture at scale 2: the bars 32 device pixels thick, the picture (the first
# output's colour) reaching just above and left of them.
colour=$(qv_sway_background 1) # upper case, as qv_sway_pixel reads
e2e_check "the horizontal bar is 32 device pixels high" \
    [ "$(qv_sway_pixel "$shot" 400 $((2 * wh - 34)))" = "$colour" -a "$(qv_sway_pixel "$shot" 400 $((2 * wh - 30)))" != "$colour" ]
e2e_check "the vertical bar is 32 device pixels wide" \
    [ "$(qv_sway_pixel "$shot" $((2 * ww - 34)) 400)" = "$colour" -a "$(qv_sway_pixel "$shot" $((2 * ww - 30)) 400)" != "$colour" ]

e2e_save_as "$out/monitor1.png"
e2e_expect_message "图片保存成功"
e2e_check "the saved picture is the output's 1920 x 1080 pixels with its 40-pixel markers" \
    e2e_picture_is "$out/monitor1.png" 1
e2e_finish
