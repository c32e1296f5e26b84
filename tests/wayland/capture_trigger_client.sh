#!/usr/bin/env bash
# The client side of capture_trigger.sh, run inside the compositor's session as its user. On
# sway the window is found in sway's tree and the screen read by its screenshot tool; labwc
# has neither: the harness places the window (QV_SWAY_WINDOW_AT) and the screen is read
# through the program's own capture (QV_DESKTOP_PIXELS), whose colours wayland_capture_test
# proves on the same compositor.
set -uo pipefail
program=$1
log=$XDG_RUNTIME_DIR/program.log
app_pid=
failures=0
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$app_pid" ] || wait "$app_pid" 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}
sway_window_rect() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if (n.get("name") or "").startswith("Quenvale") and n.get("pid"):
        r, w = n["rect"], n["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"], n["name"]); sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin)); sys.exit(1)'
}
if [ -n "${SWAYSOCK:-}" ]; then
    window_rect() { sway_window_rect; }
    pixel() { grim -t ppm -g "$1,$2 1x1" - | tail -c 3 | od -An -tx1 | tr -d ' \n'; }
else
    # The part of the window the checks rely on, 400 x 400 from its corner: seen white
    # (its canvas) before the capture. No title can be read.
    window_rect() {
        local x y
        IFS=, read -r x y <<<"$QV_SWAY_WINDOW_AT"
        [ "$(pixel $((x + 5)) $((y + 5)))$(pixel $((x + 399)) $((y + 399)))" = ffffffffffff ] &&
            echo "$x $y 400 400"
    }
    pixel() { "$QV_DESKTOP_PIXELS" "$1,$2" | tr 'A-F' 'a-f'; }
fi

QUENVALE_ECHO_DIALOGS=1 QUENVALE_DEBUG=1 QT_WAYLAND_DISABLE_WINDOWDECORATION=1 "$program" \
    >"$log" 2>&1 &
app_pid=$!
if wait_for 30 grep -q "快捷键注册失败,无法快捷截图" "$log"; then
    pass "no global hotkey: the failure message"
else
    fail "no hotkey failure message"; cat "$log" >&2; exit 1
fi
# The message box has the keyboard: Return closes it, then the window opens.
wait_for 30 bash -c 'wtype -s 200 -d 30 -k Return; sleep 0.5; '"$(declare -f window_rect sway_window_rect pixel)"'; window_rect >/dev/null' ||
    { fail "the window never opened"; exit 1; }
read -r wx wy ww wh title < <(window_rect)
if [ -n "${SWAYSOCK:-}" ]; then
    [ "$title" = "Quenvale - 多显示器截屏" ] && pass "title without hotkey" || fail "title is '$title'"
fi
socket=$XDG_RUNTIME_DIR/quenvale-capture.socket
wait_for 10 test -S "$socket" && pass "trigger socket exists" || fail "no trigger socket"
[ "$(stat -c %a "$socket")" = 600 ] && pass "socket mode 0600" || fail "socket mode $(stat -c %a "$socket")"

# A point of the canvas that, once the desktop grab is shown 1:1 from its corner, shows a
# desktop point that the window itself covered: blue there means the window was not in its
# own grab.
px=$((wx + ww * 3 / 4)) py=$((wy + wh * 3 / 4))
gx=$((ww * 3 / 4)) gy=$((wh * 3 / 4))
if [ $((wx)) -le $gx ] && [ $gx -lt $((wx + ww)) ] && [ $((wy)) -le $gy ] && [ $gy -lt $((wy + wh)) ]; then
    pass "the sampled desktop point lies under the window"
else
    fail "layout: the sampled point $gx,$gy is not under the window $wx,$wy ${ww}x$wh"
fi
[ "$(pixel $px $py)" = ffffff ] && pass "canvas white before the capture" ||
    fail "canvas before the capture: $(pixel $px $py)"

start=$SECONDS
if timeout 20 "$program" --capture; then
    pass "--capture handed over and ended ($((SECONDS - start)) s)"
else
    fail "--capture did not end with status 0"
fi
# The window is back with the grab at the canvas's corner (output 1's red top-left marker,
# where the desktop itself is blue), and the sampled point shows the desktop, not the window.
shows_desktop() { [ "$(pixel $((wx + 5)) $((wy + 5))) $(pixel $px $py)" = "ff0000 0000ff" ]; }
if wait_for 20 shows_desktop; then
    pass "the running program captured: the canvas shows the desktop without the window"
else
    fail "after --capture the canvas shows $(pixel $((wx + 5)) $((wy + 5))) at its corner and" \
        "$(pixel $px $py) under the window, not the red marker and the blue desktop"
fi
grep -qxF "quenvale: the wlroots capture copies the outputs through $QV_CAPTURE_PROTOCOL" "$log" &&
    pass "the grab went through $QV_CAPTURE_PROTOCOL" ||
    fail "QUENVALE_DEBUG does not name $QV_CAPTURE_PROTOCOL: $(grep 'wlroots capture' "$log")"
kill -0 "$app_pid" 2>/dev/null && pass "one program still runs" || fail "the program ended"
# Other sessions of the same user may run programs of their own: only this session's count.
ours_besides() {
    local p
    for p in $(pgrep -u "$(id -u)" -x quenvale); do
        [ "$p" != "$1" ] && tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null |
            grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && return 0
    done
    return 1
}
ours_besides "$app_pid" && fail "a second program stayed" || true

kill "$app_pid"
wait "$app_pid" 2>/dev/null
# Ended by a signal, it leaves its socket behind: no instance answers there now, so
# --capture starts the program normally, and that one takes the socket over.
QUENVALE_ECHO_DIALOGS=1 "$program" --capture >"$log" 2>&1 &
app_pid=$!
wait_for 30 grep -q "快捷键注册失败,无法快捷截图" "$log" &&
    pass "--capture without a running program starts it" ||
    fail "--capture without a running program did not start it"
exit $((failures > 0))
