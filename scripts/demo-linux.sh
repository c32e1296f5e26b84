#!/usr/bin/env bash
# The Linux program at work on a private virtual display, for a machine without an X display
# (scripts/run calls it; see scripts/demo-common.sh for what it shows).
#
#     scripts/demo-linux.sh PROGRAM SCREENSHOT [PROGRAM-ARGS...]
DEMO_NAME=linux
DEMO_APP_NAME=Quenvale
source "$(dirname "${BASH_SOURCE[0]}")/demo-common.sh"

DEMO_PROGRAM=${1:?the program, build/linux/quenvale}
DEMO_SCREENSHOT=${2:?the screenshot file}
shift 2

demo_platform_start() { :; }
demo_platform_stop() { :; }

demo_spawn_app() {
    "$DEMO_PROGRAM" "$@" </dev/null >>"$DEMO_LOG" 2>&1 &
    DEMO_APP_PID=$!
}

# Qt's pop-up menus are the program's windows that the window manager does not manage.
demo_menu_count() {
    local w n=0
    for w in $(demo_x xdotool search --onlyvisible --class '^quenvale$' 2>/dev/null); do
        demo_x xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && n=$((n + 1))
    done
    echo "$n"
}

[ -x "$DEMO_PROGRAM" ] || demo_fail "there is no program at $DEMO_PROGRAM" \
    "Build it first: run scripts/run without --no-build"
demo_tools
demo_run "$DEMO_SCREENSHOT" "$@"
