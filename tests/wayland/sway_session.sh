#!/usr/bin/env bash
# Runs one command as a client of a private headless sway and ends sway (by its PID) after
# it, whatever happens:
#     sway_session.sh --layout two|turned -- COMMAND ARGS...
# Layouts (outputs in sway's order, each a solid colour; in `turned` a second output that
# shows a picture with known corners):
#     two     HEADLESS-1 1920x1080 at 0,0 blue 0000FF; HEADLESS-2 1280x1024 at 1920,0 00FFFF
#     turned  as two, but HEADLESS-2 turned by 90 degrees (1024x1280 upright) and showing a
#             1024x1280 picture: 00FFFF with a red FF0000 square of 64 pixels at its top-left
# The command sees QV_OUTPUTS ("X,Y,W,H,RRGGBB;..." upright, in sway's order) and
# QV_MARKER ("OUTPUT_INDEX,SIZE,RRGGBB" for a marker at an output's upright top-left, or
# empty). sway refuses to run as root: as root, sway and the command run as the user
# $QV_SWAY_USER (default qvsway, created when missing) with a private 0700 runtime folder.
set -euo pipefail

layout=two
while [ $# -gt 0 ]; do
    case $1 in
    --layout) layout=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "sway_session.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

user=${QV_SWAY_USER:-qvsway}
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    id "$user" >/dev/null 2>&1 || useradd -m "$user"
    as_user=(runuser -u "$user" --)
fi
dir=$(mktemp -d /tmp/qv-wl.XXXXXX)
runtime=$dir/runtime
mkdir -m 700 "$runtime"
chmod 755 "$dir"
[ ${#as_user[@]} -eq 0 ] || chown "$user" "$runtime"

sway_pid=
cleanup() {
    if [ -n "$sway_pid" ]; then
        kill "$sway_pid" 2>/dev/null || true
        wait "$sway_pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

config=$dir/config
second="output HEADLESS-2 mode 1280x1024 position 1920,0 bg #00FFFF solid_color"
marker=
outputs="0,0,1920,1080,0000FF;1920,0,1280,1024,00FFFF"
if [ "$layout" = turned ]; then
    convert -size 1024x1280 xc:'#00FFFF' -fill '#FF0000' -draw 'rectangle 0,0 63,63' \
        "PNG24:$dir/turned.png"
    chmod 644 "$dir/turned.png"
    second="output HEADLESS-2 mode 1280x1024 position 1920,0 transform 90 bg $dir/turned.png center"
    outputs="0,0,1920,1080,0000FF;1920,0,1024,1280,00FFFF"
    marker="1,64,FF0000"
fi
cat >"$config" <<CONFIG
output HEADLESS-1 mode 1920x1080 position 0,0 bg #0000FF solid_color
$second
default_border none
for_window [title="^Quenvale"] floating enable
CONFIG
chmod 644 "$config"

env_vars=(XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman
    WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 HOME="$dir")
"${as_user[@]}" env -i PATH="$PATH" "${env_vars[@]}" sway -c "$config" >"$dir/sway.log" 2>&1 &
sway_pid=$!

socket=
end=$((SECONDS + 20))
while [ -z "$socket" ]; do
    for s in "$runtime"/wayland-*; do
        case $s in *.lock) ;; *) [ -S "$s" ] && socket=$(basename "$s") ;; esac
    done
    if ((SECONDS >= end)) || ! kill -0 "$sway_pid" 2>/dev/null; then
        echo "sway_session.sh: sway did not start" >&2
        cat "$dir/sway.log" >&2
        exit 1
    fi
    [ -n "$socket" ] || sleep 0.05
done
swaysock=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1 || true)
# The backgrounds are drawn by swaybg clients: wait until grim sees each output's colour.
grim_env=("${as_user[@]}" env XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket")
end=$((SECONDS + 20))
until "${grim_env[@]}" grim -t ppm -o HEADLESS-1 - 2>/dev/null | tail -c 3 | od -An -tx1 |
    grep -q "00 00 ff" &&
    "${grim_env[@]}" grim -t ppm -o HEADLESS-2 - 2>/dev/null | tail -c 3 | od -An -tx1 |
    grep -q "00 ff ff"; do
    if ((SECONDS >= end)); then
        echo "sway_session.sh: the outputs never showed their backgrounds" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
"${as_user[@]}" env XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" SWAYSOCK="$swaysock" \
    PATH="$PATH" QV_OUTPUTS="$outputs" QV_MARKER="$marker" QV_SESSION_DIR="$dir" \
    "$@" || status=$?
exit $status
