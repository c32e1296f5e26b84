# shellcheck shell=bash
# Shared by scripts/demo-linux.sh and scripts/demo-windows.sh, which show a program at work
# where there is no X display to show it on: a private X server with two monitors and openbox
# (the tests' harness, tests/harness/xvfb.sh), a desktop painted so that each monitor can be
# told apart, the program driven with xdotool as a person would drive it (the whole desktop
# fitted into the window, a manual refresh, a capture by the hotkey), a screenshot of its
# window, and every process started here ended by its PID, pass or fail.
#
# The demo script sets DEMO_NAME (linux, windows) and DEMO_APP_NAME, sources this file, and
# provides demo_platform_start, demo_spawn_app (sets DEMO_APP_PID), demo_menu_count and
# demo_platform_stop. Its output: one line per step; the whole detail in $DEMO_LOG.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Each step checks its own result and ends the demo with one clear line.
set +e
source "$QV_ROOT/tests/harness/xvfb.sh"

DEMO_LOG=$QV_LOGS/demo-$DEMO_NAME.log
DEMO_DIR=$(mktemp -d /tmp/quenvale-demo.XXXXXX)
DEMO_APP_PID=
DEMO_WIN=
DEMO_STEP=0
DEMO_FAILURE=
DEMO_TODO=
DEMO_ENDED=() # "what (PID n)" of each process ended at the end
DEMO_SHOT=
DEMO_DEADLINE=${DEMO_DEADLINE:-30}
: >"$DEMO_LOG"

# The desktop: two monitors side by side (the harness's "two" layout).
readonly DEMO_DESKTOP_W=3200 DEMO_DESKTOP_H=1080
readonly DEMO_BLUE=2b5797 DEMO_ORANGE=e8a33d DEMO_RED=c0392b
# Places of the desktop the demo looks at in the window: monitor 1's plain blue, below the
# names, and the banner that only the hotkey's grab shows.
readonly DEMO_PLAIN_X=200 DEMO_PLAIN_Y=1000 DEMO_BANNER_X=200 DEMO_BANNER_Y=810

demo_log() { printf '%s %s\n' "$(date +%T)" "$*" >>"$DEMO_LOG"; }

demo_step() {
    DEMO_STEP=$((DEMO_STEP + 1))
    qv_say "  $DEMO_STEP. $*"
    demo_log "step $DEMO_STEP: $*"
}

# demo_fail WHAT [TODO]: ends the demo; the trap ends every process, then prints the FAILED
# line.
demo_fail() {
    DEMO_FAILURE=$1
    DEMO_TODO=${2:-Run it again; if it fails again, please report it with the log}
    demo_log "FAILED: $1"
    if [ -n "${QV_XVFB_DIR:-}" ]; then
        import -window root "$QV_LOGS/demo-$DEMO_NAME-failure.png" >/dev/null 2>&1 &&
            demo_log "the screen at the failure: $QV_LOGS/demo-$DEMO_NAME-failure.png"
    fi
    exit 1
}

# demo_wait SECONDS WHAT COMMAND...: until the command succeeds, or fails the demo with
# "WHAT did not happen within SECONDS s".
demo_wait() {
    local seconds=$1 what=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < end)) || demo_fail "$what did not happen within $seconds s"
        sleep 0.1
    done
}

# X tools called over and over, each with a deadline of its own.
demo_x() { timeout 15 "$@"; }

demo_tools() {
    local tool missing=()
    for tool in Xvfb openbox xdotool xwininfo xdpyinfo xrandr import convert display "$@"; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        demo_fail "the demo needs programs that are not installed: ${missing[*]}" \
            "Run scripts/run without --no-build (it installs scripts/packages.txt), or apt-get install xvfb openbox xdotool x11-utils x11-xserver-utils imagemagick"
    fi
}

