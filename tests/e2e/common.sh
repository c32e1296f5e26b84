#!/usr/bin/env bash
# The end-to-end tests' harness, the same on both platforms: how a test names its steps,
# waits for a condition, fails, and ends every process it started; how it looks at windows
# and pixels; how it chooses a menu item with the keyboard. Sourced by linux/lib.sh and
# wine/lib.sh, which add what differs: the display and how the program is started (Xvfb
# and openbox for the Linux program, a Wine prefix on that display for the Windows program),
# how a menu or a message box is recognised, the save dialog.
#
# The failure model: every check that does not hold calls e2e_fail, which names the step,
# keeps a screenshot of the whole screen and the program's stderr in $E2E_ART, and ends the
# test; the EXIT trap then runs the cleanups and ends every process the test started, by
# its PID, in the reverse order of starting. A test that outlives its time (E2E_TIME_LIMIT)
# is ended the same way, after the processes it was waiting for are listed.
#
# Environment: E2E_NAME (the test's name, for its artifacts), E2E_WORK (where artifacts go),
# E2E_DEADLINE (seconds a single wait may take), E2E_TIME_LIMIT (seconds for the whole test),
# QV_XVFB (tests/harness/xvfb.sh).
set -uo pipefail

E2E_NAME=${E2E_NAME:-$(basename "$0" .sh)}
E2E_WORK=${E2E_WORK:-${TMPDIR:-/tmp}/quenvale-e2e-work}
E2E_ART=$E2E_WORK/$E2E_NAME # kept after the test: steps, the program's stderr, screenshots
rm -rf "$E2E_ART"
mkdir -p "$E2E_ART"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quenvale-e2e.XXXXXX") # scratch, removed at the end
# A single wait's deadline: what takes a second on a quiet machine can take ten on a busy one.
E2E_DEADLINE=${E2E_DEADLINE:-30}
E2E_TIME_LIMIT=${E2E_TIME_LIMIT:-0}
E2E_PIDS=()     # every process the test started, ended at the end by PID
E2E_CLEANUPS=() # commands (quoted words) run at the end before the processes are ended
E2E_STEP="start"
E2E_MAIN_PID=$BASHPID
E2E_START_US=${EPOCHREALTIME/./}
E2E_WIN=      # the main window of the program started last
E2E_APP_PID=  # that program
E2E_APP_LOG=  # its stderr
E2E_WINDOWS_BEFORE= # the main windows on the screen before it started
E2E_MESSAGES_SEEN=0

source "${QV_XVFB:-$(dirname "${BASH_SOURCE[0]}")/../harness/xvfb.sh}"

# Milliseconds since the test began, on every line the test writes, so that a slow or stuck
# step shows where the time went.
e2e_elapsed() { printf '%d.%03d' $(((${EPOCHREALTIME/./} - E2E_START_US) / 1000000)) \
    $((((${EPOCHREALTIME/./} - E2E_START_US) / 1000) % 1000)); }

e2e_log() { printf '[%ss] %s: %s\n' "$(e2e_elapsed)" "$E2E_NAME" "$*" >&2; }

# e2e_step WHAT: what the test does now; a failure and a test out of time name it.
e2e_step() {
    E2E_STEP=$*
    printf '[%ss] %s\n' "$(e2e_elapsed)" "$*" >>"$E2E_ART/steps.log"
}

# e2e_fail WHAT: the test fails here. Called in a command substitution (a subshell), it ends
# the test's own shell as well.
e2e_fail() {
    e2e_log "FAILED: $* (step: $E2E_STEP)"
    if [ -n "${DISPLAY:-}" ] && timeout 60 import -window root "$E2E_ART/failure-screen.png" 2>/dev/null; then
        e2e_log "the screen at the failure: $E2E_ART/failure-screen.png"
    fi
    e2e_show_program_output
    if [ "$BASHPID" != "$E2E_MAIN_PID" ]; then
        : >"$E2E_DIR/failed"
        kill -USR1 "$E2E_MAIN_PID"
    fi
    exit 1
}
trap 'exit 1' USR1

