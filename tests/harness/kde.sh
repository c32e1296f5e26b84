#!/usr/bin/env bash
# A private KDE Plasma desktop for one test, headless: KWin on Wayland with virtual outputs,
# PipeWire and WirePlumber, the desktop portal with KDE's backend (whose screen-sharing
# dialog is reachable over AT-SPI), on a private D-Bus session bus and an empty private
# system bus. Everything runs as one unprivileged user under ONE session id (setsid), and is
# ended by that id: processes D-Bus starts on demand (the accessibility bus, the document
# portal...) are re-parented away but keep it.
#
# Sourced, in a test script:
#     source tests/harness/kde.sh
#     trap qv_kde_stop EXIT
#     qv_kde_start [--root trixie|forky] [--outputs N] [--size WxH] [--input PROGRAM]
#     qv_kde_client LOG CMD...     # a client of the session, in the background (as its user)
#     qv_kde_run CMD...            # the same, in the foreground
#     qv_kde_key ctrl+alt+j Return # keys, typing, pointer moves and clicks: need --input
#     qv_kde_type TEXT             #   (qv_kde_fake_input); desktop coordinates
#     qv_kde_click X Y [right]
#     qv_kde_windows [REGEX]       # KWin's windows: "ID KIND X,Y,W,H PID CAPTION" per line
#     qv_kde_window_events         # every window that came or went since the start
#     qv_kde_script JS             # runs JavaScript in KWin, its out(TEXT) lines on stdout
#     qv_kde_stop                  # also safe to call twice, and from a trap
# One session at a time per shell; works under `set -euo pipefail`. It prints nothing when
# all goes well; when the start fails, one line "kde.sh: ..." and the end of the log of the
# piece that failed.
#
# Run, around one command (its exit status is the script's; it runs as the session's user):
#     tests/harness/kde.sh [--root NAME] --outputs 2 -- some-test --its-args
#
# Which Plasma: this machine's own (Debian 12: KWin 5.27), or with --root NAME the one of a
# root of today's Debian made by tests/harness/roots.sh (trixie: Plasma 6.3, forky: Plasma
# 6.7), run chrooted into it as root; the session's folder lies under /tmp, the same path
# inside and outside, so that clients on this machine reach its sockets. The start fails with
# status 77 where that root is not made.
#
# Outputs: KWin's virtual backend makes all its outputs one size (its --width and --height
# apply to each; outputs of different sizes are only for KWin's own tests) and lays them out
# left to right from 0,0; the default is two of 1920x1080. They send no frames to a screen
# cast: monitor streams stay empty on KWin 5.27, and KWin 6, which draws in software here
# (no GPU render node), refuses to share the screen at all.
#
# KWin's binary carries a file capability (cap_sys_resource, cap_sys_nice on KWin 6) that
# some sandboxes refuse to exec ("Operation not permitted"): a plain copy of it runs. The
# session's user is $QV_KDE_USER_NAME (default qvkde, made when missing) when run as root;
# run as anyone else (this machine's Plasma only), the session is that user's own and
# QV_KDE_ENV only sets the variables.
#
# KWin's scripting API was renamed in KWin 6 (windowList, windowAdded, activeWindow, screens
# for clientList, clientAdded, activeClient, numScreens): the scripts here ask for whichever
# the running KWin has.
#
# Exported after qv_kde_start:
#     XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS (the session's),
#     QV_KDE_ROOT (the root's name, empty for this machine's Plasma), QV_KDE_VERSION (KWin's
#     version, MAJOR.MINOR: 5.27, 6.3, 6.7),
#     QV_KDE_USER (empty when not run as root), QV_KDE_HOME (the user's home, in the
#     harness's folder), QV_KDE_DIR (the harness's folder, removed at the stop),
#     QV_KDE_KWIN_LOG (KWin's output, where scripts print), QV_KDE_PORTAL_LOG (the output of
#     KDE's portal backend),
#     QV_KDE_OUTPUTS ("NAME,X,Y,W,H;..." as KWin reports them, in its order),
#     QV_KDE_SID (the session id everything runs under)
#     QV_KDE_ENV (array, not exported): the prefix that runs a command as a session client
#     QV_KDE_PIDS (array, not exported): the clients qv_kde_stop ends by PID before the
#     session.

QV_KDE_SELF=$(realpath "${BASH_SOURCE[0]}")
source "$(dirname "$QV_KDE_SELF")/processes.sh"
source "$(dirname "$QV_KDE_SELF")/roots.sh"

