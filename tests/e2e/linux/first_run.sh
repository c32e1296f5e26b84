#!/usr/bin/env bash
# The first run as a newcomer makes it: scripts/run against the program under test (--program,
# so nothing is configured or built here), in each place a person may run it.
#
#     first_run.sh headless      no DISPLAY: the one-line notice, the demo on a private display,
#                                a screenshot of the window showing the hotkey's grab, and no
#                                process of it left afterwards
#     first_run.sh wayland       a wlroots Wayland session (headless sway) without X11: the
#                                program starts there, its window shows up in the compositor,
#                                and closing it ends scripts/run
#     first_run.sh unreachable   DISPLAY names a display that does not answer: said so, demo
#     first_run.sh desktop       a reachable X display: the program starts there, as every day
#     first_run.sh windows       no DISPLAY, --windows: the same demo with the Windows program
#                                under Wine ($QV_APP is quenvale.exe then)
#     first_run.sh setup         set-up failures (no apt-get, no sudo, sudo wanting a password,
#                                apt-get failing, a failed build) end with one FAILED line
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
FR_RUN=$FR_ROOT/scripts/run
FR_OUT=$E2E_DIR/out
export QUENVALE_LOGS=$E2E_DIR/logs

# fr_run ENV-ARGS... -- RUN-ARGS...: scripts/run in a session of its own, with `env` applying
# ENV-ARGS (its -u options first); its output in $FR_OUT, its status in FR_STATUS, the session's id in FR_SID.
fr_run() {
    local envs=()
    while [ "$1" != -- ]; do
        envs+=("$1")
        shift
    done
    shift
    timeout 300 setsid bash -c 'echo $$ >"$0"; exec "$@"' "$E2E_DIR/sid" \
        env "${envs[@]}" "$FR_RUN" "$@" </dev/null >"$FR_OUT" 2>&1
    FR_STATUS=$?
    FR_SID=$(cat "$E2E_DIR/sid")
    e2e_log "scripts/run said:"
    sed 's/^/    /' "$FR_OUT" >&2
}

fr_said() { grep -q -x -F -- "$1" "$FR_OUT"; }
fr_said_like() { grep -q -E -- "$1" "$FR_OUT"; }
fr_session_empty() { ! pgrep -s "$FR_SID" >/dev/null; }
fr_logs_of_setup() { ls "$QUENVALE_LOGS" 2>/dev/null | grep -q -E "^(configure|build|apt|windows-deps)"; }
fr_first_line_like() { head -n 1 "$FR_OUT" | grep -q -- "$1"; }
fr_first_line_is_like() { head -n 1 "$FR_OUT" | grep -q -x -- "$1"; }

# fr_check_demo SCREENSHOT [windows]: the demo's checks, for a run that went to the private
# display.
fr_check_demo() {
    local shot=$1 windows=${2:-}
    local name=Quenvale processes=3
    [ -n "$windows" ] && name="Quenvale for Windows" processes=4 # and wineserver
    e2e_check "exit status 0 (was $FR_STATUS)" [ "$FR_STATUS" = 0 ]
    e2e_check "the screenshot's path is printed" \
        fr_said "Screenshot of the $name window: $shot"
    e2e_check "the screenshot is a PNG" \
        [ "$(identify -format '%m' "$shot" 2>/dev/null)" = PNG ]
    # The window with openbox's frame: the Linux program's client area is 820x651 pixels (its
    # fixed description); the Windows program's whole window is about that size.
    local w h min_w=820 min_h=651
    [ -n "$windows" ] && min_w=800 min_h=640
    read -r w h <<<"$(identify -format '%w %h' "$shot" 2>/dev/null)"
    e2e_check "the screenshot is the window's size (${w}x$h)" \
        [ "${w:-0}" -ge $min_w -a "${w:-0}" -lt 880 -a "${h:-0}" -ge $min_h -a "${h:-0}" -lt 720 ]
    # The whole 3200x1080 desktop fitted into 820 pixels: a quarter of each length. Monitor 1
    # is blue, monitor 2 orange; the red banner across both was painted only after the manual
    # refresh, so only the capture by Ctrl+Alt+J can have brought it into the window.
    local blue orange red
    blue=$(e2e_count_colour "$shot" 2B5797)
    orange=$(e2e_count_colour "$shot" E8A33D)
    red=$(e2e_count_colour "$shot" C0392B)
    e2e_check "the window shows monitor 1 ($blue blue pixels)" [ "${blue:-0}" -gt 40000 ]
    e2e_check "the window shows monitor 2 ($orange orange pixels)" [ "${orange:-0}" -gt 25000 ]
    e2e_check "the window shows the hotkey's grab with the banner ($red red pixels)" \
        [ "${red:-0}" -gt 20000 ]
    # Nothing it started is left: neither in its session nor by the PIDs it names.
    e2e_wait 10 "no process of the run to be left" fr_session_empty
    local pid pids
    pids=$(grep '^  Ended ' "$FR_OUT" | grep -o 'PID [0-9]*' | cut -d' ' -f2)
    e2e_check "it names the processes it ended" [ "$(echo "$pids" | grep -c .)" -eq "$processes" ]
    for pid in $pids; do
        e2e_check "process $pid has ended" e2e_pid_gone "$pid"
    done
    e2e_check "nothing was configured or built" e2e_not fr_logs_of_setup
}