e2e_show_program_output() {
    local log
    for log in "$E2E_ART"/*.stderr; do
        [ -s "$log" ] || continue
        e2e_log "$(basename "$log") (last 40 lines):"
        tail -n 40 "$log" | sed 's/^/    /' >&2
    done
}

# e2e_check WHAT COMMAND...: the command succeeds, or the test fails with WHAT.
e2e_check() {
    local what=$1
    shift
    e2e_step "$what"
    "$@" || e2e_fail "$what"
}

# e2e_expect_eq WHAT EXPECTED ACTUAL
e2e_expect_eq() {
    e2e_step "$1"
    [ "$2" == "$3" ] || e2e_fail "$1: expected '$2', got '$3'"
}

# e2e_wait_until SECONDS PREDICATE ARGS...: calls the predicate (a function or command, never
# a string to evaluate) until it succeeds (status 0) or the deadline passes (status 1).
e2e_wait_until() {
    local end=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    until "$@"; do
        ((${EPOCHREALTIME/./} < end)) || return 1
        sleep 0.05
    done
}

# e2e_stays SECONDS PREDICATE ARGS...: the predicate holds on every call (twice at least)
# for that long. For a state that work still queued in the program could undo.
e2e_stays() {
    local end=$((${EPOCHREALTIME/./} + $1 * 1000000)) calls=0
    shift
    while ((calls < 2 || ${EPOCHREALTIME/./} < end)); do
        "$@" || return 1
        ((++calls))
        sleep 0.2
    done
}

# e2e_wait SECONDS WHAT PREDICATE ARGS...: as e2e_wait_until; the test fails with WHAT when
# the deadline passes.
e2e_wait() {
    local seconds=$1 what=$2
    shift 2
    e2e_step "wait for: $what"
    e2e_wait_until "$seconds" "$@" || e2e_fail "waited ${seconds}s for: $what"
}

# e2e_on_exit COMMAND ARGS...: run at the end, pass or fail, before the processes are ended
# (the last registered first).
e2e_on_exit() {
    local words
    printf -v words '%q ' "$@"
    E2E_CLEANUPS+=("$words")
}

# e2e_own PID: a process the test started, ended by its PID at the end.
e2e_own() { E2E_PIDS+=("$@"); }

e2e_pid_gone() { ! kill -0 "$1" 2>/dev/null; }
e2e_alive() { kill -0 "$1" 2>/dev/null; }

# e2e_matches TEXT REGEX: the text matches the extended regular expression.
e2e_matches() { [[ $1 =~ $2 ]]; }

# e2e_not COMMAND...: succeeds where the command fails (a predicate's opposite).
e2e_not() { ! "$@"; }

# e2e_stop_pid PID: ends one process (SIGTERM, SIGKILL after 5 s) and reaps it.
e2e_stop_pid() {
    kill "$1" 2>/dev/null || return 0
    e2e_wait_until 5 e2e_pid_gone "$1" || kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

# e2e_wait_exit PID: waits for a child process of the test to end; its exit status is the
# function's. The test fails if it does not end.
e2e_wait_exit() {
    e2e_wait "$E2E_DEADLINE" "process $1 to end" e2e_pid_gone "$1"
    wait "$1"
}

e2e_cleanup() {
    local status=$? i
    trap - EXIT
    [ -e "$E2E_DIR/failed" ] && status=1
    for ((i = ${#E2E_CLEANUPS[@]} - 1; i >= 0; --i)); do
        eval "${E2E_CLEANUPS[i]}" 2>/dev/null
    done
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; --i)); do
        e2e_stop_pid "${E2E_PIDS[i]}"
    done
    E2E_PIDS=()
    e2e_platform_end
    if [ -n "${E2E_WATCHDOG:-}" ]; then
        kill "$E2E_WATCHDOG" 2>/dev/null
        wait "$E2E_WATCHDOG" 2>/dev/null
    fi
    qv_xvfb_stop
    e2e_sanitizer_reports || status=1
    rm -rf "$E2E_DIR"
    if ((status == 0)); then
        e2e_log "passed"
    else
        e2e_log "FAILED with status $status; artifacts in $E2E_ART"
    fi
    exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Hooks for the platform's file; each is replaced there.
e2e_platform_end() { :; }
e2e_sanitizer_reports() { :; }

# The time limit for the whole test: a little before the test runner's own, so that the
# test can still say which step it was at and which of its processes did not return, and
# end them by PID (the runner's SIGKILL would run no trap).
# e2e_descendants PID: the process and every process below it.
e2e_descendants() {
    local child
    echo "$1"
    for child in $(ps -o pid= --ppid "$1"); do
        e2e_descendants "$child"
    done
}

e2e_watchdog() {
    ((E2E_TIME_LIMIT > 0)) || return 0
    local main=$E2E_MAIN_PID limit=$E2E_TIME_LIMIT art=$E2E_ART
    (
        trap - EXIT INT TERM USR1
        # Polls, so that no sleep of the whole limit outlives the test (and holds the test
        # runner's pipe open).
        local end=$((SECONDS + limit))
        while ((SECONDS < end)); do
            kill -0 "$main" 2>/dev/null || exit 0
            sleep 1
        done
        {
            printf '%s: out of time after %ss; last step: %s\n' "$E2E_NAME" "$limit" \
                "$(tail -n 1 "$art/steps.log" 2>/dev/null)"
            printf 'the processes of the test:\n'
            ps -o pid,ppid,stat,etime,wchan:24,args --forest -p "$(e2e_descendants "$main" | paste -sd, -)"
        } | tee "$art/out-of-time.log" >&2
        [ -n "${DISPLAY:-}" ] && timeout 10 import -window root "$art/out-of-time-screen.png" 2>/dev/null
        # The shell runs its trap only once the command it waits for has returned: that
        # command (a direct child) is ended first.
        kill -TERM "$main"
        local child
        for child in $(ps -o pid= --ppid "$main"); do
            [ "$child" = "$BASHPID" ] || kill -TERM "$child" 2>/dev/null
        done
    ) </dev/null &
    E2E_WATCHDOG=$!
}
e2e_watchdog

# --- windows --------------------------------------------------------------------------------

# e2e_x COMMAND...: an X tool with a deadline of its own. A wait calls its predicate over and
# over: one call that never returned (a grabbed server, a tool waiting for a click) would
# keep the wait from ever looking at its deadline. Generous: a screenshot of a whole
# 3200-pixel screen takes ten seconds and more on a machine busy with parallel builds.
e2e_x() { timeout 60 "$@"; }

# e2e_find_window NAME-REGEX: the first visible window whose name matches, on stdout.
e2e_find_window() { e2e_x xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
e2e_window_shown() { [ -n "$(e2e_find_window "$1")" ]; }
e2e_window_gone() { ! e2e_window_shown "$1"; }

# e2e_wait_window WHAT NAME-REGEX: waits for such a window; E2E_FOUND holds its id.
e2e_wait_window() {
    e2e_wait "$E2E_DEADLINE" "$1" e2e_window_shown "$2"
    E2E_FOUND=$(e2e_find_window "$2")
}

# The ids of the program's main windows on the screen now (titles start with "Quenvale - ").
e2e_main_windows() { e2e_x xdotool search --onlyvisible --name '^Quenvale - ' 2>/dev/null | sort; }

# A main window that was not there when the program was started last.
e2e_new_main_window() {
    comm -13 <(printf '%s\n' "$E2E_WINDOWS_BEFORE") <(e2e_main_windows) | grep -m1 .
}
e2e_has_new_main_window() { e2e_new_main_window >/dev/null; }

# e2e_wait_main_window [SECONDS]: waits for the main window of the program started last to
# be on the screen; E2E_WIN holds its id.
e2e_wait_main_window() {
    e2e_wait "${1:-$E2E_DEADLINE}" "the main window" e2e_has_new_main_window
    E2E_WIN=$(e2e_new_main_window)
    e2e_wait "$E2E_DEADLINE" "the main window to be viewable" e2e_viewable "$E2E_WIN"
}

e2e_viewable() { e2e_x xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# e2e_wayland_clients [VAR=VALUE...]: E2E_CLIENT_ENV, what every client of the program's gets
# in a Wayland session (sway, GNOME, KDE): Qt on Wayland, the test's home, and a browser that
# only records the address it is given (in $E2E_DIR/out/browser.log); VAR=VALUE added.
e2e_wayland_clients() {
    cat >"$E2E_DIR/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$E2E_DIR/out/browser.log"
SCRIPT
    chmod 755 "$E2E_DIR/browser"
    E2E_CLIENT_ENV=("HOME=$E2E_DIR/home" "BROWSER=$E2E_DIR/browser" "LC_ALL=C.UTF-8"
        QT_QPA_PLATFORM=wayland "$@")
}

# e2e_start_desktop WHAT COMMAND...: starts a test's desktop with a harness's start function
# (qv_gnome_start, qv_kde_start, qv_sway_start); a desktop that needs a root that is not made
# (status 77) skips the test, unless QUENVALE_ROOTS_REQUIRED=1 (scripts/test, once it made
# the roots) says that it must run; any other failure fails it.
e2e_start_desktop() {
    local what=$1 status=0
    shift
    "$@" || status=$?
    if ((status == 77)) && [ "${QUENVALE_ROOTS_REQUIRED:-0}" = 1 ]; then
        e2e_fail "no $what: its root is not made, and scripts/test made the roots"
    fi
    if ((status == 77)); then
        e2e_log "skipped: $what needs a root that is not made (tests/harness/roots.sh make NAME)"
        exit 77
    fi
    ((status == 0)) || e2e_fail "no $what"
}

# e2e_desktop_entry DATA-HOME OWNER: installs the program for a desktop's portal, as a package
# would: its desktop file, named by the application id ($QV_APP_ID), in DATA-HOME/applications
# (the session user's ~/.local/share: the portal looks there), its Exec the program itself.
# The portal takes the id only where Exec names a program that exists where the portal runs
# (a desktop run from a root sees /tmp, not the build tree): the program is copied into the
# test's folder, and QV_APP names the copy from then on. OWNER (a user, or empty) owns what
# is made.
e2e_desktop_entry() {
    local data=$1 owner=$2 program=$E2E_DIR/bin/quenvale
    mkdir -p "$E2E_DIR/bin" "$data/applications" || e2e_fail "no folder for the desktop file"
    cp "$QV_APP" "$program" || e2e_fail "could not copy $QV_APP"
    chmod 755 "$E2E_DIR/bin" "$program"
    QV_APP=$program
    cat >"$data/applications/$QV_APP_ID.desktop.new" <<ENTRY
[Desktop Entry]
Type=Application
Name=Quenvale
Exec=$program
Icon=$QV_APP_ID
Terminal=false
Categories=Graphics;Viewer;
ENTRY
    mv "$data/applications/$QV_APP_ID.desktop.new" "$data/applications/$QV_APP_ID.desktop"
    [ -z "$owner" ] || chown -R "$owner:" "$data"
    e2e_step "the program's desktop file: $data/applications/$QV_APP_ID.desktop"
}

# e2e_current ID: the window's id now. On Wayland a hidden window that is shown again (the
# capture does that) is a new window for the compositor: the main window is found anew when
# its id is gone (for this call: it runs in a command substitution). An X window keeps its id.
e2e_current() {
    if [ "$1" = "$E2E_WIN" ] && ! e2e_viewable "$1"; then
        local id
        id=$(e2e_main_windows | head -n 1)
        [ -n "$id" ] || return 1
        echo "$id"
        return 0
    fi
    echo "$1"
}
e2e_gone() { ! e2e_viewable "$1"; }
e2e_title() { e2e_x xdotool getwindowname "${1:-$E2E_WIN}" 2>/dev/null; }
e2e_has_focus() { [ "$(e2e_x xdotool getwindowfocus 2>/dev/null)" == "$1" ]; }

# e2e_focus WINDOW: activates the window and waits until it has the focus.
e2e_focus() {
    e2e_x xdotool windowactivate "$1" 2>/dev/null
    e2e_wait "$E2E_DEADLINE" "window $1 to take the focus" e2e_has_focus "$1"
}

# e2e_close_window WINDOW: closes it as a person would, with Alt+F4.
e2e_close_window() {
    e2e_focus "$1"
    e2e_x xdotool key alt+F4
}

# e2e_close_app: closes the main window with Alt+F4; the program must end with status 0.
e2e_close_app() {
    e2e_close_window "$E2E_WIN"
    e2e_wait_exit "$E2E_APP_PID"
    local status=$?
    e2e_expect_eq "the program's exit status after Alt+F4" 0 "$status"
}

# e2e_geometry WINDOW: "WIDTHxHEIGHT+X+Y" of the window on the screen (for the main window:
# its client area).
e2e_geometry() {
    e2e_x xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { printf "%sx%s+%s+%s\n", w, h, x, y }'
}
e2e_geometry_matches() { [[ $(e2e_geometry "$1") == $2 ]]; }

# e2e_size WINDOW: "WIDTH HEIGHT".
e2e_size() { e2e_geometry "$1" | sed 's/^\([0-9]*\)x\([0-9]*\)+.*/\1 \2/'; }
e2e_size_is() { [ "$(e2e_size "$1")" == "$2" ]; }

# --- pixels -------------------------------------------------------------------------------------
# Colours are "rrggbb", lower case.

# e2e_shot WINDOW FILE: what the window (or "root") shows now.
e2e_shot() { e2e_x import -window "$1" "$2" 2>/dev/null || e2e_fail "no screenshot of window $1"; }

# e2e_pixel FILE X Y: the colour of one pixel of an image file.
e2e_pixel() {
    convert "$1" -depth 8 -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
}

# e2e_window_pixel WINDOW X Y: one pixel of a window as the screen shows it now.
e2e_window_pixel() {
    e2e_x import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 -format '%[hex:p{0,0}]' info: \
        2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
}
e2e_window_pixel_is() { [ "$(e2e_window_pixel "$1" "$2" "$3")" == "${4,,}" ]; }
e2e_root_pixel_is() { e2e_window_pixel_is root "$@"; }

# e2e_expect_pixel WHAT WINDOW X Y RRGGBB: waits until the window shows that colour there.
e2e_expect_pixel() {
    local what=$1 win=$2 x=$3 y=$4 colour=${5,,}
    e2e_step "$what"
    e2e_wait_until "$E2E_DEADLINE" e2e_window_pixel_is "$win" "$x" "$y" "$colour" ||
        e2e_fail "$what: pixel ($x, $y) is $(e2e_window_pixel "$win" "$x" "$y"), not $colour"
}

# e2e_near RRGGBB RRGGBB TOLERANCE: each channel within the tolerance (lossy files).
e2e_near() {
    local a=$1 b=$2 i
    for i in 0 2 4; do
        local d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d <= $3)) || return 1
    done
}

