#!/usr/bin/env bash
# Wine on a test's own X display: a private Wine prefix and wineserver per display, set up so
# that Windows programs see the display's RandR monitors and can show Chinese texts, and
# ended by PID afterwards.
#
# Sourced, in a test script, after an X server is up (tests/harness/xvfb.sh):
#     source tests/harness/xvfb.sh
#     source tests/harness/wine-display.sh
#     trap 'qv_wine_display_stop; qv_xvfb_stop' EXIT
#     qv_xvfb_start --layout three
#     qv_wine_display_start          # WINEPREFIX, WINEDEBUG, ... exported for $DISPLAY
#     wine some.exe                  # runs in the foreground, or:
#     qv_wine_display_spawn some.exe --args   # in the background; PID in QV_WINE_DISPLAY_LAST
#     qv_wine_display_stop           # safe to call twice, and from a trap
# One prefix at a time per shell; works under `set -euo pipefail`.
#
# What a prefix is made of:
# - a template prefix, made once by `wineboot -i` (no display needed, ~10 s) and kept in
#   $QV_WINE_ROOT/display-template until the Wine version changes; its settings:
#     HKCU\Software\Wine\X11 Driver  UseXRandR = N: Wine then reports the RandR 1.5 monitors
#       of the server (Xvfb has no real outputs) and puts the primary one at (0, 0), so a
#       monitor left of it has negative coordinates;
#     HKLM\...\FontLink\SystemLink: the dialog fonts fall back to WenQuanYi Micro Hei, so
#       Chinese texts show instead of boxes; so does Droid Sans Fallback, the face the font
#       mapper may pick for GB2312 when none is named, which has no Latin letters;
#     HKCU\Software\Wine\WineDbg  ShowCrashDialog = 0: a crash ends the program at once
#       instead of waiting for someone to close a dialog.
# - a copy of it per display in $QV_WINE_ROOT/displays/: the program files (DLLs, ...), which
#   Wine only reads, are hard links into the template (a copy takes ~0.05 s instead of
#   ~3 s); the registry and every other file a program may rewrite are real copies.
#
# QV_WINE_DPI (optional): the prefix's screen DPI (LogPixels in HKCU\Control Panel\Desktop,
# which Wine reads when its server starts), written into the copy's registry file before
# the server starts: a scaled display at no cost.
#
# Exported after qv_wine_display_start:
#     WINEPREFIX, WINEDEBUG (-all unless set), WINEDLLOVERRIDES (no Mono/Gecko prompts)
#     QV_WINE_DISPLAY_PIDS (array, not exported): the PIDs qv_wine_display_stop ends.

QV_WINE_ROOT=${QV_WINE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/wine}
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

QV_WINE_DISPLAY_PIDS=()
QV_WINE_DISPLAY_PREFIX=
QV_WINE_DISPLAY_WATCHDOG=
QV_WINE_DISPLAY_LAST=
QV_WINE_DISPLAY_DEADLINE_S=${QV_WINE_DISPLAY_DEADLINE_S:-180}

# Bump when the template's settings below change: older templates are then made again.
QV_WINE_TEMPLATE_SETTINGS=2

qv_wine_display_log() { printf 'wine-display.sh: %s\n' "$*" >&2; }

# The settings every display prefix has; runs inside the template while it is being made.
qv_wine_template_settings() {
    local font
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f || return 1
    for font in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI" \
        "Droid Sans Fallback"; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
            /v "$font" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f || return 1
    done
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f || return 1
}

qv_wine_template_stamp() {
    printf '%s settings-%s\n' "$(wine --version 2>/dev/null)" "$QV_WINE_TEMPLATE_SETTINGS"
}

# Whether the template exists and is up to date (else qv_wine_template makes it, which takes a
# while: callers may say so first).
qv_wine_template_current() {
    local stamp=$QV_WINE_ROOT/display-template/.quenvale-stamp
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(qv_wine_template_stamp)" ]
}