case ${1:?mode} in
headless)
    fr_run -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -- \
        --program "$QV_APP" --screenshot "$E2E_DIR/shot.png"
    e2e_check "the first line says there is no display" \
        [ "$(head -n 1 "$FR_OUT")" = "No X display (DISPLAY is not set): showing Quenvale on a private virtual display instead." ]
    fr_check_demo "$E2E_DIR/shot.png"
    ;;
wayland)
    # A real wlroots session: the private headless sway of the Wayland tests, where scripts/run
    # and the program run as the session's user. What happens there is written to $wl and
    # checked here.
    wl=$E2E_DIR/wayland
    mkdir -p "$wl"
    chmod 711 "$E2E_DIR"
    chmod 1777 "$wl"
    # The sanitizer build's reports are written by the session's user too. Leaks are traced
    # with the slow unwinder: libwayland-client has no frame pointers, and only a whole stack
    # tells Qt's own Wayland leaks (tests/sanitizers/lsan.supp) from ours.
    if [ -d "$E2E_ART/sanitizer" ]; then
        chmod 1777 "$E2E_ART/sanitizer"
        export ASAN_OPTIONS=${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0
    fi
    cat >"$wl/inside.sh" <<'INSIDE'
wl=$1 run=$2 program=$3
env -u DISPLAY XDG_SESSION_TYPE=wayland QUENVALE_ECHO_DIALOGS=1 QUENVALE_LOGS="$wl/logs" \
    "$run" --program "$program" </dev/null >"$wl/run.out" 2>&1 &
pid=$!
echo "$pid" >"$wl/pid"
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
# The program's main window in sway's tree: "PID WIDTH HEIGHT", from the process scripts/run
# became.
main_window() {
    swaymsg -t get_tree | python3 -c 'import json, sys
def walk(n):
    if n.get("pid") == int(sys.argv[1]) and n.get("name") == "Quenvale - 多显示器截屏":
        print(n["pid"], n["rect"]["width"], n["rect"]["height"]); sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin)); sys.exit(1)' "$pid" >"$wl/window"
}
# Without a global hotkey the program first says so in a message box: Return closes it.
end=$((SECONDS + 60))
until main_window; do
    ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null || exit 0
    grep -q "快捷键注册失败" "$wl/run.out" && wtype -s 200 -d 30 -k Return
    sleep 0.5
