#!/usr/bin/env bash
# Capture through the desktop portal (QUENVALE_CAPTURE=portal): the real xdg-desktop-portal
# frontend with a test backend (tests/portal/screencast_backend.py) on a private D-Bus bus
# and a real PipeWire, whose one monitor is a picture of a known colour (qv_pattern_producer). The first
# run asks once (the backend's dialog, once the window is shown and active, with the window
# as its parent) and keeps the restore token (0600); its grabs show the stream; `quenvale --capture` captures; closing the window closes the portal session. The
# second run sends the token back and sees no dialog; when its stream ends, one message and
# white grabs. A denial gives the message, and the program stays usable with white grabs.
# The same backend serves the global shortcuts (tests/portal/shortcuts_backend.py): the
# hotkey is the shortcut bound with Ctrl+Alt+J, else Ctrl+Alt+L, else the failure message;
# its activation runs the capture, the title names the combination the desktop reports (also
# when the user picks another, then or later), a session the desktop ends takes the hotkey
# out of the title, and closing the window closes its session. A portal
# without GlobalShortcuts leaves the session's own hotkey (here X key grabs) in place.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/pipewire.sh"
readonly BACKEND=$(dirname "${BASH_SOURCE[0]}")/../../portal/screencast_backend.py
readonly COLOUR=2080c0 WHITE=ffffff
readonly TITLE="Quenvale - 多显示器截屏"
readonly TOKEN_FILE_NAME=quenvale/screencast-restore-token

e2e_display one 24
e2e_step "a private PipeWire and D-Bus session bus"
e2e_on_exit qv_pw_stop
QV_PW_LOG_DIR=$E2E_ART qv_pw_start || e2e_fail "no PipeWire"

# --- the monitor's stream: 640 x 480 of one colour, a new one for each portal session (as a
# desktop makes one per session), its node written where the backend reads it at Start
STREAMS=$E2E_DIR/streams
: >"$STREAMS"
PRODUCER=
node_id() {
    pw-cli ls Node 2>/dev/null | awk -v name="$1" '
        /^\tid [0-9]+, type PipeWire:Interface:Node/ { id = $2; sub(",", "", id) }
        index($0, "node.name = \"" name "\"") { print id; exit }'
}
node_known() { [ -n "$(node_id "$1")" ]; }
new_monitor() {
    local name=qv-monitor-$1
    [ -z "$PRODUCER" ] || e2e_stop_pid "$PRODUCER"
    "$QV_PRODUCER" "$name" BGRx 640 480 10 $COLOUR >"$E2E_ART/producer-$1.stderr" 2>&1 &
    PRODUCER=$!
    e2e_own "$PRODUCER"
    e2e_wait "$E2E_DEADLINE" "the monitor's stream $name" node_known "$name"
    echo "$(node_id "$name"),0,0,640,480" >"$STREAMS"
}

# --- the portal: the backend, then the frontend that loads it
e2e_step "the portal frontend with the test backend"
# portal_file DIR INTERFACES: the backend's .portal file in DIR, serving INTERFACES.
portal_file() {
    mkdir -p "$1"
    cat >"$1/qvtest.portal" <<PORTAL
[portal]
DBusName=org.freedesktop.impl.portal.desktop.qvtest
Interfaces=$2
UseIn=qvtest
PORTAL
}
PORTALS=$E2E_DIR/portals
portal_file "$PORTALS" \
    "org.freedesktop.impl.portal.ScreenCast;org.freedesktop.impl.portal.GlobalShortcuts;"
CALLS=$E2E_ART/backend.calls
DENY=$E2E_DIR/deny
REFUSE=$E2E_DIR/refuse
REBIND=$E2E_DIR/rebind
HOLD=$E2E_DIR/hold
: >"$CALLS"
# Debian's own Python, which has the python3-dbus and python3-gi modules.
/usr/bin/python3 "$BACKEND" --bus-name org.freedesktop.impl.portal.desktop.qvtest --log "$CALLS" \
    --deny "$DENY" --streams "$STREAMS" --refuse "$REFUSE" --rebind "$REBIND" --hold "$HOLD" \
    >"$E2E_ART/backend.stderr" 2>&1 &