QV_KDE_PIDS=()
QV_KDE_DIR=
QV_KDE_SID=
QV_KDE_LEADER=
QV_KDE_WATCHDOG=
QV_KDE_ENV=()
QV_KDE_INPUT_FD=
QV_KDE_INPUT_COMMANDS=0
# Seconds each step of the start may take: KWin, the portal and the dialog's QML need far
# more than usual on a machine running many tests at once.
QV_KDE_DEADLINE_S=${QV_KDE_DEADLINE_S:-90}
readonly QV_KDE_KWIN=/usr/bin/kwin_wayland
readonly QV_KDE_PORTAL_FRONTEND=/usr/libexec/xdg-desktop-portal

# qv_kde_portal_backend ROOT: where KDE's portal backend is, seen from inside the root ("" for
# this machine): Debian installs it in the multiarch libexec folder.
qv_kde_portal_backend() {
    local found
    found=$(ls "$1"/usr/libexec/xdg-desktop-portal-kde \
        "$1"/usr/lib/*/libexec/xdg-desktop-portal-kde 2>/dev/null | head -n 1)
    found=${found#"$1"}
    echo "${found:-/usr/libexec/xdg-desktop-portal-kde}"
}

# qv_kde_version ROOT: KWin's version, MAJOR.MINOR, from the package the root (or this
# machine) has installed; KWin's own --version would need its binary run.
qv_kde_version() {
    local admin=${1:-}/var/lib/dpkg
    dpkg-query --admindir="$admin" -W -f '${Version}' kwin-wayland 2>/dev/null |
        sed -n 's/^\([0-9]*:\)\{0,1\}\([0-9]*\.[0-9]*\).*/\2/p'
}

qv_kde_log() { printf 'kde.sh: %s\n' "$*" >&2; }

# qv_kde_user_dir DIR...: folders a client of the session can write to (and the test, as
# root, still reads).
qv_kde_user_dir() { qv_user_dirs "${QV_KDE_USER:-}" "$@"; }

# --- inside the session: run as the session's user by `kde.sh --session DIR` ---------------
# Starts each piece, waits until it answers, and writes its progress to DIR/status ("ready"
# at the end, or "failed PIECE LOG"); then stays, so that the session's leader lives as long
# as the session.

qv_kde_inside_status() { printf '%s\n' "$*" >>"$QV_KDE_DIR/status"; }
qv_kde_inside_fail() {
    qv_kde_inside_status "failed $1 $2"
    exit 1
}
qv_kde_has_name() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
qv_kde_inside_start() { # NAME COMMAND...: in the background, output to NAME.log
    local name=$1
    shift
    "$@" >"$QV_KDE_DIR/$name.log" 2>&1 </dev/null &
}
qv_kde_inside_wait() { # PIECE LOG COMMAND...
    local piece=$1 log=$2
    shift 2
    qv_wait "$QV_KDE_DEADLINE_S" "$@" || qv_kde_inside_fail "$piece" "$log"
}
qv_kde_name_owner_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" 2>/dev/null |
        awk '/uint32/ { print $2 }'
}
qv_kde_pipewire_ready() { pw-cli ls Metadata 2>/dev/null | grep -q 'metadata.name = "default"'; }
qv_kde_screencast_served() {
    dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
        /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
        string:org.freedesktop.portal.ScreenCast string:version 2>/dev/null | grep -q uint32
}

