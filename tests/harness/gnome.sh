#!/usr/bin/env bash
# A private GNOME desktop for one test: gnome-shell running headless (software rendering, two
# virtual monitors of known sizes, each showing a known colour), with its own D-Bus buses,
# PipeWire, the accessibility bus and the real desktop portal (xdg-desktop-portal and
# xdg-desktop-portal-gnome): the screen-sharing path exactly as a GNOME user has it.
#
# Sourced, in a test script:
#     source tests/harness/gnome.sh
#     trap qv_gnome_stop EXIT
#     qv_gnome_start [--root trixie|forky]
#     qv_gnome_client LOG some-client       # a client of the session (as its user)
#     qv_gnome_run some-command             # the same, in the foreground
#     qv_gnome_eval 'global.display.get_n_monitors()'   # JavaScript in the shell (JSON out)
#     qv_gnome_stop                         # also safe to call twice, and from a trap
# One session at a time per shell; works under `set -euo pipefail`.
#
# Run, around one command (its exit status is the script's; it runs as the session's user):
#     tests/harness/gnome.sh [--root NAME] -- some-test --its-args
#
# Which GNOME: this machine's own (Debian 12: gnome-shell 43), or with --root NAME the one of
# a root of today's Debian made by tests/harness/roots.sh (trixie: GNOME 48, forky: GNOME 50),
# run chrooted into it; the session's runtime folder lies under /tmp, the same path inside
# and outside, so that clients on this machine reach its sockets. The start fails with status
# 77 where that root is not made.
#
# gnome-shell runs as the unprivileged user $QV_GNOME_USER_NAME (default qvgnome, made when
# missing) with a home and runtime folder of its own in the harness's temporary folder. The
# whole session runs under one `setsid runuser`: one session id covers every process of it,
# also the services the session bus starts on demand (re-parented to PID 1, they keep the
# session id), and the stop ends them all by that id. Clients run as the same user through
# QV_GNOME_ENV and are ended by their PIDs.
#
# The shell is in "unsafe mode" (a small extension of the session's user turns it on), which
# lets the tests ask it where windows are (org.gnome.Shell.Eval) and take screenshots
# (org.gnome.Shell.Screenshot); the top bar would show a notice, banners are off. Its
# animations are on, as on a desktop with a GPU.
#
# Monitors, in the shell's order (the first is the primary, with the top bar):
#     1  1920x1080 at 0,0      background 0000FF
#     2  1280x1024 at 1920,0   background 00FFFF
# The background is one 3200x1080 picture spanned over both (each monitor's part one solid
# colour; below monitor 2's 1024 rows nothing is shown).
#
# Exported after qv_gnome_start:
#     XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS (the session's),
#     QV_GNOME_USER, QV_GNOME_DIR (the harness's folder, removed at the stop),
#     QV_GNOME_VERSION (gnome-shell's major version), QV_GNOME_ROOT (the root's name, empty for
#     this machine's desktop),
#     QV_GNOME_MONITORS ("X,Y,W,H;..." as the shell reports them), QV_GNOME_BOX ("X,Y,W,H"
#     around all monitors), QV_GNOME_COLOURS ("RRGGBB,RRGGBB": each monitor's background),
#     QV_GNOME_TOP_BAR (the top bar's height on the primary monitor, in pixels).
# Not exported: QV_GNOME_ENV (array: the prefix that runs a command as a session client),
# QV_GNOME_INSIDE (array: the prefix that runs it in the root, empty for this machine's),
# QV_GNOME_PIDS (the clients' PIDs).
# The session's logs go to the folder desktop-logs in $QV_GNOME_LOG_DIR where it is set (a
# test's artifacts), else in QV_GNOME_DIR.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/roots.sh"

QV_GNOME_PIDS=()
QV_GNOME_DIR=
QV_GNOME_LEADER=
QV_GNOME_WATCHDOG=
QV_GNOME_ENV=()
QV_GNOME_INSIDE=()
# Seconds each step of the start may take: gnome-shell with software rendering needs seconds
# on a quiet machine, far more on one running builds.
QV_GNOME_DEADLINE_S=${QV_GNOME_DEADLINE_S:-90}
readonly QV_GNOME_SIZES=(1920x1080 1280x1024)
readonly QV_GNOME_BACKGROUNDS=(0000FF 00FFFF)
readonly QV_GNOME_EXTENSION=quenvale-test@quenvale.invalid