e2e_own $!
e2e_wait "$E2E_DEADLINE" "the test backend" grep -q '"ready"' "$CALLS"
portal_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop 2>/dev/null |
        grep -q 'boolean true'
}
# start_frontend DIR: the frontend with the .portal file of DIR; FRONTEND is its PID.
start_frontend() {
    XDG_DESKTOP_PORTAL_DIR=$1 XDG_CURRENT_DESKTOP=qvtest /usr/libexec/xdg-desktop-portal -r \
        >>"$E2E_ART/portal.stderr" 2>&1 &
    FRONTEND=$!
    e2e_own "$FRONTEND"
    e2e_wait "$E2E_DEADLINE" "the portal frontend" portal_up
}
start_frontend "$PORTALS"
# A press of the shortcut "capture" at the desktop: the backend's Activated signal.
# test_call METHOD [ARGS...]: a command of the test to the backend; prints its count.
test_call() {
    dbus-send --session --print-reply --dest=org.freedesktop.impl.portal.desktop.qvtest \
        /org/freedesktop/portal/desktop "org.quenvale.Test.$@" | awk '/uint32/ { print $1, $2 }'
}
activate() { test_call Activate string:capture; }
# streaming: the program says its portal streams are on.
streaming() { grep -q "capturing 1 of 1 monitors through the portal" "$E2E_APP_LOG"; }

export XDG_STATE_HOME=$E2E_DIR/state QUENVALE_CAPTURE=portal
TOKEN=$XDG_STATE_HOME/$TOKEN_FILE_NAME

# calls NAME: how many calls of that name the backend took; nth_call NAME N FIELD: a field of
# the Nth one (JSON).
calls() { grep -c "\"call\": \"$1\"" "$CALLS" || true; }
calls_at_least() { (($(calls "$1") >= $2)); }
nth_call() {
    grep "\"call\": \"$1\"" "$CALLS" | sed -n "$2p" |
        python3 -c 'import json, sys; print(json.dumps(eval("json.load(sys.stdin)" + sys.argv[1])))' "$3"
}
# asked_trigger N: the preferred trigger of the Nth BindShortcuts' shortcut.
asked_trigger() { nth_call BindShortcuts "$1" '["shortcuts"][0]["preferred_trigger"]' | tr -d '"'; }

# --- first run: one dialog over the shown window, the token kept, grabs of the stream
new_monitor 1
touch "$HOLD"
e2e_start_app first
e2e_wait_main_window
e2e_wait "$E2E_DEADLINE" "the desktop's dialog" calls_at_least Start 1
e2e_check "the window has the focus while the dialog is up" e2e_has_focus "$E2E_WIN"
e2e_expect_eq "the window is the dialog's parent" "\"x11:$(printf %x "$E2E_WIN")\"" \
    "$(nth_call Start 1 '["parent_window"]')"
e2e_expect_eq "the dialog is up" true "$(nth_call Start 1 '["held"]')"
e2e_check "no token while the dialog is up" test ! -e "$TOKEN"
# The program goes on while the user decides: a capture hides the window and brings it back
# with the white picture, and asks nothing more of the desktop.
"$QV_APP" --capture || e2e_fail "quenvale --capture did not reach the program while the dialog was up"
e2e_wait "$E2E_DEADLINE" "the window back after a capture during the dialog" e2e_viewable "$E2E_WIN"
e2e_expect_pixel "the capture during the dialog is white" "$E2E_WIN" 100 100 $WHITE
e2e_expect_eq "still the one dialog" 1 "$(calls Start)"
rm "$HOLD"
e2e_wait "$E2E_DEADLINE" "the streams once the dialog was answered" streaming
e2e_expect_eq "one dialog in the first run" 1 "$(calls Start)"
e2e_expect_eq "the dialog was shown" true "$(nth_call Start 1 '["dialog"]')"
e2e_expect_eq "monitors asked for" 1 "$(nth_call SelectSources 1 '["options"]["types"]')"
e2e_expect_eq "several monitors allowed" true "$(nth_call SelectSources 1 '["options"]["multiple"]')"
e2e_expect_eq "kept until revoked" 2 "$(nth_call SelectSources 1 '["options"]["persist_mode"]')"
e2e_expect_eq "the cursor left out" 1 "$(nth_call SelectSources 1 '["options"]["cursor_mode"]')"
e2e_expect_eq "no restore data in the first run" false \
    "$(nth_call SelectSources 1 '.get("options").get("restore_data") is not None')"
