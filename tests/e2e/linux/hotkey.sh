#!/usr/bin/env bash
# The capture hotkey: Ctrl+Alt+J hides the window, grabs the screen without it and shows the
# window again with the grab, scrolled to the origin and paused, also while a message box is
# open; Ctrl+Alt+L when another program holds J; a message first when both are held.
# Arguments: LAYOUT DEPTH (a layout with a monitor right of the primary one at 1920,0).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_display "$1" "$2"
readonly GREEN=00FF00 BLUE=0000FF RED=FF0000 YELLOW=FFFF00 WHITE=FFFFFF

# The client point (100, 100) lies over the window's own place on the screen: a grab that
# caught the window would show its white canvas there, not the desktop's colour.
xsetroot -solid "#$GREEN"
e2e_helper right paint "1920,0,1280,1024,$RED"

# --- Ctrl+Alt+J free
e2e_start_app
e2e_wait_main_window
e2e_check "the title names Ctrl+Alt+J" \
    [ "$(e2e_title)" = "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" ]
e2e_menu 开始
# Scrolled to the far right in 1∶1 (the red monitor), then the hotkey.
xdotool mousemove --window "$E2E_WIN" 22 643 mousedown 1
xdotool mousemove --window "$E2E_WIN" 500 643
xdotool mousemove --window "$E2E_WIN" 800 643 mouseup 1
e2e_expect_pixel "scrolled to the right monitor before the hotkey" 100 100 $RED
xdotool key ctrl+alt+j
e2e_expect_pixel "Ctrl+Alt+J grabs the desktop without the window, at the origin" 100 100 $GREEN
e2e_check "the window is back after the capture" [ -n "$(e2e_find_window '^Quenvale - ')" ]
e2e_check "the hint is gone after the capture" \
    [ "$(e2e_shot "$E2E_DIR/h.png"; e2e_count_colour "$E2E_DIR/h.png" FF0000 "408x56+144+200")" = 0 ]
e2e_open_menu
e2e_check "the capture paused live refresh" \
    eval '[ "$(e2e_last_block "menu at " "end of menu" | head -n 2)" = $'"'"'开始\n[x] 暂停'"'"' ]'
xdotool key Escape
e2e_wait "$E2E_DEADLINE" e2e_menu_closed

# A press while a message box is open runs the whole capture there.
e2e_menu 关于
e2e_wait_window '^信息：$' || e2e_fail "the About box did not open"
xsetroot -solid "#$BLUE"
xdotool key ctrl+alt+j
e2e_expect_pixel "Ctrl+Alt+J captures while the About box is open" 100 100 $BLUE
e2e_check "... and the box stays open" [ -n "$(e2e_find_window '^信息：$')" ]
e2e_expect_message "版本信息: V1.0\n作者:Quenvale\nQQ：${QV_SUPPORT_NUMBER}\n网站:${QV_WEB_SITE_URL}"

if e2e_close_app; then
    e2e_check "the program ends with status 0" [ "$E2E_APP_STATUS" -eq 0 ]
else
    e2e_fail "the program did not end after Alt+F4"
fi
e2e_check "closing the window released Ctrl+Alt+J" "$QV_HELPER" can-grab j

# --- Ctrl+Alt+J held by another program: L instead.
e2e_helper holdj hold j
E2E_MESSAGES_SEEN=0
e2e_start_app
e2e_wait_main_window
e2e_check "with J taken the title names Ctrl+Alt+L" \
    [ "$(e2e_title)" = "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + L 截图" ]
e2e_check "with J taken no message box" [ "$(e2e_count "end of message box")" -eq 0 ]
xsetroot -solid "#$YELLOW"
xdotool key ctrl+alt+l
e2e_expect_pixel "Ctrl+Alt+L captures" 100 100 $YELLOW
if e2e_close_app; then
    e2e_check "the program ends with status 0" [ "$E2E_APP_STATUS" -eq 0 ]
else
    e2e_fail "the program did not end after Alt+F4"
fi

# --- Both held: the message comes before the window.
e2e_helper holdl hold l
E2E_MESSAGES_SEEN=0
e2e_start_app
e2e_wait_window '^信息：$' || e2e_fail "no message box with J and L taken"
e2e_check "the message box comes before the main window" e2e_window_gone '^Quenvale - '
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_check "then the title has no hotkey" [ "$(e2e_title)" = "Quenvale - 多显示器截屏" ]
xdotool key ctrl+alt+j ctrl+alt+l
e2e_menu 复制到剪辑版
e2e_check "no combination captures then (the canvas is still white)" \
    e2e_window_pixel_is 100 100 $WHITE
e2e_finish
