#!/usr/bin/env bash
# The program on a real KDE Plasma desktop, headless: KWin with two virtual outputs,
# xdg-desktop-portal with KDE's backend, PipeWire (tests/harness/kde.sh): this machine's
# Plasma 5.27, or with --root that of a root of today's Debian (trixie: 6.3, forky: 6.7).
#   - First start: the hotkey comes from the GlobalShortcuts portal (the title names
#     Ctrl+Alt+J, no hotkey message); from Plasma 6.4 on the desktop first asks in its
#     "Global Shortcuts Requested" dialog, answered with OK; Plasma 6.0 to 6.3 show their
#     shortcut settings for the bind instead, and 5.27 nothing. The desktop's screen-sharing
#     dialog shows once and is answered with both monitors (kde_dialog.py). Then:
#       5.27: the streams start and the restore token is kept, 0600 in a 0700 folder; KWin's
#       virtual outputs send no frames, and the program says so once.
#       6.x: KWin draws in software here and refuses to share the screen (the portal's Start
#       answers 2): the program says, once, that the desktop could not share the screen (not
#       that the user refused), and keeps no token.
#     Either way the program stays usable: its menu opens, 手动刷新 works, a save gives a
#     white picture of the canvas's size, it does not spin while idle.
#   - Ctrl+Alt+J, typed on the desktop's (fake) keyboard, reaches the program through the
#     portal: the window goes, comes back, and live refresh is paused.
#   - Second start: the shortcut is bound again without a dialog or the desktop's shortcut
#     settings, and Ctrl+Alt+J captures; 5.27 takes the token back (no screen-sharing
#     dialog, both streams); 6.x asks again.
#   - Without a token, a screen-sharing dialog answered with Cancel: the program's message for
#     a refusal, no token.
# With --no-desktop-file the program is not installed for the portal (run from the build
# tree): where the portal wants an application id (xdg-desktop-portal 1.21 and later, forky)
# the program says in one line why it gets no global shortcut, shows the hotkey failure
# message, and stays usable.
# With --refuse-shortcut (Plasma 6.4 and later) the shortcut dialog is answered with Cancel:
# Plasma then keeps the shortcut without a key and answers every later bind of it (L, and J
# in later starts) at once, with no key. The program shows the hotkey failure message and a
# title without a hotkey, in that start and the next, and Ctrl+Alt+J does nothing.
# Arguments: lib.sh's e2e_session options (kde.sh's, and --no-desktop-file), and
# --refuse-shortcut.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
refuse_shortcut=0
session_options=()
for option in "$@"; do
    case $option in
    --refuse-shortcut) refuse_shortcut=1 ;;
    *) session_options+=("$option") ;;
    esac
done
readonly refuse_shortcut
e2e_session "${session_options[@]}"
readonly TITLE="Quenvale - 多显示器截屏"
readonly HOTKEY_TITLE="$TITLE  同时按下 CTRL + ALT + J 截图"
readonly NO_FRAMES="桌面的屏幕共享没有送来任何画面，现在截图只会是白色的。\n请重新启动 Quenvale；如果仍然如此，请检查桌面的屏幕共享设置。"
readonly REFUSED="桌面无法共享屏幕，现在截图只会是白色的。\n请检查桌面的屏幕共享（例如桌面是否在使用 OpenGL 合成），然后重新启动 Quenvale。"
readonly CANCELLED="Quenvale 需要屏幕录制的权限才能截屏，但桌面的权限对话框被取消了，现在截图只会是白色的。\n请重新启动 Quenvale，在桌面弹出的对话框中选择全部显示器并允许共享。"
readonly HOTKEY_FAILED="快捷键注册失败,无法快捷截图"
readonly UNKNOWN_TO_PORTAL="quenvale: the desktop portal does not know this program as $QV_APP_ID ("
readonly TOKEN=$E2E_DIR/state/quenvale/screencast-restore-token
MONITORS=$(e2e_monitor_count)
readonly MONITORS
out=$E2E_DIR/out

# What this desktop does: KWin 6 shares no screen without OpenGL compositing; Plasma 6.4 and
# later confirm a program's first shortcut in a dialog.
shares_screen=1
if e2e_kde_version_at_least 6.0; then shares_screen=0; fi
shortcut_dialog=0
if e2e_kde_version_at_least 6.4; then shortcut_dialog=1; fi
# Plasma 6.0 to 6.3 show their shortcut settings for a bind (BindShortcuts) instead: the first
# one is the desktop's way of showing the new shortcut, one at every start would pester.
first_bind_settings=0
if ((!shares_screen && !shortcut_dialog)); then first_bind_settings=1; fi
readonly shares_screen shortcut_dialog first_bind_settings