e2e_check "the restore token is kept" test -s "$TOKEN"
e2e_expect_eq "the restore token's file is the user's alone" 600 "$(stat -c %a "$TOKEN")"
e2e_expect_eq "the state folder is the user's alone" 700 "$(stat -c %a "$(dirname "$TOKEN")")"
first_token=$(cat "$TOKEN")
e2e_expect_pixel "nothing grabbed before the capture" "$E2E_WIN" 100 100 $WHITE
e2e_expect_eq "the title names Ctrl+Alt+J, the shortcut the desktop bound" \
    "$TITLE  同时按下 CTRL + ALT + J 截图" "$(e2e_title)"
e2e_expect_eq "one shortcut asked for" 1 "$(calls BindShortcuts)"
e2e_expect_eq "the shortcut asked for" '"capture"' "$(nth_call BindShortcuts 1 '["shortcuts"][0]["id"]')"
e2e_expect_eq "its preferred trigger" CTRL+ALT+j "$(asked_trigger 1)"
e2e_expect_eq "no message with the shortcut bound" 0 "$(e2e_count "end of message box")"
e2e_step "quenvale --capture runs the capture"
"$QV_APP" --capture || e2e_fail "quenvale --capture did not reach the program"
e2e_expect_pixel "the capture shows the monitor's stream" "$E2E_WIN" 100 100 $COLOUR
e2e_wait "$E2E_DEADLINE" "the window back after the capture" e2e_viewable "$E2E_WIN"
e2e_open_menu
e2e_expect_eq "the capture paused live refresh" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu
e2e_choose 开始
e2e_expect_pixel "live refresh shows the stream" "$E2E_WIN" 100 100 $COLOUR
e2e_expect_eq "still one dialog after refreshes and a capture" 1 "$(calls Start)"
e2e_close_app
e2e_wait "$E2E_DEADLINE" "closing the window to close the portal session" calls_at_least Close 1
e2e_wait "$E2E_DEADLINE" "closing the window to close the shortcut's session" \
    calls_at_least ShortcutsClose 1

# --- second run: the token goes back, no dialog
new_monitor 2
e2e_start_app second
e2e_wait_main_window
e2e_wait "$E2E_DEADLINE" "the second run's streams" streaming
e2e_expect_eq "two sessions started" 2 "$(calls Start)"
e2e_expect_eq "no dialog in the second run" false "$(nth_call Start 2 '["dialog"]')"
e2e_expect_eq "the token came back to the desktop as its restore data" true \
    "$(nth_call SelectSources 2 '.get("options").get("restore_data") is not None')"
e2e_check "the token is kept again" test -s "$TOKEN"
e2e_expect_eq "the token's file is still the user's alone" 600 "$(stat -c %a "$TOKEN")"
e2e_step "the token was replaced (was $first_token, now $(cat "$TOKEN"))"
e2e_expect_pixel "nothing grabbed before the shortcut" "$E2E_WIN" 100 100 $WHITE
e2e_step "the desktop's shortcut runs the capture"
e2e_expect_eq "the shortcut was bound in this run's session" "uint32 1" "$(activate)"
e2e_expect_pixel "the shortcut's capture shows the monitor's stream" "$E2E_WIN" 100 100 $COLOUR
e2e_wait "$E2E_DEADLINE" "the window back after the shortcut's capture" e2e_viewable "$E2E_WIN"
e2e_open_menu
e2e_expect_eq "the shortcut's capture paused live refresh" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
e2e_close_menu
e2e_choose 开始
e2e_expect_pixel "the second run shows the stream" "$E2E_WIN" 100 100 $COLOUR
# The user binds the shortcut anew in the desktop's settings, then the desktop ends its
# session: the title follows.
e2e_expect_eq "the desktop rebinds the shortcut" "uint32 1" \
    "$(test_call Rebind string:capture string:Ctrl+Shift+F8)"
title_is() { [ "$(e2e_title)" == "$1" ]; }
e2e_wait "$E2E_DEADLINE" "the title to name the new combination" \
    title_is "$TITLE  同时按下 CTRL + SHIFT + F8 截图"
e2e_expect_eq "the desktop ends the shortcut's session" "uint32 1" \
    "$(test_call CloseShortcutSessions)"
e2e_wait "$E2E_DEADLINE" "the title without the hotkey" title_is "$TITLE"
e2e_expect_eq "no session has the shortcut any more" "uint32 0" "$(activate)"
e2e_expect_eq "no message when the desktop ends the shortcut" 0 "$(e2e_count "end of message box")"
# The desktop stops the stream (as when the monitor is unplugged): one message, white grabs,
# a program that goes on.
e2e_stop_pid "$PRODUCER"
PRODUCER=
e2e_expect_message "桌面停止了屏幕共享（显示器被拔出或权限被收回），现在截图只会是白色的。\n请重新启动 Quenvale。" error
e2e_expect_pixel "grabs are white once the stream has ended" "$E2E_WIN" 100 100 $WHITE
e2e_check "one message only, while live refresh goes on (3 s)" \
    e2e_stays 3 e2e_not e2e_more_than "end of message box" 1
