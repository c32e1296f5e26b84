#!/usr/bin/env bash
# The KDE test desktop itself, before any test of the program relies on it: every piece runs
# as its unprivileged user under the one session id the harness ends it by; KWin has the
# outputs asked for; the portal serves ScreenCast and GlobalShortcuts through KDE's backend;
# KWin's fake input reaches a Qt client (qv_wayland_probe) at the right window point on every
# output, types into it, opens and works its pop-up menu and its message box; the window
# watcher sees windows come and go; after the stop nothing of the session is left.
# Arguments: kde.sh's options.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session --no-desktop-file "$@"

# --- the session
user=${QV_KDE_USER:-$(id -un)}
e2e_check "the runtime folder is the session user's alone (0700)" \
    [ "$(stat -c '%a %U' "$XDG_RUNTIME_DIR")" = "700 $user" ]
session_commands() { ps -o comm= -s "$QV_KDE_SID" | sort -u | tr '\n' ' '; }
for piece in dbus-daemon kwin_wayland pipewire wireplumber xdg-desktop-por; do
    e2e_check "$piece runs in the session ($(session_commands))" \
        grep -qw -- "$piece" <<<"$(session_commands)"
done
# The session's leader is runuser (root, when run as root), which runs the rest as the user;
# on a root's desktop the leader enters the root and runuser runs inside.
e2e_expect_eq "every process of the session below its leader runs as $user" "$user" \
    "$(ps -o pid=,user=,comm= -s "$QV_KDE_SID" |
        awk -v sid="$QV_KDE_SID" '$1 != sid && $3 != "runuser" { print $2 }' |
        sort -u | tr -d '\n')"
outputs=$(tr ';' '\n' <<<"$QV_KDE_OUTPUTS")
e2e_expect_eq "KWin reports the outputs asked for" "$outputs" "$(qv_kde_reported_outputs)"
portal_version() {
    qv_kde_run dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
        /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
        "string:org.freedesktop.portal.$1" string:version 2>/dev/null | awk '/uint32/ { print $3 }'
}
screencast_version=$(portal_version ScreenCast)
e2e_check "the portal's ScreenCast (KDE's backend), version $screencast_version" \
    [ "${screencast_version:-0}" -ge 4 ]
e2e_check "the portal's GlobalShortcuts (KDE's backend)" [ -n "$(portal_version GlobalShortcuts)" ]

# --- a Qt client: clicks, keys, its menu and its message box
qv_kde_client "$E2E_DIR/probe.log" "${E2E_CLIENT_ENV[@]}" "$QV_PROBE" "Quenvale probe"
# probe_said LINE: the probe has written the line since the last probe_mark.
probe_mark() { probe_seen=$(wc -l <"$E2E_DIR/probe.log"); }
probe_said() { tail -n +$((probe_seen + 1)) "$E2E_DIR/probe.log" | grep -qxF -- "$1"; }
probe_seen=0
e2e_wait "$E2E_DEADLINE" "the probe shows its window" probe_said "shown 400 300"
e2e_wait_window "the probe's window in KWin's list" '^Quenvale probe$'
probe=$E2E_FOUND
e2e_check "the watcher saw the probe's window come" \
    grep -q "^added $probe normal " <<<"$(qv_kde_window_events)"
e2e_expect_eq "the window's size" "400 300" "$(e2e_rect "$probe" | cut -d' ' -f3,4)"

# A click on every output, the window sent there first: the window point arrives.
on_output() { # X Y W H: the probe lies inside
    local px py pw ph
    read -r px py pw ph <<<"$(e2e_rect "$probe")"
    [ -n "$ph" ] && ((px >= $1 && py >= $2 && px + pw <= $1 + $3 && py + ph <= $2 + $4))
}
n=0
while IFS=, read -r name x y w h; do
    e2e_kde_on_window "$probe" "sendToOutput(w, $n);"
    n=$((n + 1))
    e2e_wait "$E2E_DEADLINE" "the probe to move onto $name" on_output "$x" "$y" "$w" "$h"
    probe_mark
    e2e_click_window "$probe" 30 40
    e2e_wait "$E2E_DEADLINE" "a click on $name reaches the window point 30,40" \
        probe_said "press left 30 40"
done <<<"$outputs"

# Keys go to the focused window, in order; Shift gives capitals.
e2e_focus "$probe"
probe_mark
e2e_type "aB/"
probe_typed() { [ "$(tail -n +$((probe_seen + 1)) "$E2E_DIR/probe.log" | grep "^text " | tr "\n" " ")" = "$1" ]; }
e2e_wait "$E2E_DEADLINE" "typed keys to reach the window in order" probe_typed "text a text B text / "

# A right click opens the pop-up menu (a popup for KWin); the keys choose its first item.
probe_mark
e2e_click_window "$probe" 50 60 right
e2e_wait "$E2E_DEADLINE" "a right click arrives as such" probe_said "press right 50 60"
e2e_wait "$E2E_DEADLINE" "... and opens the menu" probe_said "menu"
probe_popups() { qv_kde_windows | awk '$2 == "popup" { ++n } END { print n + 0 }'; }
e2e_expect_eq "KWin lists the menu as a popup" 1 "$(probe_popups)"
e2e_keys Down Return
e2e_wait "$E2E_DEADLINE" "Down, Return in the menu choose its first item" probe_said "chosen one"

# A click into the pop-up menu chooses the item under the pointer.
probe_mark
e2e_click_window "$probe" 50 60 right
e2e_wait "$E2E_DEADLINE" "the menu to open again" probe_said menu
e2e_click_window "$probe" 90 $((60 + 35))
e2e_wait "$E2E_DEADLINE" "a click on the menu's second item chooses it" probe_said "chosen two"

# Return opens a message box; Return in the box closes it.
e2e_focus "$probe"
probe_mark
e2e_keys Return
e2e_wait_window "the message box" '^probe box$'
e2e_press_in "$E2E_FOUND" Return
e2e_wait "$E2E_DEADLINE" "Return in the box closes it" probe_said "box closed"
e2e_wait "$E2E_DEADLINE" "the box is gone" e2e_window_gone '^probe box$'

# No screen-sharing dialog without a request.
e2e_kde_dialog --expect-none 1

# --- the stop: nothing of the session is left
sid=$QV_KDE_SID
dir=$QV_KDE_DIR
qv_kde_stop
e2e_check "no process of the session is left" e2e_not pgrep -s "$sid"
e2e_check "the session's folder is gone" test ! -e "$dir"
e2e_finish
