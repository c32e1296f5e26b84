#!/usr/bin/env bash
# The capture hotkey: Ctrl+Alt+J hides the window, grabs the screen without it and shows the
# window again with the grab, scrolled to the origin and paused, also while a message box is
# open; Ctrl+Alt+L when another program holds J; a message first when both are held.
# Arguments: LAYOUT DEPTH (a layout with a monitor right of the primary one at 1920,0).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_display "$1" "$2"
readonly GREEN=00ff00 BLUE=0000ff RED=ff0000 YELLOW=ffff00 WHITE=ffffff

# The client point (100, 100) lies over the window's own place on the screen: a grab that
# caught the window would show its white canvas there, not the desktop's colour.
e2e_set_desktop_colour $GREEN
e2e_helper right paint "1920,0,1280,1024,$RED"

# --- Ctrl+Alt+J free
e2e_start_app
e2e_wait_main_window
e2e_check "the title names Ctrl+Alt+J" \
    [ "$(e2e_title)" = "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" ]
e2e_choose 开始
# Scrolled to the far right in 1∶1 (the red monitor), then the hotkey.
e2e_x xdotool mousemove --window "$E2E_WIN" 22 643 mousedown 1
e2e_x xdotool mousemove --window "$E2E_WIN" 500 643
e2e_x xdotool mousemove --window "$E2E_WIN" 800 643 mouseup 1
e2e_expect_pixel "scrolled to the right monitor before the hotkey" "$E2E_WIN" 100 100 $RED
e2e_x xdotool key ctrl+alt+j
e2e_expect_pixel "Ctrl+Alt+J grabs the desktop without the window, at the origin" "$E2E_WIN" 100 100 $GREEN
e2e_check "the window is back after the capture" e2e_viewable "$E2E_WIN"
e2e_check "the hint is gone after the capture" e2e_no_colour_in_window "$E2E_WIN" ff0000 408x56+144+200
e2e_open_menu
e2e_expect_eq "the capture paused live refresh" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu

# A press while a message box is open runs the whole capture there.
e2e_choose 关于
e2e_wait_window "the About box" '^信息：$'
e2e_set_desktop_colour $BLUE
e2e_x xdotool key ctrl+alt+j
e2e_expect_pixel "Ctrl+Alt+J captures while the About box is open" "$E2E_WIN" 100 100 $BLUE
e2e_check "... and the box stays open" e2e_window_shown '^信息：$'
e2e_expect_message "版本信息: V1.0\n作者:Quenvale\nQQ：${QV_SUPPORT_NUMBER}\n网站:${QV_WEB_SITE_URL}"

e2e_close_app
e2e_check "closing the window released Ctrl+Alt+J" "$QV_HELPER" can-grab j

# --- Ctrl+Alt+J held by another program: L instead.
e2e_helper holdj hold j
e2e_start_app
e2e_wait_main_window
e2e_check "with J taken the title names Ctrl+Alt+L" \
    [ "$(e2e_title)" = "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + L 截图" ]
e2e_check "with J taken no message box" [ "$(e2e_count "end of message box")" -eq 0 ]
e2e_set_desktop_colour $YELLOW
e2e_x xdotool key ctrl+alt+l
e2e_expect_pixel "Ctrl+Alt+L captures" "$E2E_WIN" 100 100 $YELLOW
e2e_close_app

# --- Both held: the message comes before the window.
e2e_helper holdl hold l
e2e_start_app
e2e_wait_window "a message box with J and L taken" '^信息：$'
e2e_check "the message box comes before the main window" e2e_not e2e_has_new_main_window
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_check "then the title has no hotkey" [ "$(e2e_title)" = "Quenvale - 多显示器截屏" ]
e2e_x xdotool key ctrl+alt+j ctrl+alt+l
e2e_choose 复制到剪辑版
e2e_check "no combination captures then (the canvas is still white)" \
    e2e_window_pixel_is "$E2E_WIN" 100 100 $WHITE
e2e_finish