# streaming N: the program has said at least N times that its portal streams are on, for
# every monitor.
streaming() {
    (($(e2e_count "capturing $MONITORS of $MONITORS monitors through the portal") >= $1))
}
no_hotkey_message() { [ "$(e2e_count "$HOTKEY_FAILED")" -eq 0 ]; }
# How often the desktop has opened its shortcut settings so far: Plasma 5.27 when asked in
# BindShortcuts for a shortcut it bound from CreateSession (through xdg-open), 6.0 to 6.3 for
# every BindShortcuts, later ones for ConfigureShortcuts.
settings_openings() {
    grep -cE 'kcm_keys|systemsettings|ConfigureShortcuts called' "$QV_KDE_PORTAL_LOG"
}
title_is() { [ "$(e2e_title)" == "$1" ]; }
messages_at_most() { e2e_not e2e_more_than "end of message box" "$1"; }

# The screen-sharing dialog answered with both monitors, and what the desktop makes of it:
# streams that send nothing (5.27, the token kept), or a refusal (6.x, no token).
share_screens() {
    e2e_kde_dialog --monitors "$MONITORS" --fake-input "$QV_FAKE_INPUT"
    if ((shares_screen)); then
        e2e_wait "$E2E_DEADLINE" "the streams of all $MONITORS monitors" streaming 1
        e2e_check "the restore token is kept" test -s "$TOKEN"
        e2e_expect_eq "the restore token's file is the user's alone" 600 "$(stat -c %a "$TOKEN")"
        e2e_expect_eq "the state folder is the user's alone" 700 \
            "$(stat -c %a "$(dirname "$TOKEN")")"
        e2e_expect_message "$NO_FRAMES" error
    else
        e2e_expect_message "$REFUSED" error
        e2e_check "no streams after the refusal" e2e_not streaming 1
        e2e_check "no restore token after the refusal" test ! -e "$TOKEN"
    fi
}

# KWin's window watcher: the window ID has gone; the main window that came after it.
window_went() { qv_kde_window_events | grep -q "^removed $1 "; }
window_after() {
    qv_kde_window_events | awk -v id="$1" '
        $1 == "removed" && $2 == id { gone = 1; next }
        gone && $1 == "added" && $3 == "normal" && / Quenvale - / { print $2 }'
}
window_back_after() { [ -n "$(window_after "$1")" ]; }

# capture_by_hotkey: Ctrl+Alt+J on the desktop's keyboard; the main window goes, and a main
# window comes after it (a window shown again is a new one on Wayland): E2E_WIN is the new one.
capture_by_hotkey() {
    local shown=$E2E_WIN
    e2e_keys ctrl+alt+j
    e2e_wait "$E2E_DEADLINE" "Ctrl+Alt+J to hide the window" window_went "$shown"
    e2e_wait "$E2E_DEADLINE" "the window back after the capture" window_back_after "$shown"
    E2E_WIN=$(window_after "$shown")
    e2e_expect_eq "one main window came back" 1 "$(wc -w <<<"$E2E_WIN")"
    e2e_check "the window that came back is on the screen" e2e_viewable "$E2E_WIN"
}

# The menu, 手动刷新 and a save, with grabs that can only be white.
usable_with_white_grabs() {
    local messages=$1 width height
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
    e2e_check "no other message after the refresh and the save" messages_at_most "$((messages + 1))"
}

# --- not installed for a portal that wants an application id: no hotkey, a usable program
if ((!E2E_KDE_DESKTOP_FILE)); then
    e2e_start_app unknown
    # The failure message before the window, as where no shortcut service exists.
    e2e_expect_message "$HOTKEY_FAILED" error
    e2e_wait_main_window
    e2e_expect_eq "one line on stderr says why there is no global shortcut" 1 \
        "$(e2e_count "$UNKNOWN_TO_PORTAL")"
    e2e_wait "$E2E_DEADLINE" "the title without a hotkey" title_is "$TITLE"
    e2e_expect_eq "no shortcut dialog" 0 "$(e2e_shortcut_dialog_windows)"
    # The screen-sharing dialog still comes: ScreenCast needs no application id.
    e2e_kde_dialog --cancel
    e2e_expect_message "$CANCELLED" error
    usable_with_white_grabs 2
    e2e_close_app
    e2e_finish