qv_kde_inside() {
    QV_KDE_DIR=$1
    local dir=$QV_KDE_DIR
    # The session id, for the harness that ends everything by it.
    ps -o sid= -p $$ | tr -d ' ' >"$dir/sid"

    # The system bus: empty, so nothing reaches the machine's own services.
    qv_kde_inside_start system-bus dbus-daemon --nofork --config-file="$dir/system-bus.conf"
    qv_kde_inside_wait system-bus system-bus.log test -S "$dir/system-bus"
    qv_kde_inside_start session-bus dbus-daemon --session --nofork \
        --address="$DBUS_SESSION_BUS_ADDRESS"
    qv_kde_inside_wait session-bus session-bus.log qv_kde_has_name org.freedesktop.DBus

    # KWin, its own output count and size; any client may use its fake input device; its
    # scripts' print() lands in its log (qv_kde_script reads it there).
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_LOGGING_RULES="kwin_scripting=true" \
        qv_kde_inside_start kwin "$dir/kwin_wayland" --virtual --no-lockscreen \
        --no-kactivities --width "$QV_KDE_WIDTH" --height "$QV_KDE_HEIGHT" \
        --output-count "$QV_KDE_COUNT" --socket "$WAYLAND_DISPLAY"
    qv_kde_inside_wait kwin kwin.log test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    qv_kde_inside_wait kwin kwin.log qv_kde_has_name org.kde.KWin
    # What D-Bus starts on demand (the accessibility bus, the document portal) belongs to
    # this desktop and uses this portal configuration.
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
        XDG_DESKTOP_PORTAL_DIR QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_QPA_PLATFORM \
        DBUS_SYSTEM_BUS_ADDRESS >"$dir/activation.log" 2>&1 ||
        qv_kde_inside_fail activation-environment activation.log

    qv_kde_inside_start pipewire pipewire
    qv_kde_inside_wait pipewire pipewire.log test -S "$XDG_RUNTIME_DIR/pipewire-0"
    qv_kde_inside_start wireplumber wireplumber
    qv_kde_inside_wait wireplumber wireplumber.log qv_kde_pipewire_ready

    qv_kde_inside_start portal-kde "$QV_KDE_BACKEND"
    local backend=$!
    qv_kde_inside_wait portal-kde portal-kde.log \
        qv_kde_has_name org.freedesktop.impl.portal.desktop.kde
    # KWin 6 calls the portal as it starts, and the bus starts the frontend and KDE's backend
    # for it (their output goes to the bus's log): the frontend is replaced below, the backend
    # that owns its name stays. Which log is the backend's, for the tests.
    if [ "$(qv_kde_name_owner_pid org.freedesktop.impl.portal.desktop.kde)" = "$backend" ]; then
        echo portal-kde.log >"$dir/portal-kde-log"
    else
        echo session-bus.log >"$dir/portal-kde-log"
    fi
    qv_kde_inside_start portal "$QV_KDE_PORTAL_FRONTEND" -r
    qv_kde_inside_wait portal portal.log qv_kde_screencast_served

    qv_kde_inside_status ready
    # The leader stays: its end is the session's.
    while :; do sleep 3600; done
}

# --- KWin's windows and outputs, through its scripting D-Bus API ----------------------------
# A script is loaded from a file and run; it prints into KWin's log, each line starting with
# a mark of its own, and its last line is "MARK end".

# qv_kde_script BODY: runs the JavaScript (which prints with out(TEXT)) and writes its lines
# without the mark to stdout.
qv_kde_script() {
    # Unique also across subshells, which do not share a counter.
    local n="${EPOCHREALTIME/./}-$BASHPID-$RANDOM"
    local mark="qv-script-$n" file="$QV_KDE_DIR/scripts/script-$n.js" id
    printf 'function out(t) { print("%s " + t); }\n%s\nout("end");\n' "$mark" "$1" >"$file"
    chmod 644 "$file"
    id=$("${QV_KDE_ENV[@]}" timeout 20 dbus-send --session --print-reply --dest=org.kde.KWin \
        /Scripting org.kde.kwin.Scripting.loadScript "string:$file" "string:$mark" 2>/dev/null |
        awk '/int32/ { print $2 }')
    [ -n "$id" ] && [ "$id" -ge 0 ] || return 1
    # KWin 5.27 serves a loaded script at /ID, later versions at /Scripting/ScriptID.
    "${QV_KDE_ENV[@]}" timeout 20 dbus-send --session --print-reply --dest=org.kde.KWin \
        "/$id" org.kde.kwin.Script.run >/dev/null 2>&1 ||
        "${QV_KDE_ENV[@]}" timeout 20 dbus-send --session --print-reply --dest=org.kde.KWin \
            "/Scripting/Script$id" org.kde.kwin.Script.run >/dev/null 2>&1
    local status=0
    qv_wait 20 grep -q "$mark end" "$QV_KDE_KWIN_LOG" || status=1
    "${QV_KDE_ENV[@]}" timeout 20 dbus-send --session --print-reply --dest=org.kde.KWin \
        /Scripting org.kde.kwin.Scripting.unloadScript "string:$mark" >/dev/null 2>&1
    rm -f "$file"
    ((status == 0)) || return 1
    grep -o "$mark .*" "$QV_KDE_KWIN_LOG" | sed "s/^$mark //" | grep -v '^end$'
}

