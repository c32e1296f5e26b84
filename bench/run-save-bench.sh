#!/usr/bin/env bash
# Runs the save benchmark and times the usual command-line encoders on the same 1920 x 1080
# BMP: cjpeg (libjpeg-turbo-progs) and ImageMagick's convert. Prints tables; asserts nothing.
#
# save_bench runs twice: with the C library's default allocator settings, and with glibc
# told to keep freed memory (mmap and trim thresholds raised). On virtual machines where a
# fresh page is expensive the first figures are dominated by first touches of the buffers
# that each save allocates anew; the second show the work itself.
#
#   bench/run-save-bench.sh [BUILD_DIR] [RUNS]     (default build/linux, 15 runs)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$ROOT/build/linux}
RUNS=${2:-15}

if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$BUILD" -j2 save_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== save_bench, default allocator"
"$BUILD/bench/save_bench" --runs "$RUNS" --keep-bmp "$work/screen.bmp"
echo
echo "== save_bench, freed memory kept by glibc"
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=268435456:glibc.malloc.trim_threshold=1073741824 \
    "$BUILD/bench/save_bench" --runs "$RUNS"
echo

# median_ms RUNS command...: the median wall time of the command in milliseconds.
median_ms() {
    local runs=$1
    shift
    local times=() start end
    "$@" >/dev/null 2>&1 # warm-up
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

tools_runs=$(((RUNS + 1) / 2))
printf '== Command-line encoders on the same BMP, %d runs each (ms, whole process)\n\n' "$tools_runs"
printf '%-52s %8s %10s\n' "command" "median" "bytes"
row() {
    local what=$1 out=$2
    shift 2
    local ms
    ms=$(median_ms "$tools_runs" "$@")
    printf '%-52s %8s %10s\n' "$what" "$ms" "$(stat -c %s "$out")"
}
if command -v cjpeg >/dev/null; then
    row "cjpeg -quality 100 -optimize (4:2:0)" "$work/c1.jpg" \
        cjpeg -quality 100 -optimize -outfile "$work/c1.jpg" "$work/screen.bmp"
    row "cjpeg -quality 100 -optimize -sample 1x1 (4:4:4)" "$work/c2.jpg" \
        cjpeg -quality 100 -optimize -sample 1x1 -outfile "$work/c2.jpg" "$work/screen.bmp"
else
    echo "(cjpeg missing: install libjpeg-turbo-progs)"
fi
if command -v convert >/dev/null; then
    row "convert -quality 100 (JPEG)" "$work/m1.jpg" \
        convert "$work/screen.bmp" -quality 100 "$work/m1.jpg"
    row "convert -sampling-factor 1x1 -quality 100 (JPEG)" "$work/m2.jpg" \
        convert "$work/screen.bmp" -sampling-factor 1x1 -quality 100 "$work/m2.jpg"
    row "convert -interlace PNG (PNG, Adam7)" "$work/m3.png" \
        convert "$work/screen.bmp" -interlace PNG "$work/m3.png"
else
    echo "(convert missing: install imagemagick)"
fi
if [ -x "$BUILD/tests/imageconv/imageconv_tool" ]; then
    row "imageconv_tool jpg (the converter as a process)" "$work/q.jpg" \
        "$BUILD/tests/imageconv/imageconv_tool" jpg "$work/screen.bmp" "$work/q.jpg"
    row "imageconv_tool png (the converter as a process)" "$work/q.png" \
        "$BUILD/tests/imageconv/imageconv_tool" png "$work/screen.bmp" "$work/q.png"
fi
