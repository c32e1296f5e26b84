#!/usr/bin/env bash
# The client side of capture_trigger.sh, run inside the sway session as its user.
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
window_rect() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if (n.get("name") or "").startswith("Quenvale") and n.get("pid"):
        r = n["rect"]; print(r["x"], r["y"], r["width"], r["height"], n["name"]); sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin)); sys.exit(1)'
}
pixel() { grim -t ppm -g "$1,$2 1x1" - | tail -c 3 | od -An -tx1 | tr -d ' \n'; }

QUENVALE_ECHO_DIALOGS=1 "$program" >"$log" 2>&1 &
app_pid=$!
if wait_for 30 grep -q "快捷键注册失败,无法快捷截图" "$log"; then
    pass "no global hotkey: the failure message"
else
    fail "no hotkey failure message"; cat "$log" >&2; exit 1
fi
# The message box has the keyboard: Return closes it, then the window opens.
wait_for 30 bash -c 'wtype -s 200 -d 30 -k Return; sleep 0.5; '"$(declare -f window_rect)"'; window_rect >/dev/null' ||
    { fail "the window never opened"; exit 1; }
read -r wx wy ww wh title < <(window_rect)
[ "$title" = "Quenvale - 多显示器截屏" ] && pass "title without hotkey" || fail "title is '$title'"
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
if wait_for 20 bash -c "[ \"\$(grim -t ppm -g '$px,$py 1x1' - | tail -c 3 | od -An -tx1 | tr -d ' \n')\" = 0000ff ]"; then
    pass "the running program captured: the canvas shows the desktop without the window"
else
    fail "after --capture the canvas shows $(pixel $px $py), not the blue desktop"
fi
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