demo_end() {
    local status=$?
    trap - EXIT INT TERM
    trap '' PIPE
    if [ -n "$DEMO_APP_PID" ] && kill -0 "$DEMO_APP_PID" 2>/dev/null; then
        kill "$DEMO_APP_PID" 2>/dev/null
        qv_wait 5 qv_gone "$DEMO_APP_PID" || kill -KILL "$DEMO_APP_PID" 2>/dev/null
    fi
    [ -n "$DEMO_APP_PID" ] && DEMO_ENDED+=("$DEMO_APP_NAME (PID $DEMO_APP_PID)")
    demo_platform_stop
    local names=(Xvfb openbox) i
    for ((i = ${#QV_XVFB_PIDS[@]} - 1; i >= 0; --i)); do
        DEMO_ENDED+=("${names[i]} (PID ${QV_XVFB_PIDS[i]})")
    done
    qv_xvfb_stop
    rm -rf "$DEMO_DIR"
    local n=${#DEMO_ENDED[@]}
    if ((n > 0)); then
        local text=${DEMO_ENDED[0]}
        for ((i = 1; i < n; ++i)); do
            if ((i == n - 1)); then text+=" and ${DEMO_ENDED[i]}"; else text+=", ${DEMO_ENDED[i]}"; fi
        done
        qv_say "  Ended $text."
    fi
    if [ -n "$DEMO_FAILURE" ]; then
        qv_say "FAILED: $DEMO_FAILURE. $DEMO_TODO. Full log: $DEMO_LOG"
        exit 1
    fi
    if ((status != 0)); then
        qv_say "FAILED: the demo was interrupted. Full log: $DEMO_LOG"
        exit "$status"
    fi
    qv_say "Screenshot of the $DEMO_APP_NAME window: $DEMO_SHOT"
    exit 0
}
trap demo_end EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Output piped into a program that has gone (`scripts/run | head`): end as on a signal.
trap 'exit 141' PIPE

# demo_paint_desktop FILE [BANNER]: the desktop picture, each monitor in its colour with its
# name and size, and optionally a red banner across both.
demo_paint_desktop() {
    local file=$1 banner=${2:-} font=() args
    local wqy=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
    [ -f "$wqy" ] && font=(-font "$wqy")
    args=(-size "${DEMO_DESKTOP_W}x${DEMO_DESKTOP_H}" "xc:#$DEMO_BLUE"
        -fill "#$DEMO_ORANGE" -draw 'rectangle 1920,0 3199,1023'
        -fill '#202020' -draw 'rectangle 1920,1024 3199,1079')
    if [ -n "$banner" ]; then
        args+=(-fill "#$DEMO_RED" -draw 'rectangle 0,720 3199,899')
    fi
    args+=("${font[@]}" -fill white -pointsize 150
        -annotate +160+330 'Monitor 1' -annotate +2080+330 'Monitor 2'
        -pointsize 90 -annotate +170+480 '1920 x 1080' -annotate +2090+480 '1280 x 1024')
    if [ -n "$banner" ]; then
        args+=(-pointsize 110 -annotate +700+850 "$banner")
    fi
    convert "${args[@]}" -depth 8 "$file" 2>>"$DEMO_LOG"
}

demo_root_pixel() {
    demo_x import -window root -crop "1x1+$1+$2" +repage -depth 8 -format '%[hex:p{0,0}]' info: \
        2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
}

# demo_show_desktop FILE X Y RRGGBB: the picture as the root window's background, once the
# screen shows it at (X, Y).
demo_show_desktop() {
    display -window root "$1" >>"$DEMO_LOG" 2>&1
    demo_wait 10 "the desktop picture on the screen" demo_root_pixel_is "$2" "$3" "$4"
}

demo_root_pixel_is() { [ "$(demo_root_pixel "$1" "$2")" = "$3" ]; }

demo_window_pixel() {
    demo_x import -window "$DEMO_WIN" -crop "1x1+$1+$2" +repage -depth 8 -format '%[hex:p{0,0}]' \
        info: 2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
}

demo_window_pixel_is() { [ "$(demo_window_pixel "$1" "$2")" = "$3" ]; }

# "WIDTH HEIGHT" of the window (its client area, as X has it).
demo_client_size() {
    demo_x xwininfo -id "$DEMO_WIN" 2>/dev/null |
        awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }'
}

# demo_canvas_point X Y: where a desktop point shows in the window while the whole desktop is
# fitted into it proportionally from its top-left corner.
demo_canvas_point() {
    local w h
    read -r w h <<<"$(demo_client_size)"
    if ((w * DEMO_DESKTOP_H <= h * DEMO_DESKTOP_W)); then
        echo $(($1 * w / DEMO_DESKTOP_W)) $(($2 * w / DEMO_DESKTOP_W))
    else
        echo $(($1 * h / DEMO_DESKTOP_H)) $(($2 * h / DEMO_DESKTOP_H))
    fi
}

# demo_expect_canvas WHAT X Y RRGGBB: waits until the window shows the desktop point's colour.
demo_expect_canvas() {
    local x y
    read -r x y <<<"$(demo_canvas_point "$2" "$3")"
    demo_wait "$DEMO_DEADLINE" "$1" demo_window_pixel_is "$x" "$y" "$4"
}

demo_viewable() { demo_x xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

demo_find_main_window() {
    local w
    for w in $(demo_x xdotool search --onlyvisible --name '^Quenvale - ' 2>/dev/null); do
        demo_viewable "$w" && echo "$w" && return 0
    done
    return 1
}

demo_has_focus() { [ "$(demo_x xdotool getwindowfocus 2>/dev/null)" = "$DEMO_WIN" ]; }

demo_focus() {
    xdotool windowactivate "$DEMO_WIN" 2>/dev/null
    demo_wait 10 "the window taking the focus" demo_has_focus
}

demo_menu_count_is() { [ "$(demo_menu_count)" -eq "$1" ]; }

# demo_choose KEY...: right-clicks the picture, waits for the menu and goes to the item with
# the keys (the menu opens with nothing selected, a sub-menu with its first item selected).
demo_choose() {
    demo_wait 10 "the menu closing" demo_menu_count_is 0
    xdotool mousemove --window "$DEMO_WIN" 40 40 click 3
    demo_wait 10 "the menu opening on a right-click" demo_menu_count_is 1
    local key
    for key in "$@"; do
        xdotool key "$key"
        if [ "$key" = Right ]; then
            demo_wait 10 "the sub-menu opening" demo_menu_count_is 2
        fi
    done
    xdotool key Return
    demo_wait 10 "the menu closing after the choice" demo_menu_count_is 0
}

demo_app_alive() { kill -0 "$DEMO_APP_PID" 2>/dev/null; }
demo_app_gone() { ! demo_app_alive; }

# The whole run: the display, the program, the two grabs, the screenshot, the end.
demo_run() {
    DEMO_SHOT=$1
    shift
    demo_step "Starting a private X server (Xvfb) with two monitors side by side, 1920x1080 and 1280x1024, and the openbox window manager"
    qv_xvfb_start --layout two --wm 2>>"$DEMO_LOG" ||
        demo_fail "the private X server (Xvfb with openbox) did not start"
    demo_log "display $DISPLAY, monitors $QV_XVFB_MONITORS"
    # The program runs on this X server only, whatever session the shell belongs to.
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
        export XDG_RUNTIME_DIR=$DEMO_DIR/runtime
        mkdir -m 700 "$XDG_RUNTIME_DIR"
    fi

    demo_step "Painting the desktop: monitor 1 blue, monitor 2 orange, each with its name"
    demo_paint_desktop "$DEMO_DIR/desktop.ppm" || demo_fail "ImageMagick could not paint the desktop picture"
    demo_show_desktop "$DEMO_DIR/desktop.ppm" "$DEMO_PLAIN_X" "$DEMO_PLAIN_Y" "$DEMO_BLUE"

    demo_platform_start
    demo_spawn_app "$@"
    demo_step "Started $DEMO_APP_NAME (PID $DEMO_APP_PID); waiting for its window"
    local end=$((SECONDS + 60))
    until DEMO_WIN=$(demo_find_main_window); do
        demo_app_alive || demo_fail "$DEMO_APP_NAME ended before its window appeared"
        ((SECONDS < end)) || demo_fail "the window of $DEMO_APP_NAME did not appear within 60 s"
        sleep 0.1
    done
    qv_say "     its window is up: \"$(demo_x xdotool getwindowname "$DEMO_WIN")\""
    demo_focus

    demo_step "Right-click > 显示模式 > 按比例调整: the whole desktop, fitted into the window"
    demo_choose Down Down Down Down Down Down Right Down
    demo_step "Right-click > 手动刷新: one grab of the whole desktop"
    demo_choose Down Down Down Down
    demo_expect_canvas "the manual refresh showing the desktop in the window" \
        "$DEMO_PLAIN_X" "$DEMO_PLAIN_Y" "$DEMO_BLUE"

    local when
    when=$(date +%T)
    demo_step "A red banner on the desktop, then Ctrl+Alt+J: the window hides, grabs the desktop and comes back with the grab"
    demo_paint_desktop "$DEMO_DIR/desktop2.ppm" "Ctrl+Alt+J at $when" ||
        demo_fail "ImageMagick could not paint the desktop picture"
    demo_show_desktop "$DEMO_DIR/desktop2.ppm" "$DEMO_BANNER_X" "$DEMO_BANNER_Y" "$DEMO_RED"
    demo_focus
    xdotool key ctrl+alt+j
    demo_expect_canvas "the capture by Ctrl+Alt+J (the window showing the banner)" \
        "$DEMO_BANNER_X" "$DEMO_BANNER_Y" "$DEMO_RED"
    demo_wait 10 "the window coming back after the capture" demo_viewable "$DEMO_WIN"

    mkdir -p "$(dirname "$DEMO_SHOT")"
    demo_x import -frame -window "$DEMO_WIN" "$DEMO_SHOT" 2>>"$DEMO_LOG" ||
        demo_fail "no screenshot of the window could be taken"
    demo_step "Screenshot of the window, with its title bar: $(identify -format '%wx%h' "$DEMO_SHOT" 2>/dev/null) pixels"

    demo_step "Closing $DEMO_APP_NAME with Alt+F4"
    demo_focus
    xdotool key alt+F4
    demo_wait 20 "$DEMO_APP_NAME ending after Alt+F4" demo_app_gone
    wait "$DEMO_APP_PID" 2>/dev/null
    local status=$?
    ((status == 0)) || demo_fail "$DEMO_APP_NAME ended with status $status"
}
