#!/usr/bin/env bash
# Whole-desktop grab on a private headless sway (two outputs, 3200 x 1080), as processes:
# the program's capture (grab_once: connect, find the outputs, screen copy, write a BMP)
# against grim writing PPM to /dev/null. Prints the median and the spread of N runs each.
#     bench/run-wayland-grab-bench.sh build/linux/bench/grab_once [N]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
grab_once=$(realpath "$1")
runs=${2:-30}
exec bash "$here/../tests/wayland/sway_session.sh" --layout two -- bash -c '
runs=$1 grab_once=$2
out=$XDG_RUNTIME_DIR/grab.bmp
time_runs() {
    local name=$1; shift
    local times=()
    for ((i = 0; i < runs; ++i)); do
        local start=$(date +%s%N)
        "$@" >/dev/null
        times+=($((($(date +%s%N) - start) / 1000)))
    done
    printf "%s\n" "${times[@]}" | sort -n | awk -v name="$name" "{ t[NR] = \$1 }
        END { printf \"%-34s median %7.2f ms   min %7.2f   max %7.2f   (%d runs)\n\",
              name, t[int((NR + 1) / 2)] / 1000, t[1] / 1000, t[NR] / 1000, NR }"
}
time_runs "grab_once (program capture, BMP)" "$grab_once" "$out"
time_runs "grim -t ppm - > /dev/null" sh -c "grim -t ppm - > /dev/null"
' bench "$runs" "$grab_once"
