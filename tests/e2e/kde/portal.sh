#!/usr/bin/env bash
# The program on a real KDE Plasma 5.27 desktop, headless: KWin with two virtual outputs,
# xdg-desktop-portal with KDE's backend, PipeWire (tests/harness/kde.sh).
#   - First start, no restore token: the hotkey comes from the GlobalShortcuts portal (the
#     title names Ctrl+Alt+J, no hotkey message); the desktop's screen-sharing dialog shows
#     once and is answered with both monitors (kde_dialog.py); the restore token is kept,
#     0600 in a 0700 folder.
#   - KWin's virtual outputs send no frames: the program says so once, and stays usable: its
#     menu opens, 手动刷新 works, a save gives a white picture of the canvas's size, it does not
#     spin while idle.
#   - Ctrl+Alt+J, typed on the desktop's (fake) keyboard, reaches the program through the
#     portal: the window goes, comes back, and live refresh is paused.
#   - Second start, with the token: no dialog, both streams, the title still names Ctrl+Alt+J.
#   - Without a token, a dialog answered with Cancel: the program's message, no token.
# Arguments: kde.sh's options.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
readonly TITLE="Quenvale - 多显示器截屏"
readonly HOTKEY_TITLE="$TITLE  同时按下 CTRL + ALT + J 截图"
readonly NO_FRAMES="桌面的屏幕共享没有送来任何画面，现在截图只会是白色的。\n请重新启动 Quenvale；如果仍然如此，请检查桌面的屏幕共享设置。"
readonly CANCELLED="Quenvale 需要屏幕录制的权限才能截屏，但桌面的权限对话框被取消了，现在截图只会是白色的。\n请重新启动 Quenvale，在桌面弹出的对话框中选择全部显示器并允许共享。"
readonly HOTKEY_FAILED="快捷键注册失败,无法快捷截图"
readonly TOKEN=$E2E_DIR/state/quenvale/screencast-restore-token
MONITORS=$(e2e_monitor_count)
readonly MONITORS
out=$E2E_DIR/out

# streaming N: the program has said at least N times that its portal streams are on, for
# every monitor.
streaming() {
    (($(e2e_count "capturing $MONITORS of $MONITORS monitors through the portal") >= $1))
}
no_hotkey_message() { [ "$(e2e_count "$HOTKEY_FAILED")" -eq 0 ]; }
title_is() { [ "$(e2e_title)" == "$1" ]; }

# --- first start: the dialog, once; the token
e2e_start_app first
e2e_wait_main_window
e2e_kde_dialog --monitors "$MONITORS" --fake-input "$QV_FAKE_INPUT"
e2e_wait "$E2E_DEADLINE" "the streams of all $MONITORS monitors" streaming 1
e2e_expect_eq "one dialog in the first start" 1 "$(e2e_dialog_windows)"
e2e_wait "$E2E_DEADLINE" "the title to name Ctrl+Alt+J, bound through the portal" \
    title_is "$HOTKEY_TITLE"
e2e_check "no hotkey message" no_hotkey_message
# The shortcut was bound in CreateSession; asking Plasma 5.27 again in BindShortcuts opens its
# shortcut settings (through xdg-open) at every start.
settings_untouched() { ! grep -qE 'kcm_keys|systemsettings' "$E2E_ART/kde/portal-kde.log"; }
e2e_check "the desktop's shortcut settings were not opened" settings_untouched
e2e_check "the restore token is kept" test -s "$TOKEN"
e2e_expect_eq "the restore token's file is the user's alone" 600 "$(stat -c %a "$TOKEN")"
e2e_expect_eq "the state folder is the user's alone" 700 "$(stat -c %a "$(dirname "$TOKEN")")"
first_token=$(cat "$TOKEN")

# --- monitor streams that send nothing: one message, a usable program
e2e_expect_message "$NO_FRAMES" error
e2e_check "one message only (3 s)" e2e_stays 3 e2e_not e2e_more_than "end of message box" 1
e2e_open_menu
e2e_expect_start_menu "$MONITORS"
e2e_close_menu
e2e_choose 手动刷新
e2e_save_as "$out/white.png"
e2e_expect_message "图片保存成功"
read -r width height <<<"$(e2e_desktop_size)"
e2e_expect_eq "the saved picture has the canvas's size" "PNG $width $height" \
    "$(e2e_describe "$out/white.png")"
