#!/usr/bin/env bash
# Whole-desktop grab on a private headless sway (two outputs, 3200 x 1080, pixman renderer):
#   - in process, N grabs on one connection each: the program's capture (grab_once ROUNDS:
#     the copies, conversion into the block, the BMP) against the floor of the same protocol
#     (a bare client that copies every output into wl_shm buffers kept between grabs, and
#     nothing else), and ours / floor of the medians: wlroots' screen copy
#     (screencopy_floor) everywhere, and on a sway that offers it the standard capture
#     (image_copy_floor, ext-image-copy-capture-v1), which the program then takes; the
#     screen-copy floor with a fresh buffer for every copy; each floor's time split into
#     asking for the buffer and waiting for "ready" (the compositor's next frame);
#   - the compositor's CPU time per grab (sway renders each output with pixman for a copy),
#     which the machine's load does not stretch as it stretches wall time;
#   - the floor's wait for "ready" with the outputs at 30, 60 and 120 Hz: the part of a grab
#     that is the headless output's frame pacing;
#   - as processes (start, connect, grab, exit): grab_once and the floors.
# Prints the median and the spread of N runs each, and the load average before and after.
#     bench/run-wayland-grab-bench.sh BUILD_DIR [N] [ROOT]   (BUILD_DIR: build/linux; ROOT:
#     the sway of a root of tests/harness/roots.sh, forky for sway 1.12)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "$1")
runs=${2:-30}
root=()
[ -z "${3:-}" ] || root=(--root "$3")
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
bash "$here/../tests/harness/sway.sh" --layout two "${root[@]}" -- bash -c '
runs=$1 grab_once=$2/bench/grab_once
screencopy_floor=$2/bench/screencopy_floor image_copy_floor=$2/bench/image_copy_floor
out=$XDG_RUNTIME_DIR/grab.bmp
echo "$QV_SWAY_COMPOSITOR"
# The socket is sway-ipc.UID.PID.sock.
sway_pid=${SWAYSOCK%.sock}
sway_pid=${sway_pid##*.}
sway_cpu_us() { awk -v hz="$(getconf CLK_TCK)" "{ printf \"%d\", (\$14 + \$15) * 1000000 / hz }" "/proc/$sway_pid/stat"; }
# stats NAME < microseconds, one a line: the median line; the median in ms to stdout.
stats() {
    sort -n | awk -v name="$1" "{ t[NR] = \$1 }
        END { m = t[int((NR + 1) / 2)] / 1000
              printf \"%-46s median %8.2f ms   min %8.2f   max %8.2f   (%d)\n\",
                     name, m, t[1] / 1000, t[NR] / 1000, NR > \"/dev/stderr\"
              printf \"%.3f\n\", m }"
}
time_runs() {
    local name=$1 i start
    shift
    for ((i = 0; i < runs; ++i)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        echo $((($(date +%s%N) - start) / 1000))
    done | stats "$name" >/dev/null
}
# pair PROTOCOL FLOOR [VARIABLE=VALUE]: the program (through PROTOCOL, as the variable makes
# it choose) against the floor of that protocol, in one process each.
pair() {
    local protocol=$1 floor_bin=$2 s0 s1 s2 ours floor
    shift 2
    echo "in process, $runs grabs on one connection, through $protocol:"
    s0=$(sway_cpu_us)
    env "$@" QUENVALE_DEBUG=1 "$grab_once" "$out" $((runs + 1)) >"$XDG_RUNTIME_DIR/ours" \
        2>"$XDG_RUNTIME_DIR/ours.err"
    s1=$(sway_cpu_us)
    grep -q "through $protocol\$" "$XDG_RUNTIME_DIR/ours.err" ||
        { echo "  the program did not copy through $protocol" >&2; return 1; }
    "$floor_bin" "$runs" >"$XDG_RUNTIME_DIR/floor"
    s2=$(sway_cpu_us)
    ours=$(cut -d" " -f2 "$XDG_RUNTIME_DIR/ours" | stats "  ours (grab_once: capture + conversion)")
    floor=$(cut -d" " -f2 "$XDG_RUNTIME_DIR/floor" | stats "  floor ($(basename "$floor_bin"))")
    cut -d" " -f3 "$XDG_RUNTIME_DIR/floor" | stats "    floor: asking for the buffers" >/dev/null
    cut -d" " -f4 "$XDG_RUNTIME_DIR/floor" | stats "    floor: waiting for ready (frames)" >/dev/null
    awk -v o="$ours" -v f="$floor" "BEGIN { printf \"  ours / floor: %.2f\n\", o / f }"
    cut -d" " -f3 "$XDG_RUNTIME_DIR/ours" | stats "  ours: CPU time of the grabbing process" >/dev/null
    cut -d" " -f5 "$XDG_RUNTIME_DIR/floor" | stats "  floor: CPU time of the grabbing process" >/dev/null
    awk -v a=$((s1 - s0)) -v b=$((s2 - s1)) -v n="$runs" "BEGIN {
        printf \"  sway CPU time per grab: ours %.2f ms, floor %.2f ms (mean)\n\",
               a / n / 1000, b / n / 1000 }"
}
standard=0
if [ -x "$image_copy_floor" ] && "$image_copy_floor" >/dev/null 2>&1; then
    standard=1
    pair ext_image_copy_capture_manager_v1 "$image_copy_floor"
    pair zwlr_screencopy_manager_v1 "$screencopy_floor" QUENVALE_WAYLAND_CAPTURE=screencopy
else
    pair zwlr_screencopy_manager_v1 "$screencopy_floor"
fi
s0=$(sway_cpu_us)
"$screencopy_floor" "$runs" fresh >"$XDG_RUNTIME_DIR/fresh"
s1=$(sway_cpu_us)
cut -d" " -f2 "$XDG_RUNTIME_DIR/fresh" | stats "  screen-copy floor, a fresh buffer per copy" >/dev/null
cut -d" " -f5 "$XDG_RUNTIME_DIR/fresh" | stats "  fresh floor: CPU time of the grabbing process" >/dev/null
awk -v a=$((s1 - s0)) -v n="$runs" "BEGIN {
    printf \"  sway CPU time per grab, fresh floor: %.2f ms (mean)\n\", a / n / 1000 }"
floor_bin=$screencopy_floor
((standard)) && floor_bin=$image_copy_floor
echo "the floor ($(basename "$floor_bin")) waiting for ready at each refresh rate:"
for hz in 30 60 120; do
    swaymsg output HEADLESS-1 mode 1920x1080@${hz}Hz >/dev/null
    swaymsg output HEADLESS-2 mode 1280x1024@${hz}Hz >/dev/null
    "$floor_bin" "$runs" | cut -d" " -f4 | stats "  ${hz} Hz (two outputs, one frame each)" >/dev/null
done
swaymsg output HEADLESS-1 mode 1920x1080@60Hz >/dev/null
swaymsg output HEADLESS-2 mode 1280x1024@60Hz >/dev/null
echo "as processes, $runs runs each:"
time_runs "  grab_once (program capture, BMP)" "$grab_once" "$out"
time_runs "  screencopy_floor" "$screencopy_floor"
((standard == 0)) || time_runs "  image_copy_floor" "$image_copy_floor"
' bench "$runs" "$build" 2>&1
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
