#!/usr/bin/env bash
# The desktop's screen-sharing dialog not answered with Share, on a real GNOME desktop
# (gnome-shell, xdg-desktop-portal-gnome): Cancel gives the program's message and a program
# that stays usable (its grabs white), with no token kept; closing the window while the
# dialog is still up ends the program cleanly (status 0, no sanitizer report) and takes the
# dialog away. Either way there is no hotkey: GNOME 43 offers no global shortcuts, and where
# GNOME does (48 and later) the program runs here without its desktop file, as from a build
# tree: the portal does not take its application id, and the program says in one line what
# to do.
# Arguments: e2e_session's (--root NAME --no-desktop-file: the GNOME of a root).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
readonly TOKEN=$E2E_DIR/home/.local/state/quenvale/screencast-restore-token
readonly WHITE=ffffff
out=$E2E_DIR/out

# Where the portal has a registry of application ids, the program said why it has no hotkey.
expect_unknown_id() {
    e2e_portal_offers org.freedesktop.host.portal.Registry || return 0
    e2e_check "$1: the program says the portal does not know it, and what to do" \
        grep -q "the desktop portal does not know this program as $QV_APP_ID .*install the program.*quenvale --capture" "$E2E_APP_LOG"
}

# --- Cancel in the dialog
e2e_start_app denied
e2e_expect_message "快捷键注册失败,无法快捷截图" error
expect_unknown_id denied
e2e_wait_main_window
e2e_step "the desktop's dialog: Cancel"
e2e_dialog --cancel || e2e_fail "the Screen Share dialog: $(tail -n 1 "$E2E_ART/dialog.out")"
e2e_expect_message "Quenvale 需要屏幕录制的权限才能截屏，但桌面的权限对话框被取消了，现在截图只会是白色的。\n请重新启动 Quenvale，在桌面弹出的对话框中选择全部显示器并允许共享。" error
e2e_check "the dialog is gone after Cancel" e2e_dialog --gone
e2e_check "no token after a denial" test ! -e "$TOKEN"
e2e_choose 手动刷新
e2e_save_as denied.png
e2e_expect_message "图片保存成功"
cp "$out/denied.png" "$E2E_ART/" || e2e_fail "no file $out/denied.png"
e2e_expect_eq "the denied run's picture is the whole desktop's size" "PNG 3200 1080" \
    "$(e2e_describe "$out/denied.png")"
e2e_expect_eq "... and all white" 0 "$(e2e_count_not_colour "$out/denied.png" $WHITE)"
e2e_check "no second dialog after the denial" e2e_dialog --expect-none 3
e2e_close_app

# --- the window closed while the dialog is up
e2e_start_app closed_during_dialog
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_step "the desktop's dialog is up"
e2e_dialog --shown || e2e_fail "no Screen Share dialog: $(tail -n 1 "$E2E_ART/dialog.out")"
e2e_close_app
e2e_check "the dialog goes with the program" e2e_dialog --gone
e2e_check "no token when the dialog was never answered" test ! -e "$TOKEN"
e2e_finish