# Its darkest channel value over all pixels (0 to 1): 1 only where every pixel is white.
e2e_expect_eq "the saved picture is all white" 1 \
    "$(convert "$out/white.png" -format '%[fx:minima]' info: 2>/dev/null)"
e2e_check "still one message after the refresh and the save" \
    e2e_not e2e_more_than "end of message box" 2
# Idle, the program must not spin: at most a fifth of a core over five seconds (a generous
# bound: an idle program uses next to nothing; one spinning on the empty streams, a core).
app=$(e2e_app_process)
ticks_per_second=$(getconf CLK_TCK)
before=$(e2e_cpu_ticks "$app")
e2e_check "the program lives through five idle seconds" e2e_stays 5 e2e_alive "$app"
used=$(($(e2e_cpu_ticks "$app") - before))
e2e_step "CPU time over five idle seconds: $used ticks of $ticks_per_second a second"
e2e_check "no busy loop: $used ticks over five idle seconds" [ "$used" -le "$ticks_per_second" ]

# --- Ctrl+Alt+J on the desktop's keyboard
e2e_choose 开始
e2e_open_menu
e2e_expect_eq "live refresh runs before the hotkey" $'[x] 开始\n暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu
# KWin's window watcher: the main window goes, and a main window comes after it (a window
# shown again is a new one on Wayland).
shown=$E2E_WIN
window_went() { qv_kde_window_events | grep -q "^removed $shown "; }
window_after_it() {
    qv_kde_window_events | awk -v id="$shown" '
        $1 == "removed" && $2 == id { gone = 1; next }
        gone && $1 == "added" && $3 == "normal" && / Quenvale - / { print $2 }'
}
window_back() { [ -n "$(window_after_it)" ]; }
e2e_keys ctrl+alt+j
e2e_wait "$E2E_DEADLINE" "Ctrl+Alt+J to hide the window" window_went
e2e_wait "$E2E_DEADLINE" "the window back after the capture" window_back
E2E_WIN=$(window_after_it)
e2e_expect_eq "one main window came back" 1 "$(wc -w <<<"$E2E_WIN")"
e2e_check "the window that came back is on the screen" e2e_viewable "$E2E_WIN"
e2e_open_menu
e2e_expect_eq "the capture paused live refresh" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu
e2e_check "no message for the capture" e2e_not e2e_more_than "end of message box" 2
e2e_expect_eq "still one dialog after the refresh, the save and the capture" 1 \
    "$(e2e_dialog_windows)"
e2e_close_app

# --- second start: the token goes back, no dialog
dialogs=$(e2e_dialog_windows)
e2e_start_app second
e2e_wait_main_window
e2e_wait "$E2E_DEADLINE" "the second start's streams" streaming 1
e2e_kde_dialog --expect-none 3
e2e_expect_eq "no dialog in the second start" "$dialogs" "$(e2e_dialog_windows)"
e2e_wait "$E2E_DEADLINE" "the title to name Ctrl+Alt+J again" title_is "$HOTKEY_TITLE"
e2e_check "no hotkey message in the second start" no_hotkey_message
e2e_check "the token is kept again" test -s "$TOKEN"
e2e_expect_eq "the token's file is still the user's alone" 600 "$(stat -c %a "$TOKEN")"
e2e_step "the token: $first_token after the first start, $(cat "$TOKEN") after the second"
e2e_expect_message "$NO_FRAMES" error
e2e_close_app

# --- no token, and the dialog cancelled: the message, no token, a usable program
rm -f "$TOKEN"
e2e_start_app cancelled
e2e_wait_main_window
e2e_kde_dialog --cancel
e2e_expect_message "$CANCELLED" error
e2e_check "no token after a cancelled dialog" test ! -e "$TOKEN"
e2e_open_menu
e2e_close_menu
e2e_close_app
e2e_finish