# Makes the template unless an up-to-date one exists. Parallel tests wait for each other on a
# lock; the template appears whole (made aside, then renamed) or not at all.
qv_wine_template() {
    local template=$QV_WINE_ROOT/display-template stamp
    stamp=$(qv_wine_template_stamp)
    mkdir -p "$QV_WINE_ROOT"
    (
        if ! flock -w "$QV_WINE_DISPLAY_DEADLINE_S" 9; then
            qv_wine_display_log "timed out waiting for another test to make $template"
            exit 1
        fi
        if [ -f "$template/.quenvale-stamp" ] && [ "$(cat "$template/.quenvale-stamp")" = "$stamp" ]; then
            exit 0
        fi
        qv_wine_display_log "making the Wine template prefix $template (~20 s, once)"
        # What a run killed while making one left behind (this lock was its, so it is over).
        rm -rf "$QV_WINE_ROOT"/display-template.new.*
        local fresh
        fresh=$(mktemp -d "$QV_WINE_ROOT/display-template.new.XXXXXX")
        local log=$fresh.log
        # The template's own wineserver is ended by the trap on every path.
        if ! (
            export WINEPREFIX=$fresh WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
            unset DISPLAY
            trap 'wineserver -k 2>/dev/null || true' EXIT
            wineboot -i && qv_wine_template_settings && wineserver -w
        ) >"$log" 2>&1 || [ ! -f "$fresh/system.reg" ]; then
            qv_wine_display_log "wineboot failed; its output:"
            cat "$log" >&2
            qv_wine_display_remove_server_dir "$fresh"
            rm -rf "$fresh" "$log"
            exit 1
        fi
        qv_wine_display_remove_server_dir "$fresh"
        rm -f "$log" "$fresh/wineserver"
        echo "$stamp" >"$fresh/.quenvale-stamp"
        rm -rf "$template"
        mv "$fresh" "$template"
    ) 9>"$QV_WINE_ROOT/display-template.lock"
}

