#!/usr/bin/env bash
# The Windows program at work under Wine on a private virtual display, so that it can be seen
# on Linux without a Windows machine (scripts/run --windows calls it; see
# scripts/demo-common.sh for what it shows). The Wine prefix is the tests' own
# (tests/harness/wine-display.sh): made once, then copied for each run in a fraction of a
# second.
#
#     scripts/demo-windows.sh PROGRAM.exe SCREENSHOT [PROGRAM-ARGS...]
DEMO_NAME=windows
DEMO_APP_NAME="Quenvale for Windows"
source "$(dirname "${BASH_SOURCE[0]}")/demo-common.sh"
source "$QV_ROOT/tests/harness/wine-display.sh"

DEMO_PROGRAM=${1:?the program, build/windows/quenvale.exe}
DEMO_SCREENSHOT=${2:?the screenshot file}
shift 2

demo_platform_start() {
    if ! qv_wine_template_current; then
        qv_step --takes "about a minute, once" \
            --fix "Check that wine and wine64 are installed (scripts/packages.txt), then run again" \
            "Creating the Wine prefix (Windows settings, Chinese fonts)" wine-prefix qv_wine_template ||
            demo_fail "the Wine prefix could not be made" \
                "Check that wine and wine64 are installed, then run again"
    fi
    demo_step "Starting Wine on that display, in a copy of the prefix made for this run"
    qv_wine_display_start 2>>"$DEMO_LOG" || demo_fail "Wine did not start"
}

demo_platform_stop() {
    # wineserver and every Windows process of the prefix (the program, Wine's services).
    if [ -n "${QV_WINE_DISPLAY_PIDS[0]:-}" ]; then
        DEMO_ENDED+=("wineserver (PID ${QV_WINE_DISPLAY_PIDS[0]})")
    fi
    qv_wine_display_stop
}

demo_spawn_app() {
    qv_wine_display_spawn "$DEMO_PROGRAM" "$@" </dev/null >>"$DEMO_LOG" 2>&1
    DEMO_APP_PID=$QV_WINE_DISPLAY_LAST
}

# Wine's pop-up menus: the program's windows without a name.
demo_menu_count() {
    local w n=0 size
    for w in $(demo_x xdotool search --onlyvisible --classname '^quenvale\.exe$' 2>/dev/null); do
        [ -z "$(demo_x xdotool getwindowname "$w" 2>/dev/null)" ] || continue
        size=$(demo_x xwininfo -id "$w" 2>/dev/null |
            awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w * h }')
        ((${size:-0} > 1)) && n=$((n + 1))
    done
    echo "$n"
}

[ -f "$DEMO_PROGRAM" ] || demo_fail "there is no program at $DEMO_PROGRAM" \
    "Build it first: run scripts/run --windows without --no-build"
demo_tools wine wineserver
demo_run "$DEMO_SCREENSHOT" "$@"