# e2e_count_colour FILE RRGGBB [GEOMETRY]: how many pixels of the image (or of its WxH+X+Y
# part) have exactly that colour.
e2e_count_colour() {
    local crop=()
    [ $# -ge 3 ] && crop=(-crop "$3" +repage)
    convert "$1" "${crop[@]}" -depth 8 -fill black +opaque "#$2" -fill white -opaque "#$2" \
        -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# e2e_no_colour_in_window WINDOW RRGGBB [GEOMETRY]: a fresh screenshot of the window has no
# pixel of that colour (in the part).
e2e_no_colour_in_window() {
    e2e_x import -window "$1" "$E2E_DIR/no-colour.png" 2>/dev/null &&
        [ "$(e2e_count_colour "$E2E_DIR/no-colour.png" "${@:2}")" == 0 ]
}

# --- what every platform's program shows -------------------------------------------------------

# e2e_expect_start_menu MONITORS: the menu just opened (e2e_last_menu) is the menu at start,
# with one monitor item per monitor.
e2e_expect_start_menu() {
    local monitors=$1 n expected
    expected=$'开始\n[x] 暂停\n刷新时间\n  500\n  [x] 1000\n  1500\n  2000\n-\n手动刷新\n隐藏窗口\n-\n'
    expected+=$'显示模式\n  [x] 1∶1\n  按比例调整\n  自由调整\n-\n显示器\n  [x] 全部显示\n'
    for ((n = 1; n <= monitors; ++n)); do expected+="  显示器[$n]"$'\n'; done
    expected+=$'-\n复制到剪辑版\n保存到文件\n-\n查看其他产品\n二次开发技术支持\n关于\n'
    e2e_expect_eq "the menu at start, with $monitors monitor items" "${expected%$'\n'}" "$(e2e_last_menu)"
}

# e2e_expect_product_info BROWSER-LOG: 关于 and 二次开发技术支持 show their messages, and
# 查看其他产品 hands the shop page to the browser (which writes it to BROWSER-LOG) and
# shows none.
e2e_expect_product_info() {
    e2e_choose 关于
    e2e_expect_message "版本信息: V1.0\n作者:Quenvale\nQQ：${QV_SUPPORT_NUMBER}\n网站:${QV_WEB_SITE_URL}"
    e2e_choose 二次开发技术支持
    e2e_expect_message "请联系QQ：${QV_SUPPORT_NUMBER}"
    e2e_choose 查看其他产品
    e2e_wait "$E2E_DEADLINE" "查看其他产品 to hand the shop page to the browser" \
        grep -qxF "$QV_SHOP_URL" "$1"
    e2e_check "查看其他产品 shows no message" [ "$(e2e_count "end of message box")" -eq "$E2E_MESSAGES_SEEN" ]
}

# e2e_app_starting NAME: the bookkeeping of a program about to start (each platform's
# e2e_start_app starts it): its log $E2E_ART/NAME.stderr, the main windows before it.
e2e_app_starting() {
    e2e_step "start the program ($1)"
    E2E_WINDOWS_BEFORE=$(e2e_main_windows)
    E2E_APP_LOG=$E2E_ART/$1.stderr
    E2E_MESSAGES_SEEN=0
}

# --- saving (each platform's lib.sh has e2e_save_as and e2e_expect_message) -------------------

# e2e_describe FILE: identify's "FORMAT WIDTH HEIGHT" of a picture file.
e2e_describe() { identify -format '%m %w %h' "$1" 2>/dev/null; }

# e2e_fitted_size CANVAS-W CANVAS-H PICTURE-W PICTURE-H: "W H" of the picture scaled
# proportionally to fit the canvas, as the proportional mode draws it.
e2e_fitted_size() {
    awk -v cw="$1" -v ch="$2" -v sw="$3" -v sh="$4" 'BEGIN {
        a = sw / sh
        if (cw / ch - a > 1e-7) printf "%d %d\n", int(ch * a), ch; else printf "%d %d\n", cw, int(cw / a) }'
}

# e2e_save_cases INTERMEDIATE "WIDTH HEIGHT" CASE...: saves through the dialog once a case,
# "NAME TYPED|MESSAGE|FILE WRITTEN|ITS 'FORMAT WIDTH HEIGHT', or none", and checks the
# message, the file, and that the intermediate file left behind is the canvas picture of
# that size at 24 bits.
e2e_save_cases() {
    local intermediate=$1 size=$2 case typed message file expected
    shift 2
    for case in "$@"; do
        IFS='|' read -r typed message file expected <<<"$case"
        e2e_save_as "$typed"
        e2e_expect_message "$message"
        if [ "$expected" = none ]; then
            e2e_check "$typed: nothing written" [ ! -e "$file" ]
        else
            e2e_check "$typed: $file is $expected" [ "$(e2e_describe "$file")" = "$expected" ]
        fi
        e2e_check "$typed: the intermediate file is the 24-bit canvas picture" \
            [ "$(identify -format '%m %w %h %z' "$intermediate" 2>/dev/null)" = "BMP3 $size 8" -a \
                "$(od -An -tu2 -j28 -N2 "$intermediate" | tr -d ' ')" = 24 ]
    done
}

# e2e_unwritable_saves FOLDER: saving each format into a folder where no file can be
# created gives the converter's code in the failure message. Root can write anywhere, so
# the folder is made immutable; where chattr cannot do that, the check is skipped (said).
e2e_unwritable_saves() {
    local locked=$1 case extension code
    if ! chattr +i "$locked" 2>/dev/null; then
        e2e_log "skipped: chattr +i does not work here, so no folder is unwritable for root"
        return 0
    fi
    e2e_on_exit chattr -i "$locked"
    for case in "jpg|-4" "bmp|6" "png|96"; do
        IFS='|' read -r extension code <<<"$case"
        e2e_save_as "$locked/x.$extension"
        e2e_expect_message "图片保存失败,错误信息: $code"
    done
    chattr -i "$locked"
}

# e2e_set_desktop IMAGE X Y RRGGBB: paints the whole X screen (all monitors) with an image,
# as the desktop the program grabs, and checks that the screen shows the colour at X, Y.
# display has set the root's background, and the server painted it, when it has ended (its
# exit status says nothing: it is 1 after a root window was painted as well).
e2e_set_desktop() {
    e2e_x display -window root "$1" >/dev/null 2>&1
    e2e_check "the desktop shows $1" e2e_root_pixel_is "$2" "$3" "$4"
}

# e2e_set_desktop_colour RRGGBB: the whole X screen in one colour. The server paints the
# root's new background as it handles xsetroot's requests, all of which it has handled when
# xsetroot has ended (it waits for that before it closes its connection): no wait is needed,
# and none is made (a screenshot of the whole root takes seconds on a busy machine).
e2e_set_desktop_colour() {
    e2e_x xsetroot -solid "#$1" || e2e_fail "xsetroot -solid #$1"
}

# --- the right-click menu -----------------------------------------------------------------------
# Which keys reach an item is read from the program's own menu tree (qv_menu_keys, see
# tests/e2e/menu_keys.cpp) for as many monitors as the display has.

# How many monitors the display has (the menu has an item for each); replaced where the
# display is not Xvfb's.
e2e_monitor_count() { tr ';' '\n' <<<"${QV_XVFB_MONITORS:-}" | grep -c .; }

e2e_menu_table() {
    if [ ! -s "$E2E_DIR/menu-keys" ]; then
        local monitors
        monitors=$(e2e_monitor_count)
        e2e_platform_menu_keys "$monitors" >"$E2E_DIR/menu-keys" ||
            e2e_fail "qv_menu_keys $monitors did not run"
    fi
    cat "$E2E_DIR/menu-keys"
}

# e2e_menu_keys TEXT: "TOP [SUB]": the item's position among the shown items of the menu that
# are not separators (from 1), and for an item of a sub-menu its position there.
e2e_menu_keys() {
    local keys
    keys=$(e2e_menu_table | awk -F '\t' -v item="$1" '$1 == item { print $2; exit }')
    [ -n "$keys" ] || e2e_fail "no menu item \"$1\""
    echo "$keys"
}

e2e_keys_down() {
    local keys=()
    while ((${#keys[@]} < $1)); do
        keys+=(Down)
    done
    ((${#keys[@]} == 0)) || e2e_x xdotool key --delay 50 "${keys[@]}"
}

# e2e_select TEXT: in the open menu (nothing selected yet), selects the item; for an item of
# a sub-menu the sub-menu opens.
e2e_select() {
    local top sub
    read -r top sub <<<"$(e2e_menu_keys "$1")"
    e2e_keys_down "$top"
    if [ -n "$sub" ]; then
        e2e_open_submenu
        e2e_keys_down $((sub - 1))
    fi
}

# e2e_choose TEXT [X Y]: right-clicks the main window's canvas (at the point), chooses the
# item with the keyboard, and waits until the menu has closed.
e2e_choose() {
    e2e_step "choose $1"
    e2e_open_menu "${@:2}"
    e2e_select "$1"
    e2e_x xdotool key Return
    e2e_wait "$E2E_DEADLINE" "the menu to close after choosing $1" e2e_menu_closed
}

# e2e_close_menu: Escape until the menu has closed.
e2e_close_menu() {
    e2e_x xdotool key Escape
    e2e_wait "$E2E_DEADLINE" "the menu to close" e2e_menu_closed
}

# --- the clipboard ------------------------------------------------------------------------------

e2e_clipboard_text_is() { [ "$(timeout 5 xclip -selection clipboard -o 2>/dev/null)" == "$1" ]; }

# e2e_take_clipboard TEXT: another client (xclip) owns the clipboard with TEXT; its PID is in
# E2E_CLIPBOARD_OWNER. It stays until another client takes the clipboard, or the test ends.
e2e_take_clipboard() {
    printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    E2E_CLIPBOARD_OWNER=$!
    e2e_own "$E2E_CLIPBOARD_OWNER"
    e2e_wait "$E2E_DEADLINE" "\"$1\" on the clipboard" e2e_clipboard_text_is "$1"
}

# e2e_paste TEXT: puts TEXT on the clipboard and pastes it with Ctrl+V where the focus is.
# Characters that no key of the keyboard map gives (Chinese, say) arrive this way, as they
# would from an input method: xdotool maps them onto a spare key one at a time, and a
# program that reads the key after the next remapping gets another character.
e2e_paste() {
    e2e_take_clipboard "$1"
    e2e_platform_clipboard_ready "$1"
    e2e_x xdotool key ctrl+v
}
e2e_platform_clipboard_ready() { :; }

# e2e_type TEXT: types TEXT where the focus is; characters beyond printable ASCII are pasted.
e2e_type() {
    if LC_ALL=C grep -q '[^ -~]' <<<"$1"; then
        e2e_paste "$1"
    else
        e2e_x xdotool type --delay 20 "$1"
    fi
}

# e2e_peak_rss_kib PID: the most memory the process has held so far (VmHWM, KiB).
e2e_peak_rss_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