# Windows and outputs in the words of the running KWin (6 renamed them), and what KWin calls a
# window: normal, dialog, popup (a menu) or other.
readonly QV_KDE_WINDOW_JS='
const kwin6 = typeof workspace.windowList === "function";
function windows() { return kwin6 ? workspace.windowList() : workspace.clientList(); }
function activeWindow() { return kwin6 ? workspace.activeWindow : workspace.activeClient; }
function activate(w) { if (kwin6) workspace.activeWindow = w; else workspace.activeClient = w; }
function sendToOutput(w, n) { workspace.sendClientToScreen(w, kwin6 ? workspace.screens[n] : n); }
function windowAdded() { return kwin6 ? workspace.windowAdded : workspace.clientAdded; }
function windowRemoved() { return kwin6 ? workspace.windowRemoved : workspace.clientRemoved; }
function outputs() {
    if (kwin6) return workspace.screens.map(function (o) { return o.geometry; });
    const found = [];
    for (let i = 0; i < workspace.numScreens; ++i)
        found.push(workspace.clientArea(KWin.ScreenArea, i, 1));
    return found;
}
function kind(w) {
    return w.popupWindow ? "popup" : w.dialog ? "dialog" : w.normalWindow ? "normal" : "other";
}
function describe(w) {
    const g = w.bufferGeometry;
    return w.internalId + " " + kind(w) + " " + Math.round(g.x) + "," + Math.round(g.y) + "," +
        Math.round(g.width) + "," + Math.round(g.height) + " " + w.pid + " " +
        w.caption.replace(/\n/g, " ");
}'

# qv_kde_windows [REGEX]: "ID KIND X,Y,W,H PID CAPTION" for each window whose caption matches
# the extended regular expression (all when none is given). X,Y,W,H is what the client draws
# (without KWin's frame) in desktop coordinates; ID is KWin's internal id; CAPTION is KWin's,
# with runs of blanks made one.
qv_kde_windows() {
    local re=${1:-}
    qv_kde_script "$QV_KDE_WINDOW_JS
for (const w of windows()) out(describe(w));" |
        awk -v re="$re" '{ caption = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ [^ ]+ ?/, "", caption) }
            re == "" || caption ~ re'
}

# The window watcher: a script that stays loaded and writes "qv-window added|removed ID KIND
# X,Y,W,H PID CAPTION" into KWin's log for each window that comes or goes (a Wayland window
# that is hidden and shown again comes back as a new one).
qv_kde_watch_windows() {
    local file=$QV_KDE_DIR/scripts/watch.js id
    printf '%s\n' "$QV_KDE_WINDOW_JS" \
        'windowAdded().connect(function (w) { print("qv-window added " + describe(w)); });' \
        'windowRemoved().connect(function (w) { print("qv-window removed " + describe(w)); });' \
        'print("qv-window watching");' >"$file"
    chmod 644 "$file"
    id=$("${QV_KDE_ENV[@]}" timeout 20 dbus-send --session --print-reply --dest=org.kde.KWin \
        /Scripting org.kde.kwin.Scripting.loadScript "string:$file" string:qv-window-watcher \
        2>/dev/null | awk '/int32/ { print $2 }')
    [ -n "$id" ] && [ "$id" -ge 0 ] || return 1
    "${QV_KDE_ENV[@]}" timeout 20 dbus-send --session --print-reply --dest=org.kde.KWin \
        "/$id" org.kde.kwin.Script.run >/dev/null 2>&1 ||
        "${QV_KDE_ENV[@]}" timeout 20 dbus-send --session --print-reply --dest=org.kde.KWin \
            "/Scripting/Script$id" org.kde.kwin.Script.run >/dev/null 2>&1
    qv_wait 20 grep -q "qv-window watching" "$QV_KDE_KWIN_LOG"
}

# qv_kde_window_events: the watcher's lines so far, "added|removed ID KIND X,Y,W,H PID CAPTION".
qv_kde_window_events() { grep -o 'qv-window \(added\|removed\) .*' "$QV_KDE_KWIN_LOG" | cut -d' ' -f2-; }

# qv_kde_active_window: the ID of the window that has the focus (empty when none).
qv_kde_active_window() {
    qv_kde_script "$QV_KDE_WINDOW_JS
const active = activeWindow();
if (active) out(active.internalId);"
}