# qv_wine_copy_prefix TEMPLATE NEW: the per-display copy described at the top.
qv_wine_copy_prefix() {
    local from=$1 to=$2
    cp -a "$from/dosdevices" "$from/.update-timestamp" "$from"/*.reg "$to/" &&
        cp -al "$from/drive_c" "$to/drive_c" &&
        (cd "$from" && find drive_c -type f ! \( -iname '*.dll' -o -iname '*.exe' \
            -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.nls' -o -iname '*.ocx' \
            -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.tlb' -o -iname '*.ds' \
            -o -iname '*.ax' -o -iname '*.com' -o -iname '*.msstyles' \) -print0 |
            xargs -0 -r cp --remove-destination --parents -t "$to")
}

# qv_wine_set_dpi USER_REG DPI: LogPixels = DPI in the registry file of a prefix whose
# server is not running (the value replaces one that is there, or opens the key).
qv_wine_set_dpi() {
    local file=$1 value
    value=$(printf '"LogPixels"=dword:%08x' "$2")
    awk -v value="$value" '
        /^\[/ { if (inside && !done) { print value; done = 1 } inside = ($0 ~ /^\[Control Panel\\\\Desktop\]/) }
        inside && /^"LogPixels"=/ { next }
        { print }
        END { if (!done) { if (!inside) print "\n[Control Panel\\\\Desktop]"; print value } }' \
        "$file" >"$file.new" && mv "$file.new" "$file"
}

qv_wine_display_start() {
    if [ -z "${DISPLAY:-}" ]; then
        qv_wine_display_log "no DISPLAY: start the X server first (tests/harness/xvfb.sh)"
        return 1
    fi
    if ! command -v wine >/dev/null; then
        qv_wine_display_log "wine is not installed (scripts/packages.txt lists it)"
        return 1
    fi
    qv_wine_template || return 1
    mkdir -p "$QV_WINE_ROOT/displays"
    QV_WINE_DISPLAY_PREFIX=$(mktemp -d "$QV_WINE_ROOT/displays/prefix.XXXXXX")
    # Under a shared hold of the template's lock: a newer template never replaces it mid-copy.
    if ! (
        flock -s -w "$QV_WINE_DISPLAY_DEADLINE_S" 9 &&
            qv_wine_copy_prefix "$QV_WINE_ROOT/display-template" "$QV_WINE_DISPLAY_PREFIX"
    ) 9>"$QV_WINE_ROOT/display-template.lock"; then
        qv_wine_display_log "could not copy the template prefix"
        return 1
    fi
    if [ -n "${QV_WINE_DPI:-}" ] && ! qv_wine_set_dpi "$QV_WINE_DISPLAY_PREFIX/user.reg" "$QV_WINE_DPI"; then
        qv_wine_display_log "could not set the DPI $QV_WINE_DPI"
        return 1
    fi
    export WINEPREFIX=$QV_WINE_DISPLAY_PREFIX
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml="

    # The prefix's wineserver, started here so that its PID is known; it stays for the whole
    # test (-p), so each program starts in ~0.3 s instead of ~2 s. A second server that a
    # racing client might start finds this one's lock and leaves.
    wineserver -f -p >/dev/null 2>&1 &
    QV_WINE_DISPLAY_PIDS+=($!)
    qv_watchdog qv_wine_display_abandon "$QV_WINE_DISPLAY_PREFIX" "${QV_WINE_DISPLAY_PIDS[@]}"
    QV_WINE_DISPLAY_WATCHDOG=$QV_WATCHDOG_PID
}

# qv_wine_display_spawn PROGRAM ARGS...: starts a Windows program in the background; its PID
# is recorded for qv_wine_display_stop and left in QV_WINE_DISPLAY_LAST.
qv_wine_display_spawn() {
    wine "$@" &
    QV_WINE_DISPLAY_LAST=$!
    QV_WINE_DISPLAY_PIDS+=("$QV_WINE_DISPLAY_LAST")
}

# What the watchdog does when the test's shell is killed outright: every Windows process of
# the prefix, the recorded PIDs, the prefix.
qv_wine_display_abandon() {
    local prefix=$1
    shift
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    kill "$@" 2>/dev/null
    qv_wine_display_remove_server_dir "$prefix"
    rm -rf "$prefix"
}

# Debian's Wine keeps each prefix's server socket in a folder of its own under /tmp, named in
# the prefix's "wineserver" file, and leaves it behind; it goes with the prefix.
qv_wine_display_remove_server_dir() {
    local name
    name=$(cat "$1/wineserver" 2>/dev/null) || return 0
    if [[ $name =~ ^wine-[A-Za-z0-9]+$ ]]; then
        rm -rf "${TMPDIR:-/tmp}/$name"
    fi
}

# wineserver -k ends every Windows process of the prefix (the programs, explorer, services);
# then every PID recorded here is ended, with a deadline before it is killed outright, and
# the prefix is removed.
qv_wine_display_stop() {
    qv_watchdog_cancel "${QV_WINE_DISPLAY_WATCHDOG:-}"
    QV_WINE_DISPLAY_WATCHDOG=
    if [ -n "${QV_WINE_DISPLAY_PREFIX:-}" ]; then
        WINEPREFIX=$QV_WINE_DISPLAY_PREFIX wineserver -k 2>/dev/null || true
    fi
    qv_end_all "${QV_WINE_DISPLAY_PIDS[@]}"
    QV_WINE_DISPLAY_PIDS=()
    if [ -n "${QV_WINE_DISPLAY_PREFIX:-}" ]; then
        qv_wine_display_remove_server_dir "$QV_WINE_DISPLAY_PREFIX"
        rm -rf "$QV_WINE_DISPLAY_PREFIX"
        QV_WINE_DISPLAY_PREFIX=
    fi
    return 0
}