done
# Closed as its window's close button does.
swaymsg "[pid=$pid] kill" >/dev/null
end=$((SECONDS + 20))
while kill -0 "$pid" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
kill -0 "$pid" 2>/dev/null && exit 0
wait "$pid"
echo $? >"$wl/status"
INSIDE
    bash "$FR_ROOT/tests/harness/sway.sh" --layout two -- \
        bash "$wl/inside.sh" "$wl" "$FR_RUN" "$QV_APP" 2>"$E2E_DIR/sway-session.err"
    session_status=$?
    e2e_check "the headless sway session ran ($(cat "$E2E_DIR/sway-session.err"))" \
        [ "$session_status" = 0 ]
    FR_OUT=$wl/run.out
    e2e_log "scripts/run said:"
    sed 's/^/    /' "$FR_OUT" >&2
    e2e_check "it starts the program on the Wayland display" \
        fr_first_line_is_like "Starting Quenvale on the Wayland display wayland-[0-9]*\."
    e2e_check "it says how to bind the capture key in sway" \
        fr_said_like "bindsym Ctrl\+Alt\+j exec $QV_APP --capture"
    e2e_check "it is the program itself, not a demo" e2e_not fr_said_like "private virtual display"
    e2e_check "the program runs as a Wayland client without a global hotkey" \
        fr_said_like "快捷键注册失败,无法快捷截图"
    win_pid= win_w= win_h=
    [ -s "$wl/window" ] && read -r win_pid win_w win_h <"$wl/window"
    e2e_check "its main window is in sway's tree (${win_w:-?}x${win_h:-?})" \
        [ -n "$win_pid" -a "$win_pid" = "$(cat "$wl/pid" 2>/dev/null)" ]
    e2e_check "closing the window ends scripts/run with status 0 (was $(cat "$wl/status" 2>/dev/null))" \
        [ "$(cat "$wl/status" 2>/dev/null)" = 0 ]
    e2e_check "no process of the run is left" e2e_pid_gone "$(cat "$wl/pid" 2>/dev/null)"
    ;;
unreachable)
    # A display number no server has (no socket, no lock file).
    n=59999
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n - 1)); done
    fr_run -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY=:$n -- \
        --program "$QV_APP" --screenshot "$E2E_DIR/shot.png"
    e2e_check "the first line says the display could not be opened" \
        [ "$(head -n 1 "$FR_OUT")" = "The X display :$n could not be opened: showing Quenvale on a private virtual display instead." ]
    fr_check_demo "$E2E_DIR/shot.png"
    ;;
windows)
    fr_run -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -- \
        --windows --program "$QV_APP" --screenshot "$E2E_DIR/shot.png"
    e2e_check "the first line says there is no display" \
        [ "$(head -n 1 "$FR_OUT")" = "No X display (DISPLAY is not set): showing the Windows program on a private virtual display instead." ]
    fr_check_demo "$E2E_DIR/shot.png" windows
    ;;
desktop)
    e2e_display two 24
    setsid "$FR_RUN" --program "$QV_APP" </dev/null >"$FR_OUT" 2>&1 &
    run_pid=$!
    e2e_own "$run_pid"
    e2e_wait_main_window
    e2e_check "it starts the program on the display" \
        fr_said "Starting Quenvale on the X display $DISPLAY."
    e2e_check "it is the program itself, not a demo" [ "$(grep -c . "$FR_OUT")" -eq 1 ]
    e2e_close_window "$E2E_WIN"
    e2e_wait_exit "$run_pid"
    e2e_expect_eq "scripts/run's exit status after the window closed" 0 "$?"
    ;;
