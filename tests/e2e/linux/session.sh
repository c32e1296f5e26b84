#!/usr/bin/env bash
# Where the program cannot show a screen it can grab, it says so and ends: no X display at
# all, an X server that mirrors a Wayland session, a colour-mapped screen Qt cannot draw on.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# e2e_run_until_exit: runs the program in the background and waits for its end.
e2e_run_until_exit() {
    e2e_start_app
    if e2e_wait "$E2E_DEADLINE" eval "! kill -0 $E2E_APP_PID 2>/dev/null"; then
        wait "$E2E_APP_PID"
        E2E_APP_STATUS=$?
        return 0
    fi
    e2e_fail "the program did not end"
    return 1
}

e2e_display one 8
# 1. No X display named (a Wayland session without X11, or a text console).
(
    unset DISPLAY
    export WAYLAND_DISPLAY=wayland-quenvale-test-none
    e2e_run_until_exit && [ "$E2E_APP_STATUS" -eq 1 ]
) && e2e_check "without a display the program ends with status 1" true ||
    e2e_fail "without a display the program did not end with status 1"
e2e_check "... and says that no compositor could be reached" \
    grep -q "no Wayland compositor could be reached" "$E2E_DIR/app.log"

# 2. A colour-mapped 8-bit screen.
if e2e_run_until_exit; then
    e2e_check "on an 8-bit colour-mapped screen the program ends with status 1" \
        [ "$E2E_APP_STATUS" -eq 1 ]
    e2e_check "... and says why" grep -q "no true colours" "$E2E_DIR/app.log"
fi
e2e_check "... without showing its window" e2e_window_gone '^Quenvale - '
qv_xvfb_stop

# 3. X11 asked for on the X server of a Wayland session: a message box instead of black
# pictures.
e2e_display one 24
QUENVALE_PLATFORM=x11 XDG_SESSION_TYPE=wayland e2e_start_app
e2e_expect_message "Quenvale 连接的 X 服务器属于 Wayland 会话 (XWayland)：在这里截图只会是黑色的。\n请不要设置 QUENVALE_PLATFORM=x11，让 Quenvale 作为 Wayland 程序运行。" error
if e2e_wait "$E2E_DEADLINE" eval "! kill -0 $E2E_APP_PID 2>/dev/null"; then
    wait "$E2E_APP_PID"
    e2e_check "in a Wayland session the program ends with status 1 after the message" [ $? -eq 1 ]
else
    e2e_fail "in a Wayland session the program went on after the message"
fi
e2e_check "... and never showed its window" [ "$(grep -c 'menu at' "$E2E_DIR/app.log")" -eq 0 ]
e2e_finish