# qv_kde_on_window ID JS: runs the JavaScript with `w` the window whose internal id is ID (the
# functions of QV_KDE_WINDOW_JS at hand: activate(w), sendToOutput(w, N)...).
qv_kde_on_window() {
    qv_kde_script "$QV_KDE_WINDOW_JS
for (const w of windows()) if (w.internalId == \"$1\") { $2 }" >/dev/null
}

# "NAME,X,Y,W,H" per line, as KWin reports its outputs.
qv_kde_reported_outputs() {
    qv_kde_script "$QV_KDE_WINDOW_JS
outputs().forEach(function (g, i) {
    out(\"OUTPUT-\" + (i + 1) + \",\" + g.x + \",\" + g.y + \",\" + g.width + \",\" + g.height);
});"
}

# --- clients ---------------------------------------------------------------------------------

# qv_kde_run COMMAND...: runs COMMAND as a client of the session, in the foreground.
qv_kde_run() { "${QV_KDE_ENV[@]}" "$@"; }

# qv_kde_client LOG COMMAND...: starts COMMAND in the background as a client of the session,
# stdout and stderr into LOG; its PID (ended by qv_kde_stop) in QV_KDE_CLIENT_PID. Variables
# go first as NAME=VALUE words: `qv_kde_client log A=1 prog`.
qv_kde_client() {
    local log=$1
    shift
    "${QV_KDE_ENV[@]}" "$@" >"$log" 2>&1 </dev/null &
    QV_KDE_CLIENT_PID=$!
    QV_KDE_PIDS+=("$QV_KDE_CLIENT_PID")
    qv_kde_arm_watchdog
}

# --- fake input ------------------------------------------------------------------------------

# The fake input device: made now, before any client under test starts, so that every client
# finds the seat's pointer and keyboard when it binds the seat, and kept for the whole session.
qv_kde_start_input() {
    local program=$1 fifo=$QV_KDE_DIR/input.in
    mkfifo -m 600 "$fifo"
    [ -n "$QV_KDE_USER" ] && chown "$QV_KDE_USER:" "$fifo"
    "${QV_KDE_ENV[@]}" "$program" <"$fifo" >"$QV_KDE_DIR/input.out" 2>&1 &
    QV_KDE_PIDS+=($!)
    qv_kde_arm_watchdog
    # Held open for writing by this shell until the end (opening it also lets the tool's own
    # open of the FIFO return).
    exec {QV_KDE_INPUT_FD}>"$fifo"
    if ! qv_wait "$QV_KDE_DEADLINE_S" grep -qx ready "$QV_KDE_DIR/input.out"; then
        qv_kde_log "the fake input device did not get ready:"
        cat "$QV_KDE_DIR/input.out" >&2
        return 1
    fi
}

# qv_kde_input COMMAND: one command to the fake input device (see tests/e2e/kde/fake_input.cpp);
# returns once KWin has handled it.
qv_kde_input() {
    if [ -z "$QV_KDE_INPUT_FD" ]; then
        qv_kde_log "no fake input device: start the session with --input"
        return 1
    fi
    QV_KDE_INPUT_COMMANDS=$((QV_KDE_INPUT_COMMANDS + 1))
    printf '%s\n' "$1" >&"$QV_KDE_INPUT_FD"
    local n=$QV_KDE_INPUT_COMMANDS
    if ! qv_wait "$QV_KDE_DEADLINE_S" grep -q -E "^(done|error) $n\b" "$QV_KDE_DIR/input.out"; then
        qv_kde_log "the fake input device did not answer \"$1\""
        return 1
    fi
    if grep -q "^error $n:" "$QV_KDE_DIR/input.out"; then
        qv_kde_log "the fake input device: $(grep "^error $n:" "$QV_KDE_DIR/input.out")"
        return 1
    fi
}

qv_kde_key() { qv_kde_input "key $*"; }
qv_kde_type() { qv_kde_input "type $1"; }
qv_kde_move() { qv_kde_input "move $1 $2"; }
# qv_kde_click X Y [left|right|middle]: moves there (desktop coordinates) and clicks.
qv_kde_click() { qv_kde_move "$1" "$2" && qv_kde_input "click ${3:-left}"; }

# --- start and stop --------------------------------------------------------------------------

qv_kde_fail_with_log() { # WHAT LOG-FILE
    qv_kde_log "$1"
    [ -f "$2" ] && tail -n 30 "$2" >&2
    return 1
}

qv_kde_status_final() { grep -q -E '^(ready|failed)' "$QV_KDE_DIR/status" 2>/dev/null; }
qv_kde_sid_known() { [ -s "$QV_KDE_DIR/sid" ]; }
qv_kde_status_final_or_gone() { qv_kde_status_final || qv_gone "$QV_KDE_SID"; }

qv_kde_start() {
    local count=2 size=1920x1080 input=
    QV_KDE_ROOT=
    while [ $# -gt 0 ]; do
        case $1 in
        --root) QV_KDE_ROOT=${2:-}; shift 2 || return 2 ;;
        --outputs) count=$2; shift 2 ;;
        --size) size=$2; shift 2 ;;
        --input) input=$2; shift 2 ;;
        *) qv_kde_log "unknown option $1"; return 2 ;;
        esac
    done
    if ! [[ $count =~ ^[1-9]$ && $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
        qv_kde_log "--outputs takes 1 to 9, --size WIDTHxHEIGHT"
        return 2
    fi
    # Where the desktop's programs are: "" for this machine, else the root's folder; and the
    # prefix that runs the session there.
    local root='' inside=()
    if [ -n "$QV_KDE_ROOT" ]; then
        if [ "$(id -u)" != 0 ]; then
            qv_kde_log "run as root: a desktop of a root runs chrooted, as a user of its own"
            return 2
        fi
        if ! qv_root_ready "$QV_KDE_ROOT"; then
            qv_kde_log "the $QV_KDE_ROOT root is not made: tests/harness/roots.sh make $QV_KDE_ROOT"
            return 77
        fi
        root=$(qv_root_path "$QV_KDE_ROOT")
        inside=("$QV_ROOTS_SELF" enter "$QV_KDE_ROOT" --)
    fi
    local backend missing
    backend=$(qv_kde_portal_backend "$root")
    for missing in "$QV_KDE_KWIN" "$backend" "$QV_KDE_PORTAL_FRONTEND" \
        /usr/bin/pipewire /usr/bin/wireplumber /usr/bin/dbus-daemon; do
        if [ ! -x "$root$missing" ]; then
            if [ -n "$root" ]; then
                qv_kde_log "$missing is not in the $QV_KDE_ROOT root (tests/harness/roots/kde.txt)"
            else
                qv_kde_log "$missing is not installed (tests/harness/desktop-packages.txt)"
            fi
            return 1
        fi
    done
    QV_KDE_VERSION=$(qv_kde_version "$root")
    if [ -z "$QV_KDE_VERSION" ]; then
        qv_kde_log "no version of kwin-wayland${QV_KDE_ROOT:+ in the $QV_KDE_ROOT root}"
        return 1
    fi
    export QV_KDE_ROOT QV_KDE_VERSION

    QV_KDE_USER=
    if [ "$(id -u)" = 0 ]; then
        QV_KDE_USER=${QV_KDE_USER_NAME:-qvkde}
        if ! qv_ensure_user "$QV_KDE_USER"; then
            qv_kde_log "could not make the user $QV_KDE_USER that the desktop runs as"
            return 1
        fi
        if [ -n "$root" ] && ! qv_root_user "$QV_KDE_ROOT" "$QV_KDE_USER"; then
            qv_kde_log "could not make the user $QV_KDE_USER in the $QV_KDE_ROOT root"
            return 1
        fi
    fi
    # The folder is the test's; the runtime folder and home in it the session user's.
    QV_KDE_DIR=$(mktemp -d /tmp/quenvale-kde.XXXXXX)
    chmod 755 "$QV_KDE_DIR"
    local dir=$QV_KDE_DIR runtime=$QV_KDE_DIR/runtime
    mkdir -m 700 "$runtime"
    mkdir -m 755 "$dir/home" "$dir/scripts" "$dir/portals" "$dir/harness"
    # The session runs this script from the folder: a root sees /tmp, not this tree.
    cp "$QV_KDE_SELF" "$(dirname "$QV_KDE_SELF")/processes.sh" "$QV_ROOTS_SELF" "$dir/harness/"
    # Only KDE's backend: the frontend would otherwise borrow another installed one.
    cp "$root/usr/share/xdg-desktop-portal/portals/kde.portal" "$dir/portals/"
    cat >"$dir/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    cp "$root$QV_KDE_KWIN" "$dir/kwin_wayland"
    # KWin holds the pointer at the edge between two outputs for the first 100 pixels of a
    # move across it (KWin 6.3 also for the fake input's moves to a point, which then fall
    # short): no barriers, so that a move lands where it was sent.
    mkdir -p "$dir/home/.config"
    printf '[EdgeBarrier]\nCornerBarrier=false\nEdgeBarrier=0\n' >"$dir/home/.config/kwinrc"
    : >"$dir/status"
    chmod 644 "$dir/system-bus.conf" "$dir/portals/kde.portal"
    if [ -n "$QV_KDE_USER" ]; then
        chown -R "$QV_KDE_USER:" "$dir/home"
        chown "$QV_KDE_USER:" "$runtime" "$dir/scripts" "$dir/status" "$dir"
    fi
    # The folder's own files (logs) are written by the session's user: it owns the folder,
    # root (the test) reads everything.

    local width=${size%x*} height=${size#*x}
    local user_env=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$dir/home"
        "XDG_RUNTIME_DIR=$runtime" "LANG=C.UTF-8" "XDG_CURRENT_DESKTOP=KDE"
        "XDG_SESSION_TYPE=wayland" "KDE_FULL_SESSION=true" "WAYLAND_DISPLAY=wayland-0"
        "DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus"
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/system-bus"
        "XDG_DESKTOP_PORTAL_DIR=$dir/portals" "QT_QPA_PLATFORM=wayland"
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1" "QV_KDE_DEADLINE_S=$QV_KDE_DEADLINE_S"
        "QV_KDE_WIDTH=$width" "QV_KDE_HEIGHT=$height" "QV_KDE_COUNT=$count"
        "QV_KDE_BACKEND=$backend")
    # A Plasma 6 session says so to its programs (KDE's platform theme, the portal's dialogs,
    # Qt's own KDE theme for the clients); this machine's 5.27 session runs as it always has.
    local version_env=()
    if [ "${QV_KDE_VERSION%%.*}" -ge 6 ]; then
        version_env=("KDE_SESSION_VERSION=${QV_KDE_VERSION%%.*}")
        user_env+=("${version_env[@]}")
    fi
    local prefix=()
    [ -n "$QV_KDE_USER" ] && prefix=(runuser -u "$QV_KDE_USER" --)
    # One new session for all of it; its id is read back from the inside (setsid forks when
    # this shell made the job a process group leader, so $! need not be it).
    setsid "${inside[@]}" "${prefix[@]}" "${user_env[@]}" \
        bash "$dir/harness/kde.sh" --session "$dir" >"$dir/session.log" 2>&1 </dev/null &
    QV_KDE_LEADER=$!
    if ! qv_wait 30 qv_kde_sid_known; then
        qv_kde_fail_with_log "the session did not start" "$dir/session.log"
        return 1
    fi
    QV_KDE_SID=$(cat "$dir/sid")
    local own_sid
    own_sid=$(ps -o sid= -p $$ | tr -d ' ')
    if ! [[ $QV_KDE_SID =~ ^[0-9]+$ ]] || ((QV_KDE_SID <= 1)) || [ "$QV_KDE_SID" = "$own_sid" ]; then
        qv_kde_log "the session has no session id of its own ($QV_KDE_SID)"
        QV_KDE_SID=
        return 1
    fi
    qv_kde_arm_watchdog

    # Each piece waits for the one before: the whole start may take that many deadlines. The
    # session's leader (its id is its PID) lives until the end, unless the start broke off.
    if ! qv_wait $((QV_KDE_DEADLINE_S * 6)) qv_kde_status_final_or_gone; then
        qv_kde_fail_with_log "the desktop did not start in time" "$dir/session.log"
        return 1
    fi
    if ! qv_kde_status_final; then
        qv_kde_fail_with_log "the session ended during its start" "$dir/session.log"
        return 1
    fi
    local failed
    failed=$(grep '^failed' "$dir/status" | head -n 1)
    if [ -n "$failed" ]; then
        local piece log
        read -r _ piece log <<<"$failed"
        qv_kde_fail_with_log "$piece did not start" "$dir/$log"
        return 1
    fi

    export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-0
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
    export QV_KDE_USER QV_KDE_DIR QV_KDE_SID QV_KDE_HOME=$dir/home QV_KDE_KWIN_LOG=$dir/kwin.log
    QV_KDE_PORTAL_LOG=$dir/$(cat "$dir/portal-kde-log")
    export QV_KDE_PORTAL_LOG
    QV_KDE_ENV=("${prefix[@]}" env "HOME=$dir/home" "XDG_RUNTIME_DIR=$runtime"
        "WAYLAND_DISPLAY=wayland-0" "DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus"
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/system-bus" "XDG_CURRENT_DESKTOP=KDE"
        "XDG_SESSION_TYPE=wayland" "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1" "${version_env[@]}")

    # KWin's outputs as asked for: side by side from 0,0.
    local expected=() i
    for ((i = 0; i < count; ++i)); do
        expected+=("OUTPUT-$((i + 1)),$((i * width)),0,$width,$height")
    done
    local reported
    reported=$(qv_kde_reported_outputs)
    if [ "$reported" != "$(printf '%s\n' "${expected[@]}")" ]; then
        qv_kde_log "KWin's outputs are not the ones asked for:"
        qv_kde_log "expected: ${expected[*]}"
        qv_kde_log "reported: $(tr '\n' ' ' <<<"$reported")"
        tail -n 30 "$QV_KDE_KWIN_LOG" >&2
        return 1
    fi
    QV_KDE_OUTPUTS=$(
        IFS=';'
        echo "${expected[*]}"
    )
    export QV_KDE_OUTPUTS
    if ! qv_kde_watch_windows; then
        qv_kde_fail_with_log "KWin did not run the window watcher" "$QV_KDE_KWIN_LOG"
        return 1
    fi

    if [ -n "$input" ]; then
        qv_kde_start_input "$input" || return 1
    fi
}

qv_kde_session_alive() { [ -n "$1" ] && pgrep -s "$1" >/dev/null 2>&1; }

# qv_kde_remove_dir DIR: the harness's folder, with what the session mounted in it: the
# document portal's FUSE file system in the runtime folder outlives a daemon that was killed.
qv_kde_remove_dir() {
    local dir=$1 _ mount
    while read -r _ mount _; do
        case $mount in
        "$dir"/*) umount -l "$mount" 2>/dev/null || fusermount -u -z "$mount" 2>/dev/null ;;
        esac
    done </proc/mounts
    rm -rf "$dir"
}

# qv_kde_end_session SID DIR: every process of the session, SIGTERM and SIGKILL after a
# deadline; then the folder. Also the watchdog's cleanup.
qv_kde_end_session() {
    local sid=$1 dir=$2
    if [[ $sid =~ ^[0-9]+$ ]] && ((sid > 1)); then
        pkill -TERM -s "$sid" 2>/dev/null || true
        if ! qv_wait 10 qv_kde_not_alive "$sid"; then
            pkill -KILL -s "$sid" 2>/dev/null || true
            qv_wait 10 qv_kde_not_alive "$sid" || true
        fi
    fi
    [ -z "$dir" ] || qv_kde_remove_dir "$dir"
}
qv_kde_not_alive() { ! qv_kde_session_alive "$1"; }

# The watchdog ends what runs now (the clients by PID, then the session) when the test's
# shell is killed outright; made anew for each client.
qv_kde_arm_watchdog() {
    qv_watchdog_cancel "$QV_KDE_WATCHDOG"
    qv_watchdog qv_kde_watchdog_cleanup "$QV_KDE_SID" "$QV_KDE_DIR" "${QV_KDE_PIDS[@]}"
    QV_KDE_WATCHDOG=$QV_WATCHDOG_PID
}
qv_kde_watchdog_cleanup() {
    local sid=$1 dir=$2
    shift 2
    # runuser hands the signal on to its command.
    [ $# -eq 0 ] || kill "$@" 2>/dev/null
    qv_kde_end_session "$sid" "$dir"
}

# Ends the clients by PID, then the session by its id, then removes the folder.
qv_kde_stop() {
    qv_watchdog_cancel "${QV_KDE_WATCHDOG:-}"
    QV_KDE_WATCHDOG=
    if [ -n "${QV_KDE_INPUT_FD:-}" ]; then
        exec {QV_KDE_INPUT_FD}>&-
        QV_KDE_INPUT_FD=
    fi
    qv_end_all "${QV_KDE_PIDS[@]}"
    QV_KDE_PIDS=()
    if [ -n "${QV_KDE_SID:-}" ]; then
        qv_kde_end_session "$QV_KDE_SID" ""
        QV_KDE_SID=
    elif [ -n "${QV_KDE_LEADER:-}" ]; then
        # The start failed before the session said its id: its leader, by PID.
        qv_end "$QV_KDE_LEADER"
    fi
    if [ -n "${QV_KDE_LEADER:-}" ]; then
        wait "$QV_KDE_LEADER" 2>/dev/null || true
        QV_KDE_LEADER=
    fi
    if [ -n "${QV_KDE_DIR:-}" ]; then
        qv_kde_remove_dir "$QV_KDE_DIR"
        QV_KDE_DIR=
    fi
    return 0
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    if [ "${1:-}" = --session ]; then
        qv_kde_inside "$2"
        exit $?
    fi
    set -u
    qv_harness_main "$0 [--outputs N] [--size WxH] [--input PROGRAM] -- COMMAND..." \
        qv_kde_start qv_kde_stop qv_kde_run "$@"
fi
