#!/usr/bin/env bash
# Runs grab_bench on private Xvfb servers: a 1920x1080 desktop (layout one) and a 3200x1080
# one (layout two), both at depth 24; each once with glibc's default malloc settings and once
# with big blocks kept by the process instead of going back to the kernel after every grab,
# which shows what fresh (page-faulting) memory costs each grab on this machine.
#     bench/run-grab-bench.sh [BUILD_DIR [ROUNDS]]      BUILD_DIR defaults to build/linux
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/linux}
rounds=${2:-60}
bench=$build/bench/grab_bench
if [ ! -x "$bench" ]; then
    echo "run-grab-bench.sh: $bench is not built (cmake --build --preset linux)" >&2
    exit 1
fi
keep=glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=268435456
status=0
for layout in one two; do
    for tunables in "" "$keep"; do
        echo "== malloc: ${tunables:-glibc defaults}"
        GLIBC_TUNABLES=$tunables "$root/tests/harness/xvfb.sh" --layout "$layout" --depth 24 \
            -- "$bench" "$rounds" || status=1
    done
done
exit $status