setup)
    # A PATH with every program of the machine but the ones a case takes away, and fakes
    # instead of some. The fake cmake only records that it ran (the tree is never built).
    fake=$E2E_DIR/bin
    mkdir -p "$E2E_DIR/all-bin"
    ln -s -t "$E2E_DIR/all-bin" /usr/bin/*
    ln -s -t "$E2E_DIR/all-bin" /usr/sbin/* 2>/dev/null
    fr_bin() { # fr_bin MISSING...: a fresh fake PATH folder without these programs
        rm -rf "$fake"
        cp -a "$E2E_DIR/all-bin" "$fake"
        local f
        for f in "$@"; do rm -f "$fake/$f"; done
    }
    fr_fake() { # fr_fake NAME BODY: a fake program
        rm -f "$fake/$1"
        printf '#!/bin/bash\n%s\n' "$2" >"$fake/$1"
        chmod +x "$fake/$1"
    }
    not_installed='exit 1'
    installed='for a; do [[ $a == -* ]] || printf "%s\tinstall ok installed\n" "$a"; done'
    user='[ "$1" = -u ] && { echo 1000; exit 0; }; exec /usr/bin/id "$@"'
    cmake_records="echo \"\$*\" >>$E2E_DIR/cmake-calls; exit 0"

    # fr_setup_case NAME "FAILED line (regex)" [LOG-MUST-HAVE]: runs scripts/run with the fake
    # PATH; it must end with status 1, the FAILED line last, a log that exists (and has the
    # text, shown as the first error), and few lines of output.
    fr_setup_case() {
        local name=$1 expected=$2 log_text=${3:-}
        rm -f "$E2E_DIR/cmake-calls"
        rm -rf "$QUENVALE_LOGS"
        fr_run -u DISPLAY PATH="$fake" --
        e2e_check "$name: status 1 (was $FR_STATUS)" [ "$FR_STATUS" = 1 ]
        local last
        last=$(tail -n 1 "$FR_OUT")
        e2e_check "$name: ends with the FAILED line" e2e_matches "$last" "$expected"
        e2e_check "$name: one FAILED line" [ "$(grep -c '^FAILED:' "$FR_OUT")" = 1 ]
        e2e_check "$name: no wall of output ($(grep -c . "$FR_OUT") lines)" \
            [ "$(grep -c . "$FR_OUT")" -le 8 ]
        if [ -n "$log_text" ]; then
            local log=${last##*Full log: }
            e2e_check "$name: the full log is kept ($log)" grep -q -F -- "$log_text" "$log"
            e2e_check "$name: the first error is shown" fr_said_like "^    .*$log_text"
        fi
    }

    fr_bin apt-get
    fr_fake dpkg-query "$not_installed"
    fr_fake cmake "$cmake_records"
    fr_setup_case "no apt-get" \
        '^FAILED: installing [0-9]+ packages: apt-get is not available .*Install them .*: cmake ninja-build '
    e2e_check "no apt-get: nothing was configured" [ ! -e "$E2E_DIR/cmake-calls" ]

    fr_bin sudo
    fr_fake dpkg-query "$not_installed"
    fr_fake id "$user"
    fr_fake cmake "$cmake_records"
    fr_setup_case "no sudo" \
        '^FAILED: installing [0-9]+ Debian packages needs root, and sudo is not installed\. Run this once as root, or have them installed: apt-get install cmake '

    fr_bin
    fr_fake dpkg-query "$not_installed"
    fr_fake id "$user"
    fr_fake sudo 'exit 1'
    fr_fake cmake "$cmake_records"
    fr_setup_case "sudo wants a password" \
        '^FAILED: installing [0-9]+ Debian packages needs root, and sudo asks for a password \(no terminal to type it\)\.'

    # As root, so that no real sudo (which would not take this PATH) is asked.
    fr_bin
    fr_fake dpkg-query "$not_installed"
    fr_fake id '[ "$1" = -u ] && { echo 0; exit 0; }; exec /usr/bin/id "$@"'
    fr_fake apt-get 'for i in $(seq 80); do echo "Get:$i http://deb.example/debian bookworm/main pkg$i"; done
[ "$1" = update ] && exit 0
echo "E: Unable to locate package qt6-base-dev"; exit 100'
    fr_fake cmake "$cmake_records"
    fr_setup_case "apt-get fails" \
        '^FAILED: Installing [0-9]+ Debian packages of scripts/packages\.txt\. Check the network and the apt sources .*\. Full log: .*/apt\.log$' \
        "E: Unable to locate package qt6-base-dev"
    e2e_check "apt-get fails: nothing was configured" [ ! -e "$E2E_DIR/cmake-calls" ]

    fr_bin
    fr_fake dpkg-query "$installed"
    fr_fake cmake 'case "$*" in *--build*) ;; *) exit 0 ;; esac
for i in $(seq 120); do echo "[$i/300] Building CXX object viewer/part$i.cpp.obj"; done
echo "/src/viewer/layout.cpp:12:5: error: expected ; before } token"
echo "   12 |     return x"
echo "      |             ^"
for i in $(seq 40); do echo "more noise $i"; done
exit 1'
    fr_setup_case "the build fails" \
        '^FAILED: Building the Linux program\. If you did not change the sources, please report it with the log\. Full log: .*/build-linux\.log$' \
        "error: expected ; before } token"
    ;;
*)
    e2e_fail "unknown mode $1"
    ;;
esac
e2e_finish
