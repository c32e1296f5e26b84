#!/usr/bin/env bash
# Where the program cannot show a screen it can grab, it says so and ends: no X display at
# all, an X server that mirrors a Wayland session, a colour-mapped screen Qt cannot draw on.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# expect_exit WHAT STATUS: the program started last ends by itself with that status.
expect_exit() {
    e2e_wait_exit "$E2E_APP_PID"
    e2e_expect_eq "$1" "$2" "$?"
}

e2e_display one 8
# 1. No X display named (a Wayland session without X11, or a text console).
display=$DISPLAY
unset DISPLAY
WAYLAND_DISPLAY=wayland-quenvale-test-none e2e_start_app no-display
export DISPLAY=$display
expect_exit "without a display the program's exit status" 1
e2e_check "... and it says that no compositor could be reached" \
    grep -q "no Wayland compositor could be reached" "$E2E_APP_LOG"

# 2. A colour-mapped 8-bit screen.
e2e_start_app colour-mapped
expect_exit "on an 8-bit colour-mapped screen the program's exit status" 1
e2e_check "... and it says why" grep -q "no true colours" "$E2E_APP_LOG"
e2e_check "... without showing its window" e2e_window_gone '^Quenvale - '
qv_xvfb_stop

# 3. X11 asked for on the X server of a Wayland session: a message box instead of black
# pictures.
e2e_display one 24
QUENVALE_PLATFORM=x11 XDG_SESSION_TYPE=wayland e2e_start_app wayland
e2e_expect_message "Quenvale 连接的 X 服务器属于 Wayland 会话 (XWayland)：在这里截图只会是黑色的。\n请不要设置 QUENVALE_PLATFORM=x11，让 Quenvale 作为 Wayland 程序运行。" error
expect_exit "in a Wayland session the program's exit status after the message" 1
e2e_check "... and it never showed its window" [ "$(grep -c 'menu at' "$E2E_APP_LOG")" -eq 0 ]
e2e_finish