qv_gnome_log() { printf 'gnome.sh: %s\n' "$*" >&2; }

# qv_gnome_user_dir DIR...: makes folders a client of the session can write to (and the
# test, as root, still reads).
qv_gnome_user_dir() { qv_user_dirs "$QV_GNOME_USER" "$@"; }

# qv_gnome_run COMMAND...: runs COMMAND as a client of the session, in the foreground.
qv_gnome_run() { "${QV_GNOME_ENV[@]}" "$@"; }

# qv_gnome_desktop_run COMMAND...: the same with the desktop's own programs: in its root where
# it runs from one (a tool of this machine may not speak to a newer PipeWire, say).
qv_gnome_desktop_run() { "${QV_GNOME_INSIDE[@]}" "${QV_GNOME_ENV[@]}" "$@"; }

# qv_gnome_client LOG COMMAND...: starts COMMAND in the background as a client of the
# session, stdout and stderr into LOG; its PID (ended by qv_gnome_stop, before the session)
# in QV_GNOME_CLIENT_PID. Variables go first as NAME=VALUE words.
qv_gnome_client() {
    local log=$1
    shift
    "${QV_GNOME_ENV[@]}" "$@" >"$log" 2>&1 </dev/null &
    QV_GNOME_CLIENT_PID=$!
    qv_gnome_own "$QV_GNOME_CLIENT_PID"
}

# qv_gnome_own PID...: clients started otherwise (as the session's user), ended by
# qv_gnome_stop before the session, and by the watchdog.
qv_gnome_own() {
    QV_GNOME_PIDS+=("$@")
    qv_gnome_watch
}

# The watchdog ends the clients and the session when the test's shell is killed outright.
qv_gnome_watch() {
    qv_watchdog_cancel "${QV_GNOME_WATCHDOG:-}"
    qv_watchdog qv_gnome_kill_session "$QV_GNOME_DIR" "$QV_GNOME_DIR/session/sid" "${QV_GNOME_PIDS[@]}"
    QV_GNOME_WATCHDOG=$QV_WATCHDOG_PID
}

# qv_gnome_eval JAVASCRIPT: runs the code in gnome-shell; prints its value as JSON. Fails
# when the shell does not answer or the code throws.
qv_gnome_eval() {
    timeout 20 "${QV_GNOME_ENV[@]}" /usr/bin/python3 -c '
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
ok, value = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                          GLib.Variant("(s)", (sys.argv[1],)), GLib.VariantType("(bs)"),
                          Gio.DBusCallFlags.NONE, 15000, None).unpack()
print(value)
sys.exit(0 if ok else 1)' "$1" 2>/dev/null
}

# qv_gnome_shot FILE X Y W H: a screenshot of the area by the shell (PNG, without the pointer).
qv_gnome_shot() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 tmp
    tmp=$QV_GNOME_DIR/shots/shot-$BASHPID-$RANDOM.png
    timeout 30 "${QV_GNOME_ENV[@]}" gdbus call --session --dest org.gnome.Shell.Screenshot \
        --object-path /org/gnome/Shell/Screenshot --method org.gnome.Shell.Screenshot.ScreenshotArea \
        "$x" "$y" "$w" "$h" false "$tmp" >/dev/null 2>&1 && [ -s "$tmp" ] && mv "$tmp" "$file"
}

# qv_gnome_pixel X Y: "RRGGBB" of one desktop pixel as the shell shows it now.
qv_gnome_pixel() {
    local file=$QV_GNOME_DIR/shots/pixel-$BASHPID.png
    qv_gnome_shot "$file" "$1" "$2" 1 1 &&
        convert "$file" -depth 8 -format '%[hex:p{0,0}]' info: 2>/dev/null | cut -c1-6
}

# The monitors "X,Y,W,H;..." and the top bar's height, as the shell reports them.
qv_gnome_reported_monitors() {
    qv_gnome_eval '(() => { const d = global.display, r = [];
        for (let i = 0; i < d.get_n_monitors(); ++i) {
            const g = d.get_monitor_geometry(i);
            r.push([g.x, g.y, g.width, g.height].join(","));
        }
        return r.join(";"); })()' | tr -d '"'
}