fi

# --- the shortcut refused in the desktop's dialog: no hotkey, in this start and the next
if ((refuse_shortcut)); then
    ((shortcut_dialog)) ||
        e2e_fail "--refuse-shortcut: Plasma $QV_KDE_VERSION asks for no confirmation"
    e2e_start_app refused
    e2e_wait_main_window
    e2e_kde_dialog --shortcuts Ctrl+Alt+J --refuse
    e2e_expect_message "$HOTKEY_FAILED" error
    e2e_wait "$E2E_DEADLINE" "the title to lose the hotkey" title_is "$TITLE"
    e2e_expect_eq "one shortcut dialog" 1 "$(e2e_shortcut_dialog_windows)"
    share_screens
    e2e_keys ctrl+alt+j
    e2e_check "Ctrl+Alt+J leaves the window alone" e2e_stays 3 e2e_not window_went "$E2E_WIN"
    e2e_close_app
    e2e_start_app refused_again
    e2e_expect_message "$HOTKEY_FAILED" error
    e2e_wait_main_window
    e2e_wait "$E2E_DEADLINE" "the title without a hotkey in the next start" title_is "$TITLE"
    e2e_expect_eq "no shortcut dialog in the next start" 1 "$(e2e_shortcut_dialog_windows)"
    e2e_kde_dialog --cancel
    e2e_expect_message "$CANCELLED" error
    e2e_close_app
    e2e_finish
fi

# --- first start: the shortcut (its dialog where the desktop has one), the screen-sharing
# dialog, once
e2e_start_app first
e2e_wait_main_window
# The shortcut dialog first: the screen-sharing dialog's entries are clicked, and the shortcut
# dialog may lie over them.
if ((shortcut_dialog)); then
    e2e_kde_dialog --shortcuts Ctrl+Alt+J
fi
share_screens
e2e_expect_eq "one screen-sharing dialog in the first start" 1 "$(e2e_dialog_windows)"
e2e_expect_eq "shortcut dialogs in the first start" "$shortcut_dialog" \
    "$(e2e_shortcut_dialog_windows)"
e2e_wait "$E2E_DEADLINE" "the title to name Ctrl+Alt+J, bound through the portal" \
    title_is "$HOTKEY_TITLE"
e2e_check "no hotkey message" no_hotkey_message
first_token=$(cat "$TOKEN" 2>/dev/null)

# --- grabs that can only be white: one message, a usable program
e2e_check "one message only (3 s)" e2e_stays 3 messages_at_most 1
usable_with_white_grabs 1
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
capture_by_hotkey
e2e_expect_eq "the desktop's shortcut settings opened for the first bind" \
    "$first_bind_settings" "$(settings_openings)"
e2e_open_menu
e2e_expect_eq "the capture paused live refresh" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu
e2e_check "no message for the capture" messages_at_most 2
e2e_expect_eq "still one screen-sharing dialog after the refresh, the save and the capture" 1 \
    "$(e2e_dialog_windows)"
e2e_close_app

# --- second start: the shortcut without a dialog; the token back where it was kept
dialogs=$(e2e_dialog_windows)
shortcut_dialogs=$(e2e_shortcut_dialog_windows)
e2e_start_app second
e2e_wait_main_window
if ((shares_screen)); then
    e2e_wait "$E2E_DEADLINE" "the second start's streams" streaming 1
    e2e_kde_dialog --expect-none 3
    e2e_expect_eq "no screen-sharing dialog in the second start" "$dialogs" "$(e2e_dialog_windows)"
    e2e_check "the token is kept again" test -s "$TOKEN"
    e2e_expect_eq "the token's file is still the user's alone" 600 "$(stat -c %a "$TOKEN")"
    e2e_step "the token: $first_token after the first start, $(cat "$TOKEN") after the second"
    e2e_expect_message "$NO_FRAMES" error
else
    share_screens
fi
e2e_wait "$E2E_DEADLINE" "the title to name Ctrl+Alt+J again" title_is "$HOTKEY_TITLE"
e2e_check "no hotkey message in the second start" no_hotkey_message
# The key works only once the desktop has bound it: bound, and with no dialog.
capture_by_hotkey
e2e_expect_eq "no shortcut dialog in the second start" "$shortcut_dialogs" \
    "$(e2e_shortcut_dialog_windows)"
e2e_expect_eq "the desktop's shortcut settings not opened in the second start" \
    "$first_bind_settings" "$(settings_openings)"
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
