#!/usr/bin/env bash
# Whole-desktop grab on a private headless sway (two outputs, 3200 x 1080, pixman renderer):
#   - in process, N grabs on one connection each: the program's capture (grab_once ROUNDS:
#     screen copy, conversion into the block, the BMP) against the floor (screencopy_floor:
#     screen copy into wl_shm buffers kept between grabs, nothing else), and ours / floor of
#     the medians; the same floor with a fresh buffer for every copy; the floor's
#     time split into asking for the buffer and waiting for "ready" (the compositor's next
#     frame);
#   - the compositor's CPU time per grab (sway renders each output with pixman for a copy),
#     which the machine's load does not stretch as it stretches wall time;
#   - the floor's wait for "ready" with the outputs at 30, 60 and 120 Hz: the part of a grab
#     that is the headless output's frame pacing;
#   - as processes (start, connect, grab, exit): grab_once, screencopy_floor and grim.
# Prints the median and the spread of N runs each, and the load average before and after.
#     bench/run-wayland-grab-bench.sh BUILD_DIR [N]      (BUILD_DIR: build/linux)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "$1")
runs=${2:-30}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
bash "$here/../tests/harness/sway.sh" --layout two -- bash -c '
runs=$1 grab_once=$2/bench/grab_once floor_bin=$2/bench/screencopy_floor
out=$XDG_RUNTIME_DIR/grab.bmp
# The socket is sway-ipc.UID.PID.sock.
sway_pid=${SWAYSOCK%.sock}
sway_pid=${sway_pid##*.}
sway_cpu_us() { awk -v hz="$(getconf CLK_TCK)" "{ printf \"%d\", (\$14 + \$15) * 1000000 / hz }" "/proc/$sway_pid/stat"; }
# stats NAME < microseconds, one a line: the median line; the median in ms to stdout.
stats() {
    sort -n | awk -v name="$1" "{ t[NR] = \$1 }
        END { m = t[int((NR + 1) / 2)] / 1000
              printf \"%-40s median %8.2f ms   min %8.2f   max %8.2f   (%d)\n\",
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
echo "in process, $runs grabs on one connection:"
s0=$(sway_cpu_us)
"$grab_once" "$out" $((runs + 1)) >"$XDG_RUNTIME_DIR/ours"
s1=$(sway_cpu_us)
"$floor_bin" "$runs" >"$XDG_RUNTIME_DIR/floor"
s2=$(sway_cpu_us)
"$floor_bin" "$runs" fresh >"$XDG_RUNTIME_DIR/fresh"
s3=$(sway_cpu_us)
ours=$(cut -d" " -f2 "$XDG_RUNTIME_DIR/ours" | stats "  ours (grab_once: capture + conversion)")
floor=$(cut -d" " -f2 "$XDG_RUNTIME_DIR/floor" | stats "  floor (screencopy_floor)")
cut -d" " -f3 "$XDG_RUNTIME_DIR/floor" | stats "    floor: asking for the buffers" >/dev/null
cut -d" " -f4 "$XDG_RUNTIME_DIR/floor" | stats "    floor: waiting for ready (frames)" >/dev/null
awk -v o="$ours" -v f="$floor" "BEGIN { printf \"  ours / floor: %.2f\n\", o / f }"
cut -d" " -f2 "$XDG_RUNTIME_DIR/fresh" | stats "  floor, a fresh buffer per copy" >/dev/null
cut -d" " -f3 "$XDG_RUNTIME_DIR/ours" | stats "  ours: CPU time of the grabbing process" >/dev/null
cut -d" " -f5 "$XDG_RUNTIME_DIR/floor" | stats "  floor: CPU time of the grabbing process" >/dev/null
cut -d" " -f5 "$XDG_RUNTIME_DIR/fresh" | stats "  fresh floor: CPU time of the grabbing process" >/dev/null
awk -v a=$((s1 - s0)) -v b=$((s2 - s1)) -v c=$((s3 - s2)) -v n="$runs" "BEGIN {
    printf \"  sway CPU time per grab: ours %.2f ms, floor %.2f ms, fresh floor %.2f ms (mean)\n\",
           a / n / 1000, b / n / 1000, c / n / 1000 }"
echo "the floor waiting for ready at each refresh rate:"
for hz in 30 60 120; do
    swaymsg output HEADLESS-1 mode 1920x1080@${hz}Hz >/dev/null
    swaymsg output HEADLESS-2 mode 1280x1024@${hz}Hz >/dev/null
    "$floor_bin" "$runs" | cut -d" " -f4 | stats "  ${hz} Hz (two outputs, one frame each)" >/dev/null
done
swaymsg output HEADLESS-1 mode 1920x1080@60Hz >/dev/null
swaymsg output HEADLESS-2 mode 1280x1024@60Hz >/dev/null
echo "as processes, $runs runs each:"
time_runs "  grab_once (program capture, BMP)" "$grab_once" "$out"
time_runs "  screencopy_floor" "$floor_bin"
time_runs "  grim -t ppm - > /dev/null" sh -c "grim -t ppm - > /dev/null"
' bench "$runs" "$build" 2>&1
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