# The shell has finished starting: out of its start-up animation and out of the Overview.
qv_gnome_started() {
    [ "$(qv_gnome_eval 'Main.layoutManager._startingUp')" = false ]
}
qv_gnome_overview_closed() {
    "${QV_GNOME_ENV[@]}" gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' \
        >/dev/null 2>&1 &&
        [ "$(qv_gnome_eval 'Main.overview.visible || Main.modalCount > 0')" = false ]
}

# Whether each monitor shows its colour, away from the top bar and the edges.
qv_gnome_pictures_shown() {
    local i x y w h
    for ((i = 0; i < ${#QV_GNOME_BACKGROUNDS[@]}; ++i)); do
        IFS=, read -r x y w h <<<"$(cut -d';' -f$((i + 1)) <<<"$QV_GNOME_MONITORS")"
        [ "$(qv_gnome_pixel $((x + w / 2)) $((y + h / 2)))" = "${QV_GNOME_BACKGROUNDS[i]}" ] ||
            return 1
        [ "$(qv_gnome_pixel $((x + 10)) $((y + h - 10)))" = "${QV_GNOME_BACKGROUNDS[i]}" ] ||
            return 1
    done
}

# The session itself, run as its user inside `setsid runuser` (the harness starts
# `gnome.sh --inside DIR LOGS`): each piece in order, each waited for; then it stays until
# the session is ended. DIR/session/status says "ready", or "failed WHAT LOG"; DIR/session/sid
# holds the session's id.
qv_gnome_inside() {
    local dir=$1 logs=$2
    local status=$dir/session/status
    awk '{ print $6 }' /proc/$$/stat >"$dir/session/sid"
    fail() {
        echo "failed $1 $2" >"$status"
        exit 1
    }
    # shellcheck disable=SC2317 # called through await
    bus_has() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
    }
    # start NAME COMMAND...: a piece of the session in the background, its log in $logs/NAME.log.
    start() {
        local name=$1
        shift
        "$@" >"$logs/$name.log" 2>&1 </dev/null &
        last=$!
    }
    # await NAME PID WHAT COMMAND...: waits until COMMAND succeeds while the piece runs.
    await() {
        local name=$1 pid=$2 what=$3
        shift 3
        local end=$((SECONDS + QV_GNOME_DEADLINE_S))
        until "$@"; do
            if ! kill -0 "$pid" 2>/dev/null; then
                fail "$name ended before $what" "$logs/$name.log"
            fi
            ((SECONDS < end)) || fail "$name: no $what within ${QV_GNOME_DEADLINE_S}s" "$logs/$name.log"
            sleep 0.1
        done
    }
    local last

    # An empty system bus: gnome-shell dies without any (logind, accounts), and must not
    # reach the machine's own.
    start system-bus dbus-daemon --nofork --nopidfile --config-file="$dir/system-bus.conf"
    await system-bus "$last" "socket" test -S "$dir/session/system_bus_socket"
    start session-bus dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
    await session-bus "$last" "socket" bus_has org.freedesktop.DBus

    # Settings before the shell reads them (dconf, started on demand by the bus).
    {
        gsettings set org.gnome.desktop.notifications show-banners false &&
            gsettings set org.gnome.desktop.background picture-uri "file://$dir/background.png" &&
            gsettings set org.gnome.desktop.background picture-uri-dark "file://$dir/background.png" &&
            gsettings set org.gnome.desktop.background picture-options spanned &&
            gsettings set org.gnome.desktop.interface toolkit-accessibility true &&
            gsettings set org.gnome.desktop.session idle-delay 0 &&
            gsettings set org.gnome.desktop.screensaver lock-enabled false &&
            gsettings set org.gnome.shell welcome-dialog-last-shown-version '999' &&
            gsettings set org.gnome.shell enabled-extensions "['$QV_GNOME_EXTENSION']"
    } >"$logs/gsettings.log" 2>&1 || fail "gsettings" "$logs/gsettings.log"

    start pipewire pipewire
    await pipewire "$last" "socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    start wireplumber wireplumber
    # wireplumber announces the default metadata once its policy runs.
    await wireplumber "$last" "default metadata" \
        eval 'pw-cli ls Metadata 2>/dev/null | grep -q "metadata.name = \"default\""'

    # The accessibility bus, before any GTK program of the session starts.
    start at-spi /usr/libexec/at-spi-bus-launcher
    await at-spi "$last" "org.a11y.Bus" bus_has org.a11y.Bus

    local monitors=() size
    for size in "${QV_GNOME_SIZES[@]}"; do monitors+=(--virtual-monitor "$size"); done
    start gnome-shell gnome-shell --headless --wayland --no-x11 --wayland-display "$WAYLAND_DISPLAY" \
        "${monitors[@]}"
    local shell=$last
    await gnome-shell "$shell" "Wayland socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    await gnome-shell "$shell" "org.gnome.Shell" bus_has org.gnome.Shell
    await gnome-shell "$shell" "org.gnome.Mutter.RemoteDesktop" bus_has org.gnome.Mutter.RemoteDesktop

    start portal-gnome /usr/libexec/xdg-desktop-portal-gnome
    await portal-gnome "$last" "its bus name" bus_has org.freedesktop.impl.portal.desktop.gnome
    start portal /usr/libexec/xdg-desktop-portal -r
    await portal "$last" "its bus name" bus_has org.freedesktop.portal.Desktop

    echo ready >"$status"
    # Stays while the pieces run; the harness ends the whole session by its id.
    wait
}

qv_gnome_status() { [ -s "$QV_GNOME_DIR/session/status" ]; }
qv_gnome_has_sid() { [ -s "$QV_GNOME_DIR/session/sid" ] || qv_gone "$QV_GNOME_LEADER"; }

# qv_gnome_start [--root NAME]: the session (its monitors and pictures are fixed, above), on
# this machine's GNOME or on the one of the root NAME.
qv_gnome_start() {
    QV_GNOME_ROOT=
    while [ $# -gt 0 ]; do
        case $1 in
        --root)
            QV_GNOME_ROOT=${2:-}
            shift 2 || return 2
            ;;
        *)
            qv_gnome_log "unknown option $1"
            return 2
            ;;
        esac
    done
    if [ "$(id -u)" != 0 ]; then
        qv_gnome_log "run as root: the session runs as a user of its own (${QV_GNOME_USER_NAME:-qvgnome})"
        return 2
    fi
    QV_GNOME_USER=${QV_GNOME_USER_NAME:-qvgnome}
    if ! qv_ensure_user "$QV_GNOME_USER"; then
        qv_gnome_log "could not make the user $QV_GNOME_USER that the session runs as"
        return 1
    fi
    # Where the desktop's programs are: "" for this machine, else the root's folder; and the
    # prefix that runs a command of the session there.
    local root= inside=()
    if [ -n "$QV_GNOME_ROOT" ]; then
        if ! qv_root_ready "$QV_GNOME_ROOT"; then
            qv_gnome_log "the $QV_GNOME_ROOT root is not made: tests/harness/roots.sh make $QV_GNOME_ROOT"
            return 77
        fi
        root=$(qv_root_path "$QV_GNOME_ROOT")
        inside=("$QV_ROOTS_SELF" enter "$QV_GNOME_ROOT" --)
        if ! qv_root_user "$QV_GNOME_ROOT" "$QV_GNOME_USER"; then
            qv_gnome_log "could not make the user $QV_GNOME_USER in the $QV_GNOME_ROOT root"
            return 1
        fi
    fi
    QV_GNOME_VERSION=$("${inside[@]}" gnome-shell --version 2>/dev/null | grep -o '[0-9][0-9]*' | head -n 1)
    if [ -z "$QV_GNOME_VERSION" ]; then
        qv_gnome_log "no gnome-shell${QV_GNOME_ROOT:+ in the $QV_GNOME_ROOT root}"
        return 1
    fi
    export QV_GNOME_VERSION QV_GNOME_ROOT
    # The folder is the test's; home, runtime folder and logs in it the session user's.
    QV_GNOME_DIR=$(mktemp -d /tmp/quenvale-gnome.XXXXXX)
    chmod 755 "$QV_GNOME_DIR"
    local dir=$QV_GNOME_DIR runtime=$QV_GNOME_DIR/runtime home=$QV_GNOME_DIR/home
    # The logs in a folder of their own, which the session's user writes.
    local logs=${QV_GNOME_LOG_DIR:-$QV_GNOME_DIR}/desktop-logs
    mkdir -p "$logs" "$home" "$dir/shots" "$dir/harness" "$dir/session"
    mkdir -m 700 "$runtime"
    chown "$QV_GNOME_USER:" "$runtime" "$home" "$dir/shots" "$dir/session" "$logs"
    cp "${BASH_SOURCE[0]}" "$(dirname "${BASH_SOURCE[0]}")/processes.sh" \
        "$(dirname "${BASH_SOURCE[0]}")/roots.sh" "$dir/harness/"

    # The background: one picture over both monitors, each monitor's part its own colour.
    local i w h x=0 args=()
    for ((i = 0; i < ${#QV_GNOME_SIZES[@]}; ++i)); do
        IFS=x read -r w h <<<"${QV_GNOME_SIZES[i]}"
        args+=(-fill "#${QV_GNOME_BACKGROUNDS[i]}" -draw "rectangle $x,0 $((x + w - 1)),1079")
        x=$((x + w))
    done
    convert -size "${x}x1080" xc:black "${args[@]}" -depth 8 "PNG24:$dir/background.png" || return 1

    cat >"$dir/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/session/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF

    # The portal frontend sees GNOME's backend only: given others, it borrows from them the
    # interfaces GNOME lacks.
    mkdir -p "$dir/portals"
    cp "$root/usr/share/xdg-desktop-portal/portals/gnome.portal" "$dir/portals/"

    # Unsafe mode, switched on by an extension of the session's user (a module from GNOME 45
    # on, a script before).
    local extension=$home/.local/share/gnome-shell/extensions/$QV_GNOME_EXTENSION
    mkdir -p "$extension"
    cat >"$extension/metadata.json" <<JSON
{"uuid": "$QV_GNOME_EXTENSION", "name": "Quenvale tests",
 "description": "Lets the tests ask the shell where windows are",
 "shell-version": ["$QV_GNOME_VERSION"]}
JSON
    if ((QV_GNOME_VERSION >= 45)); then
        cat >"$extension/extension.js" <<'JS'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class QuenvaleTests extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
JS
    else
        cat >"$extension/extension.js" <<'JS'
/* exported init */
class Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
function init() { return new Extension(); }
JS
    fi
    chown -R "$QV_GNOME_USER:" "$home"

    local display=wayland-0
    local session_env=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$home" "LANG=C.UTF-8"
        "USER=$QV_GNOME_USER" "LOGNAME=$QV_GNOME_USER" "SHELL=/bin/sh"
        "XDG_RUNTIME_DIR=$runtime" "DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus"
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/session/system_bus_socket"
        "WAYLAND_DISPLAY=$display" "XDG_CURRENT_DESKTOP=GNOME" "XDG_SESSION_TYPE=wayland"
        "XDG_SESSION_DESKTOP=gnome" "XDG_DESKTOP_PORTAL_DIR=$dir/portals"
        "GSETTINGS_BACKEND=dconf" "QV_GNOME_DEADLINE_S=$QV_GNOME_DEADLINE_S")
    # Every process of the session (and every service its bus starts) inherits this
    # environment, the bus's activation environment included.
    # In a root, the logs too are seen where they are (they may lie outside /tmp: a test's
    # artifacts).
    [ -z "$root" ] || inside=("$QV_ROOTS_SELF" enter "$QV_GNOME_ROOT" --bind "$logs" --)
    setsid "${inside[@]}" runuser -u "$QV_GNOME_USER" -- "${session_env[@]}" \
        bash "$dir/harness/gnome.sh" --inside "$dir" "$logs" >"$logs/session.log" 2>&1 </dev/null &
    QV_GNOME_LEADER=$!
    qv_gnome_watch

    if ! qv_wait "$QV_GNOME_DEADLINE_S" qv_gnome_has_sid || [ ! -s "$dir/session/sid" ]; then
        qv_gnome_log "the session did not start:"
        tail -n 30 "$logs/session.log" >&2
        return 1
    fi
    local what log
    until qv_gnome_status; do
        if qv_gone "$QV_GNOME_LEADER"; then
            qv_gnome_log "the session ended while starting:"
            tail -n 30 "$logs/session.log" >&2
            return 1
        fi
        sleep 0.1
    done
    read -r what log <<<"$(cut -d' ' -f2- "$dir/session/status")"
    if [ "$(cat "$dir/session/status")" != ready ]; then
        qv_gnome_log "the session did not start: $what"
        [ -f "$log" ] && tail -n 30 "$log" >&2
        return 1
    fi

    export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$display
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus QV_GNOME_USER QV_GNOME_DIR
    QV_GNOME_ENV=(runuser -u "$QV_GNOME_USER" -- "${session_env[@]}")
    QV_GNOME_INSIDE=()
    [ -z "$root" ] || QV_GNOME_INSIDE=("$QV_ROOTS_SELF" enter "$QV_GNOME_ROOT" --)

    if ! qv_wait "$QV_GNOME_DEADLINE_S" qv_gnome_started; then
        qv_gnome_log "gnome-shell did not finish starting (or the test extension is not on):"
        tail -n 30 "$logs/gnome-shell.log" >&2
        return 1
    fi
    if ! qv_wait "$QV_GNOME_DEADLINE_S" qv_gnome_overview_closed; then
        qv_gnome_log "gnome-shell stays in the Overview"
        return 1
    fi
    # gnome-shell turns its animations off when it renders in software; a person's GNOME
    # (with a GPU) has them, windows fading as they hide and show: so has this one.
    if [ "$(qv_gnome_eval 'imports.gi.St.Settings.get().enable_animations')" != true ]; then
        qv_gnome_eval 'imports.gi.St.Settings.get().uninhibit_animations()' >/dev/null
    fi
    if [ "$(qv_gnome_eval 'imports.gi.St.Settings.get().enable_animations')" != true ]; then
        qv_gnome_log "gnome-shell keeps its animations off"
        return 1
    fi
    QV_GNOME_MONITORS=$(qv_gnome_reported_monitors)
    local expected="0,0,1920,1080;1920,0,1280,1024"
    if [ "$QV_GNOME_MONITORS" != "$expected" ]; then
        qv_gnome_log "the monitors are $QV_GNOME_MONITORS, not $expected"
        return 1
    fi
    QV_GNOME_BOX=0,0,3200,1080
    QV_GNOME_COLOURS=$(IFS=,; echo "${QV_GNOME_BACKGROUNDS[*]}")
    QV_GNOME_TOP_BAR=$(qv_gnome_eval 'Main.panel.height')
    export QV_GNOME_MONITORS QV_GNOME_BOX QV_GNOME_COLOURS QV_GNOME_TOP_BAR
    if ! qv_wait "$QV_GNOME_DEADLINE_S" qv_gnome_pictures_shown; then
        qv_gnome_log "the monitors do not show their colours (monitor 1 middle:" \
            "$(qv_gnome_pixel 960 540), monitor 2 middle: $(qv_gnome_pixel 2560 512))"
        return 1
    fi
}

# qv_gnome_kill_session DIR SID-FILE [PID...]: ends the clients by PID, then every process of
# the session by its id, with a deadline of five seconds before they are killed outright,
# then removes DIR. The watchdog's cleanup as well as the stop's.
qv_gnome_kill_session() {
    local dir=$1 sid pid
    sid=$(cat "$2" 2>/dev/null || true)
    shift 2
    for pid in "$@"; do
        if [[ $pid =~ ^[0-9]+$ ]] && ((pid > 1)); then
            kill "$pid" 2>/dev/null || true
        fi
    done
    if [[ $sid =~ ^[0-9]+$ ]] && ((sid > 1)); then
        pkill -TERM -s "$sid" 2>/dev/null || true
        qv_wait 5 qv_gnome_session_gone "$sid" || pkill -KILL -s "$sid" 2>/dev/null || true
        qv_wait 5 qv_gnome_session_gone "$sid" || true
    fi
    [ -z "$dir" ] || rm -rf "$dir"
}
qv_gnome_session_gone() { ! pgrep -s "$1" >/dev/null; }

# Ends the clients by PID, then the whole session by its id, then removes the folder.
qv_gnome_stop() {
    qv_watchdog_cancel "${QV_GNOME_WATCHDOG:-}"
    QV_GNOME_WATCHDOG=
    qv_end_all "${QV_GNOME_PIDS[@]}"
    QV_GNOME_PIDS=()
    if [ -n "${QV_GNOME_DIR:-}" ]; then
        qv_gnome_kill_session "$QV_GNOME_DIR" "$QV_GNOME_DIR/session/sid"
        QV_GNOME_DIR=
    fi
    # Gone with its session, unless the session never said its id.
    if [ -n "${QV_GNOME_LEADER:-}" ]; then
        qv_end "$QV_GNOME_LEADER"
        QV_GNOME_LEADER=
    fi
    return 0
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    if [ "${1:-}" = --inside ]; then
        qv_gnome_inside "$2" "$3"
        exit $?
    fi
    set -u
    qv_harness_main "$0 [--root NAME] -- COMMAND..." qv_gnome_start qv_gnome_stop qv_gnome_run "$@"
fi
