#!/usr/bin/env bash
# The Windows capture test on a real screen: a private Xvfb with one of the harness's monitor
# layouts, its root painted with what the test expects to see, a Wine prefix for that display,
# and the test executable run under Wine there. Every process started is ended by its PID.
#
#   win32_capture.sh LAYOUT TEST_EXE [gtest options]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../harness/xvfb.sh"
source "$here/../harness/wine-display.sh"

if [ $# -lt 2 ]; then
    echo "usage: $0 LAYOUT TEST_EXE [gtest options]" >&2
    exit 2
fi
layout=$1 exe=$2
shift 2

work=
stop_all() {
    qv_wine_display_stop
    qv_xvfb_stop
    [ -z "$work" ] || rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for tool in convert display import; do
    command -v "$tool" >/dev/null || { echo "$tool (imagemagick) is not installed" >&2; exit 1; }
done
work=$(mktemp -d /tmp/quenvale-win32-capture.XXXXXX)

started=$SECONDS
qv_xvfb_start --layout "$layout" --depth 24
qv_wine_display_start
echo "X server $DISPLAY and Wine prefix ready in $((SECONDS - started)) s" >&2

# The test says what the root must show: "x y width height rrggbb" lines, later on top.
# (Windows programs end their lines with CR LF.)
mapfile -t rects < <(wine "$exe" --paint "$layout" | tr -d '\r')
if [ ${#rects[@]} -eq 0 ]; then
    echo "$exe --paint $layout printed nothing" >&2
    exit 1
fi
draw=()
for rect in "${rects[@]}"; do
    read -r x y w h rgb <<<"$rect"
    draw+=(-fill "#$rgb" -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))")
done
convert -size "${QV_XVFB_WIDTH}x${QV_XVFB_HEIGHT}" xc:black +antialias "${draw[@]}" \
    "png24:$work/root.png"
# display sets the picture as the root's background and exits; its status is 1 even then, so
# the last rectangle painted is read back instead.
display -window root "$work/root.png" || true
read -r x y w h rgb <<<"${rects[-1]}"
shown=$(import -window root -crop "1x1+$x+$y" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1)
if [ "${shown,,}" != "#${rgb,,}" ]; then
    echo "the root was not painted: ($x, $y) shows '$shown', not #$rgb" >&2
    exit 1
fi

started=$SECONDS
status=0
wine "$exe" --layout "$layout" "$@" || status=$?
echo "tests ran in $((SECONDS - started)) s" >&2
exit $status
