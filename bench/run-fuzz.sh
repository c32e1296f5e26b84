#!/usr/bin/env bash
# The BMP layout parser (bmpformat/), which every reader of BMP bytes shares, and the
# converter's decoder on top of it, under libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a fixed time. Prints runs per second, total runs, coverage and the number
# of crashes; exits non-zero when a crash (or a leak, time-out or memory blow-up) was found,
# saying how to keep the input as a regression test.
#
#   bench/run-fuzz.sh [SECONDS]      (default 300)
#
# Builds tests/imageconv/fuzz_bmp_reader with clang in build/fuzz (-DQUENVALE_FUZZ=ON).
# Seeds: the crash corpus (tests/imageconv/corpus) and small valid BMPs that ImageMagick
# writes at every depth the reader takes, so the fuzzer starts inside the pixel decoders
# as well as the header checks. Every run starts from the seeds alone, so the figures of two
# runs compare. Crash files land in build/fuzz/crashes.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SECONDS_TO_RUN=${1:-300}
if ! [[ $SECONDS_TO_RUN =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [SECONDS]   (a whole number of seconds, default 300)" >&2
    exit 2
fi
BUILD=$ROOT/build/fuzz
CORPUS=$ROOT/tests/imageconv/corpus
CRASHES=$BUILD/crashes
# BMP file and V5 headers (14 + 124 bytes), a full 256-entry palette (1 KiB) and a few KiB
# of pixels: every header field and every pixel decoder is reachable, and short inputs keep
# the runs fast.
MAX_LEN=4096

command -v clang++ >/dev/null || { echo "clang++ is missing (package clang)" >&2; exit 1; }

echo "== building fuzz_bmp_reader (clang, $BUILD)"
mkdir -p "$BUILD"
if [ ! -f "$BUILD/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DQUENVALE_FUZZ=ON -DQUENVALE_BUILD_BENCH=OFF >"$BUILD/configure.log" 2>&1 ||
        { tail -n 30 "$BUILD/configure.log" >&2; exit 1; }
fi
ninja -C "$BUILD" -j2 fuzz_bmp_reader >"$BUILD/build-fuzz.log" 2>&1 ||
    { tail -n 30 "$BUILD/build-fuzz.log" >&2; exit 1; }
fuzzer=$BUILD/tests/imageconv/fuzz_bmp_reader

# A fresh working corpus (what libFuzzer adds as it finds new paths) and the seeds.
work=$BUILD/work
seeds=$BUILD/seeds
rm -rf "$work" "$seeds"
mkdir -p "$work" "$seeds" "$CRASHES"
if command -v convert >/dev/null; then
    picture=(-size 13x7 xc:gray50 -seed 7 +noise Random -compress none)
    convert "${picture[@]}" -type bilevel BMP3:"$seeds/depth1.bmp"
    convert "${picture[@]}" -colors 16 -type palette BMP3:"$seeds/depth4.bmp"
    convert "${picture[@]}" -colors 200 -type palette BMP3:"$seeds/depth8.bmp"
    convert "${picture[@]}" -define bmp:subtype=RGB565 BMP:"$seeds/depth16-565.bmp"
    convert "${picture[@]}" -define bmp:subtype=RGB555 BMP:"$seeds/depth16-555.bmp"
    convert "${picture[@]}" -type truecolor BMP3:"$seeds/depth24.bmp"
    convert "${picture[@]}" -alpha set -type truecoloralpha BMP:"$seeds/depth32-v5.bmp"
    convert "${picture[@]}" -flip -type truecolor BMP3:"$seeds/depth24-flip.bmp"
else
    echo "ImageMagick is missing (package imagemagick): seeding from the crash corpus only" >&2
fi

# Crash files of earlier runs stay where they are; only this run's new ones count.
ls "$CRASHES" | sort >"$BUILD/crashes-before"
log=$BUILD/fuzz.log
echo "== fuzzing for $SECONDS_TO_RUN s (max_len $MAX_LEN; log: $log)"
set +e
"$fuzzer" "$work" "$seeds" "$CORPUS" -max_total_time="$SECONDS_TO_RUN" -max_len="$MAX_LEN" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$CRASHES/" \
    >"$log" 2>&1
status=$?
set -e

stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
last=$(grep -E '^#[0-9]+' "$log" | grep -F 'cov:' | tail -n 1 || true)
cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
units=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
mapfile -t found < <(ls "$CRASHES" | sort | comm -13 "$BUILD/crashes-before" - |
    sed "s|^|$CRASHES/|")

printf '%-22s %s\n' "time (s)" "$SECONDS_TO_RUN"
printf '%-22s %s\n' "runs per second" "$(stat average_exec_per_sec)"
printf '%-22s %s\n' "total runs" "$(stat number_of_executed_units)"
printf '%-22s %s\n' "coverage (edges)" "${cov:-?}"
printf '%-22s %s\n' "features" "${features:-?}"
printf '%-22s %s\n' "corpus (inputs)" "${units:-?}"
printf '%-22s %s\n' "peak memory (MB)" "$(stat peak_rss_mb)"
printf '%-22s %s\n' "crashes" "${#found[@]}"

if ((${#found[@]} > 0 || status != 0)); then
    grep -E 'ERROR: |SUMMARY: |runtime error' "$log" | head -n 5 >&2 || true
    for f in "${found[@]}"; do
        echo "crash file: $f" >&2
    done
    echo "Reproduce with: $fuzzer CRASH-FILE" >&2
    echo "Fix the parser or the reader, then keep the input as a regression test:" \
        "cp CRASH-FILE $CORPUS/<what-is-wrong>.bmp (every reader's corpus test loads every file" \
        "there; bmpformat_tests' BmpLayoutParser.CrashCorpus asks what each file's layout is)." >&2
    exit 1
fi
