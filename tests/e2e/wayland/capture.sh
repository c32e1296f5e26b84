#!/usr/bin/env bash
# `quenvale --capture`, the capture trigger that a compositor's key binding runs where no
# global hotkey exists: the running program hides its window, grabs its selection without
# the window in the way and shows the window again with the grab, paused; also while a
# message box is open; the grabs go through the protocol the row expects. Arguments: sway.sh's
# options (a layout "two": output 1 at 0,0, where the window lies).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
readonly GREEN=00FF00 CYAN=00FFFF YELLOW=FFFF00
out=$E2E_DIR/out

e2e_start_app
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
read -r wx wy ww wh <<<"$(e2e_rect "$E2E_WIN")"

capture() {
    timeout 20 "${QV_SWAY_ENV[@]}" "${E2E_CLIENT_ENV[@]}" "$QV_APP" --capture \
        >>"$E2E_ART/capture.stderr" 2>&1
}

# The first capture, straight after the start: the white canvas gets the whole desktop.
e2e_park_pointer
e2e_set_background HEADLESS-1 $GREEN
capture
e2e_check "quenvale --capture returns 0 while the program runs" [ $? -eq 0 ]
e2e_expect_pixel "the capture shows the whole desktop at the origin" "$E2E_WIN" 100 100 $GREEN
e2e_check "the window is back after the capture" [ -n "$(e2e_find_window '^Quenvale - ')" ]
e2e_expect_capture_protocol

# The grab has the desktop where the window was, not the window itself.
e2e_save_as "$out/capture.png"
e2e_expect_message "图片保存成功"
e2e_check "the window's place in the grab shows the desktop, not the window" \
    [ "$(qv_sway_pixel "$out/capture.png" $((wx + ww / 2)) $((wy + wh / 2)))" = $GREEN ]

# While live refresh of monitor 2 runs: the capture grabs monitor 2 and pauses.
e2e_choose "显示器[2]"
e2e_choose 开始
e2e_park_pointer
e2e_expect_pixel "monitor 2 is shown before the capture" "$E2E_WIN" 300 300 $CYAN
capture
e2e_open_menu
e2e_expect_eq "the capture paused live refresh" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_check "... and kept monitor 2 selected" grep -qxF "  [x] 显示器[2]" <<<"$(e2e_last_menu)"
e2e_close_menu

# A capture while a message box is open runs there, and the box stays.
e2e_choose 关于
e2e_wait_window "the About box" '^信息：$'
e2e_set_background HEADLESS-2 $YELLOW
capture
e2e_park_pointer
e2e_expect_pixel "--capture works while the About box is open" "$E2E_WIN" 100 100 $YELLOW
e2e_check "... and the box stays open" [ -n "$(e2e_find_window '^信息：$')" ]
e2e_expect_message "版本信息: V1.0\n作者:Quenvale\nQQ：${QV_SUPPORT_NUMBER}\n网站:${QV_WEB_SITE_URL}"

e2e_close_app
capture
e2e_check "without a running program, quenvale --capture fails" [ $? -ne 0 ]
e2e_finish