e2e_close_app
e2e_wait "$E2E_DEADLINE" "the second session closed" calls_at_least Close 2

# --- a denial: the message, a usable program, white grabs
rm -f "$TOKEN"
touch "$DENY"
e2e_start_app denied
e2e_wait_main_window
e2e_expect_message "Quenvale 需要屏幕录制的权限才能截屏，但桌面的权限对话框被取消了，现在截图只会是白色的。\n请重新启动 Quenvale，在桌面弹出的对话框中选择全部显示器并允许共享。" error
e2e_expect_eq "the shortcut bound" CTRL+ALT+j "$(asked_trigger "$(calls BindShortcuts)")"
e2e_expect_eq "the denied run asked once" true "$(nth_call Answer 3 '["denied"]')"
e2e_check "no token after a denial" test ! -e "$TOKEN"
e2e_choose 开始
e2e_expect_pixel "grabs are white without the permission" "$E2E_WIN" 100 100 $WHITE
e2e_close_app
e2e_expect_eq "no further dialog" 3 "$(calls Start)"

# --- the desktop will not bind Ctrl+Alt+J (another program has it): Ctrl+Alt+L
rm -f "$DENY"
new_monitor 3
echo j >"$REFUSE"
binds_before=$(calls BindShortcuts)
e2e_start_app j_refused
e2e_wait_main_window
e2e_expect_eq "with J refused the title names Ctrl+Alt+L" \
    "$TITLE  同时按下 CTRL + ALT + L 截图" "$(e2e_title)"
e2e_expect_eq "J was asked for, then L" "CTRL+ALT+j CTRL+ALT+l" \
    "$(asked_trigger $((binds_before + 1))) $(asked_trigger $((binds_before + 2)))"
e2e_expect_eq "with J refused no message box" 0 "$(e2e_count "end of message box")"
e2e_close_app

# --- neither: the failure message before the window, the plain title, no shortcut
echo l >>"$REFUSE"
binds_before=$(calls BindShortcuts)
e2e_start_app both_refused
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_expect_eq "with both refused the title has no hotkey" "$TITLE" "$(e2e_title)"
e2e_expect_eq "J and L were both asked for" 2 $(($(calls BindShortcuts) - binds_before))
e2e_expect_eq "no session has the shortcut" "uint32 0" "$(activate)"
e2e_close_app

# --- the user picks another combination in the desktop's dialog: the title names it
: >"$REFUSE"
echo "j Meta+Shift+S" >"$REBIND"
e2e_start_app rebound
e2e_wait_main_window
e2e_expect_eq "the title names the combination the user picked" \
    "$TITLE  同时按下 META + SHIFT + S 截图" "$(e2e_title)"
e2e_expect_eq "the shortcut captures" "uint32 1" "$(activate)"
e2e_wait "$E2E_DEADLINE" "the window back after the shortcut's capture" e2e_viewable "$E2E_WIN"
e2e_close_app
: >"$REBIND"

# --- a desktop without GlobalShortcuts: the session's own hotkey (X key grabs here)
e2e_step "the portal frontend again, without GlobalShortcuts"
e2e_stop_pid "$FRONTEND"
e2e_wait "$E2E_DEADLINE" "the first frontend gone" e2e_not portal_up
portal_file "$E2E_DIR/portals-screencast" "org.freedesktop.impl.portal.ScreenCast;"
start_frontend "$E2E_DIR/portals-screencast"
new_monitor 4
binds_before=$(calls BindShortcuts)
e2e_start_app no_shortcuts_portal
e2e_wait_main_window
e2e_wait "$E2E_DEADLINE" "the streams" streaming
e2e_expect_eq "without the portal's shortcuts the title names Ctrl+Alt+J" \
    "$TITLE  同时按下 CTRL + ALT + J 截图" "$(e2e_title)"
e2e_expect_eq "no shortcut asked of the portal" "$binds_before" "$(calls BindShortcuts)"
e2e_x xdotool key ctrl+alt+j
e2e_expect_pixel "the X key grab's Ctrl+Alt+J captures the stream" "$E2E_WIN" 100 100 $COLOUR
e2e_close_app
e2e_finish
