#!/usr/bin/env bash
# The program against its peers in one run, printed as one Markdown document of tables (and
# written to build/bench/figures.md): capture against the bare MIT-SHM copy and the usual
# command-line screenshot tools, the processor time of a whole refresh per display mode, the
# hotkey's latency, saving against bare libjpeg/libpng and the usual encoders, and the peak
# memory of one refresh. Every X server, window manager and program it starts runs on a
# private display and is ended by its PID, also when the run fails or is interrupted.
#
#     bench/run-peers.sh [BUILD_DIR]        BUILD_DIR defaults to build/linux
#
# It installs the benchmark-only packages (bench/packages.txt), builds the targets it runs
# (ninja -j2), and takes a few minutes on an idle two-core machine. Figures from a loaded
# machine are not comparable with others: run it on a quiet one.
# Knobs (environment): QV_PEERS_RUNS (runs of each command-line tool, 11), QV_PEERS_PRESSES
# (hotkey presses, 20), QV_PEERS_SAVE_RUNS (save_bench runs, 9).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib.sh"
build=${1:-$root/build/linux}
[[ $build == /* ]] || build=$PWD/$build
runs=${QV_PEERS_RUNS:-11}
presses=${QV_PEERS_PRESSES:-20}
save_runs=${QV_PEERS_SAVE_RUNS:-9}
out_dir=$root/build/bench
figures=$out_dir/figures.md

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)

say() { printf 'run-peers: [%3d s] %s\n' "$SECONDS" "$*" >&2; }

qv_install_packages "$QV_ROOT/bench/packages.txt"

# --- build what is run
if [ ! -f "$build/build.ninja" ]; then
    say "configuring $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(quenvale grab_bench grab_once save_bench refresh_cpu_bench refresh_memory_bench
    hotkey_latency_bench)
say "building ${targets[*]} in $build"
ninja -C "$build" -j2 "${targets[@]}" >/dev/null
# The converter as a command-line process is a test tool: used when the tests are built.
ninja -C "$build" -j2 imageconv_tool >/dev/null 2>&1 || true
bench=$build/bench

# --- a private display per section; everything ended by PID
source "$root/tests/harness/xvfb.sh"
work=$(mktemp -d /tmp/quenvale-peers.XXXXXX)
app_pid=
cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=
    fi
    qv_xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The Qt programs: a private runtime folder, X11 only, no desktop settings of the caller.
export XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
# The program keeps big freed blocks in the process (platform/qt/session_qt.cpp); the
# benchmarks that do not start through it get the same allocator settings this way.
keep=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=134217728

# median_ms RUNS COMMAND...: the median wall time of a whole run of COMMAND, in ms, after
# one warm-up run; "failed" when any run fails.
median_ms() {
    local n=$1
    shift
    local times=() start end i
    "$@" >/dev/null 2>&1 || {
        echo failed
        return
    }
    for ((i = 0; i < n; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || {
            echo failed
            return
        }
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

# number_before_ms FILE LABEL: the number before "ms" on the first line holding LABEL.
number_before_ms() {
    awk -v label="$2" 'index($0, label) {
        for (i = 2; i <= NF; i++) if ($i == "ms") { print $(i - 1); exit } }' "$1"
}

# field FILE KEY COLUMN [SECOND]: a column (1 = the key itself) of the first tab-separated
# line of FILE whose first field is KEY and, when SECOND is given, whose second field is it.
field() {
    awk -F '\t' -v key="$2" -v col="$3" -v second="${4:-}" \
        '$1 == key && (second == "" || $2 == second) { print $col; exit }' "$1"
}

# timed_run SECONDS OUT COMMAND...: COMMAND with its output in OUT, ended after SECONDS.
timed_run() {
    local seconds=$1 out=$2
    shift 2
    if ! timeout --kill-after=5 "$seconds" "$@" >"$out" 2>"$out.err"; then
        say "FAILED: $* (exit $?)"
        sed 's/^/    /' "$out.err" >&2
        return 1
    fi
}

magick=$(command -v /usr/bin/convert || command -v convert || true)
status=0
declare -A cap

# --- 1. capture
for layout in one two; do
    say "capture on layout $layout"
    qv_xvfb_start --layout "$layout" --depth 24
    size=${QV_XVFB_WIDTH}x$QV_XVFB_HEIGHT
    if GLIBC_TUNABLES=$keep timed_run 120 "$work/grab-$layout.txt" "$bench/grab_bench" 60; then
        cap[floor,$layout]=$(number_before_ms "$work/grab-$layout.txt" "bare SHM get-image")
        cap[ours,$layout]=$(number_before_ms "$work/grab-$layout.txt" "grabDesktop")
    else
        status=1
    fi
    cap[true,$layout]=$(median_ms "$runs" /bin/true)
    cap[once,$layout]=$(median_ms "$runs" "$bench/grab_once" "$work/once.bmp")
    cap[import,$layout]=$(median_ms "$runs" import -window root "$work/import.bmp")
    if command -v scrot >/dev/null; then
        cap[scrot,$layout]=$(median_ms "$runs" scrot -o "$work/scrot.bmp")
    fi
    if command -v ffmpeg >/dev/null; then
        cap[ffmpeg,$layout]=$(median_ms "$runs" ffmpeg -loglevel error -nostdin -f x11grab \
            -video_size "$size" -i "$DISPLAY" -frames:v 1 -y "$work/ffmpeg.bmp")
    fi
    qv_xvfb_stop
done

# --- 2. refresh: processor time and peak memory per display mode
for layout in one two; do
    say "refresh per display mode on layout $layout"
    qv_xvfb_start --layout "$layout" --depth 24 --wm
    timed_run 180 "$work/cpu-$layout.tsv" "$bench/refresh_cpu_bench" \
        --server-pid "${QV_XVFB_PIDS[0]}" --tsv || status=1
    timed_run 120 "$work/mem-$layout.tsv" "$bench/refresh_memory_bench" --tsv || status=1
    qv_xvfb_stop
done

# --- 3. hotkey latency, with openbox and with no window manager
for wm in openbox none; do
    say "hotkey latency, window manager: $wm"
    if [ "$wm" = openbox ]; then
        qv_xvfb_start --layout one --depth 24 --wm
    else
        qv_xvfb_start --layout one --depth 24
    fi
    "$build/quenvale" >"$work/app-$wm.log" 2>&1 &
    app_pid=$!
    win=
    end=$((SECONDS + 30))
    while [ -z "$win" ] && ((SECONDS < end)) && kill -0 "$app_pid" 2>/dev/null; do
        win=$(xdotool search --onlyvisible --name '^Quenvale - ' 2>/dev/null | head -n 1) || true
        [ -n "$win" ] || sleep 0.05
    done
    if [ -z "$win" ]; then
        say "FAILED: the program's window did not appear"
        sed 's/^/    /' "$work/app-$wm.log" >&2
        status=1
    elif ! xdotool getwindowname "$win" | grep -q 'CTRL + ALT + J'; then
        say "FAILED: the program did not get Ctrl+Alt+J: $(xdotool getwindowname "$win")"
        status=1
    else
        timed_run 120 "$work/hotkey-$wm.tsv" "$bench/hotkey_latency_bench" --window "$win" \
            --presses "$presses" --tsv || status=1
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    qv_xvfb_stop
done

# --- 4. saving a 1920 x 1080 screenshot
say "save"
declare -A save
if GLIBC_TUNABLES=$keep timed_run 300 "$work/save.txt" "$bench/save_bench" --runs "$save_runs" \
    --keep-bmp "$work/screen.bmp"; then
    # save_row LABEL: "median bytes" of a row of save_bench's table.
    save_row() { awk -v label="$1" 'index($0, label) == 1 { print $(NF - 3), $NF; exit }' \
        "$work/save.txt"; }
    save[full_jpeg]=$(save_row "full save JPEG")
    save[bare_jpeg]=$(save_row "bare libjpeg")
    save[full_png]=$(save_row "full save PNG")
    save[bare_png]=$(save_row "bare libpng")
    tool_runs=$(((runs + 1) / 2))
    # save_tool KEY OUTPUT COMMAND...: "median bytes" of a whole-process encoder.
    save_tool() {
        local key=$1 output=$2
        shift 2
        local ms
        ms=$(median_ms "$tool_runs" "$@")
        save[$key]="$ms $(stat -c %s "$output" 2>/dev/null || echo -)"
    }
    if [ -x "$build/tests/imageconv/imageconv_tool" ]; then
        save_tool tool_jpeg "$work/q.jpg" "$build/tests/imageconv/imageconv_tool" jpg \
            "$work/screen.bmp" "$work/q.jpg"
        save_tool tool_png "$work/q.png" "$build/tests/imageconv/imageconv_tool" png \
            "$work/screen.bmp" "$work/q.png"
    fi
    if command -v cjpeg >/dev/null; then
        save_tool cjpeg "$work/c.jpg" cjpeg -quality 100 -optimize -sample 1x1 \
            -outfile "$work/c.jpg" "$work/screen.bmp"
    fi
    if [ -n "$magick" ]; then
        save_tool im_jpeg "$work/m.jpg" "$magick" "$work/screen.bmp" -sampling-factor 1x1 \
            -quality 100 "$work/m.jpg"
        save_tool im_png "$work/m.png" "$magick" "$work/screen.bmp" -interlace PNG "$work/m.png"
    fi
else
    status=1
fi

# --- the tables
na() { [ -n "${1:-}" ] && echo "$1" || echo "n/a"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf (a / b < 100 ? "%.1f×" : "%.0f×"), a / b; else printf "n/a" }'; }
mib() { awk -v b="$1" 'BEGIN { if (b + 0 >= 0) printf "%.1f", b / 1048576; else printf "n/a" }'; }
cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
os=$(. /etc/os-release && echo "$PRETTY_NAME")
xvfb_version=$(dpkg-query -W -f='${Version}' xvfb 2>/dev/null || echo "?")
qt_version=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo "?")

markdown() {
    echo "## Performance against peers"
    echo
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/run-peers.sh\` on: $cpu_model," \
        "$(nproc) cores, $memory; $os, Linux $(uname -r); Xvfb $xvfb_version (depth 24)," \
        "Qt $qt_version; load average before the run: $load_before."
    echo
    echo "### Capture: one whole-desktop grab (median ms)"
    echo
    echo "| capture | 1920×1080 | × floor | 3200×1080 | × floor | measured as |"
    echo "|---|---:|---:|---:|---:|---|"
    capture_row() { # label key how
        echo "| $1 | $(na "${cap[$2,one]:-}") | $(ratio "${cap[$2,one]:-}" "${cap[floor,one]:-}") |" \
            "$(na "${cap[$2,two]:-}") | $(ratio "${cap[$2,two]:-}" "${cap[floor,two]:-}") | $3 |"
    }
    capture_row "bare xcb SHM get-image (the floor)" floor "in a process¹"
    capture_row "Quenvale \`grabDesktop\` (grab + 32-bit BMP in memory)" ours "in a process¹"
    capture_row "\`/bin/true\` (starting a process, nothing else)" true "whole process²"
    capture_row "Quenvale grab to a BMP file (\`grab_once\`)" once "whole process²"
    capture_row "\`import -window root\` (ImageMagick)" import "whole process²"
    capture_row "\`scrot\`" scrot "whole process²"
    capture_row "\`ffmpeg -f x11grab -frames:v 1\`" ffmpeg "whole process²"
    echo
    echo "### Full refresh: processor time of the program and the X server together (ms per refresh)"
    echo
    echo "| desktop | display mode | program | X server | together | × floor | goal |"
    echo "|---|---|---:|---:|---:|---:|---|"
    local layout f mode desk clients=
    for layout in one two; do
        f=$work/cpu-$layout.tsv
        [ -s "$f" ] || continue
        clients=$(field "$f" desktop 4 | sed 's/x/×/')
        desk=$(field "$f" desktop 2 | sed 's/x/×/')
        echo "| $desk | floor: bare SHM get-image | $(field "$f" floor 2) | $(field "$f" floor 3) | $(field "$f" floor 4) | 1.0× | |"
        for mode in "1∶1" "按比例调整" "自由调整"; do
            echo "| $desk | $mode | $(field "$f" mode 3 "$mode") | $(field "$f" mode 4 "$mode") | $(field "$f" mode 5 "$mode") | $(field "$f" mode 7 "$mode")× | ≤ $(field "$f" mode 8 "$mode")×: $(field "$f" mode 9 "$mode") |"
        done
    done
    echo
    echo "The window's client area: ${clients:-n/a} (the program's start size under openbox)."
    echo
    echo "### Hotkey: Ctrl+Alt+J to the window shown again with the new grab (ms, ${presses} presses)"
    echo
    echo "| window manager | window mapped again: median | max | new picture shown: median | max | first press | goal ≤ 100 ms (median) |"
    echo "|---|---:|---:|---:|---:|---:|---|"
    local wm
    for wm in openbox none; do
        f=$work/hotkey-$wm.tsv
        [ -s "$f" ] || continue
        echo "| $wm | $(field "$f" hotkey 4) | $(field "$f" hotkey 5) | $(field "$f" hotkey 6) | $(field "$f" hotkey 7) | $(field "$f" hotkey 9) | $(field "$f" hotkey 8) |"
    done
    echo
    echo "### Save: a 1920×1080 screenshot (median ms)"
    echo
    echo "| encoder | ms | bytes | × bare library | measured as |"
    echo "|---|---:|---:|---:|---|"
    save_line() { # label key bare-key how
        local v=${save[$2]:-}
        [ -n "$v" ] || return 0
        local ms bytes bare
        read -r ms bytes <<<"$v"
        bare=${save[$3]:-}
        echo "| $1 | $ms | $bytes | $(ratio "$ms" "${bare%% *}") | $4 |"
    }
    save_line "Quenvale save JPEG (canvas → BMP file → converter)" full_jpeg bare_jpeg "in a process³"
    save_line "bare libjpeg, q100 4:4:4 optimised, to memory" bare_jpeg bare_jpeg "in a process³"
    save_line "Quenvale converter as a process (\`imageconv_tool jpg\`)" tool_jpeg bare_jpeg "whole process⁴"
    save_line "\`cjpeg -quality 100 -optimize -sample 1x1\`" cjpeg bare_jpeg "whole process⁴"
    save_line "\`convert -sampling-factor 1x1 -quality 100\` (JPEG)" im_jpeg bare_jpeg "whole process⁴"
    save_line "Quenvale save PNG (canvas → BMP file → converter)" full_png bare_png "in a process³"
    save_line "bare libpng, Adam7, library defaults, to memory" bare_png bare_png "in a process³"
    save_line "Quenvale converter as a process (\`imageconv_tool png\`)" tool_png bare_png "whole process⁴"
    save_line "\`convert -interlace PNG\`" im_png bare_png "whole process⁴"
    echo
    echo "### Memory: the most one refresh needs at once, beyond what it finds allocated"
    echo
    echo "| desktop | display mode | frame MiB | backing image MiB | heap peak MiB | in frames | goal ≤ 2.2 frames + backing | resident growth MiB | peak RSS MiB |"
    echo "|---|---|---:|---:|---:|---:|---|---:|---:|"
    for layout in one two; do
        f=$work/mem-$layout.tsv
        [ -s "$f" ] || continue
        local frame
        desk=$(field "$f" desktop 2 | sed 's/x/×/')
        frame=$(field "$f" desktop 4)
        for mode in "1∶1" "按比例调整" "自由调整"; do
            echo "| $desk | $mode | $(mib "$frame") | $(mib "$(field "$f" mode 3 "$mode")") | $(mib "$(field "$f" mode 4 "$mode")") | $(field "$f" mode 5 "$mode") | $(field "$f" mode 8 "$mode") | $(mib "$(field "$f" mode 6 "$mode")") | $(mib "$(field "$f" mode 7 "$mode")") |"
        done
    done
    echo
    cat <<'NOTES'
How each figure is measured (all on private Xvfb servers at depth 24 started by the run; the
root keeps X's default pattern unless said otherwise):

1. In a process: `grab_bench`, 60 rounds after 3 warm-ups, median wall time of one call;
   `grabDesktop` and the bare `xcb_shm_get_image` into an attached segment (no conversion,
   no copy) alternate, so both see the same load. Run with the program's allocator settings
   (big freed blocks kept in the process).
2. Whole process: median wall time of the whole command (start, connect, grab, write a BMP
   file to /tmp, exit), one warm-up then QV_PEERS_RUNS (11) runs, timed by the shell. The tools
   write 24-bit BMP files; `grab_once` writes the program's own grab, a 32-bit BMP. Process
   start-up and the first touch of fresh memory (the SHM segment and the picture buffers, in
   the server and in the client) dominate these figures: compare them with each other, not
   with the in-process rows. ffmpeg captures through its own XCB SHM path.
3. In a process: `save_bench`, the same 1920×1080 synthetic screen picture, full save
   (24-bit BMP written to the intermediate file, then the converter reads it and writes the
   target) alternating with the bare library encoding the same pixels from memory with the
   same settings; median wall time; the program's allocator settings.
4. Whole process on the same BMP file (written by `save_bench`), median of
   (QV_PEERS_RUNS + 1) / 2 runs after one warm-up; settings chosen to match the program's
   (quality 100, 4:4:4, optimised Huffman tables; PNG Adam7).

Full refresh: `refresh_cpu_bench` runs the real viewer (the program's own start-up and
window under openbox, client area as above) and chooses each mode through the menu's own
binding; a refresh is "手动刷新" followed by the event loop until the canvas has painted and
one X round trip, so the server has taken the picture too. Processor time = user + system
time of the benchmark process (all threads, getrusage) plus the X server's (the scheduler's
nanosecond count of its threads, /proc/PID/task/*/schedstat), over 3 rounds of 25 refreshes
per mode, each after 2 warm-ups. The floor is one bare SHM get-image of the whole desktop
from the same process, counted the same way (client + server), in batches of 1000 that
alternate with the modes. In 1∶1 the canvas is the desktop's size but only the window's
part is painted; the scaled modes shrink the whole grab to the window (smooth scaling at
depth 24).

Hotkey: the real program (`build/…/quenvale`), in its start state (1∶1, paused). A small XTEST
client presses Ctrl+Alt+J, then waits for the window's UnmapNotify and MapNotify and polls a
client pixel (every 0.5 ms, GetImage of the window) until it shows the colour that a 32×32
window of the bench at the same desktop point took just before the press; the rest of the
desktop stays one other colour, so a window mapped but not yet painted never counts. Times
from just before the key events are sent, steady clock; 100 ms pause between presses;
"first press" is the new-picture time of the first press after the program started (also
in the median and max).
With openbox, mapping goes through the window manager (MapRequest, frame, focus), and the
program waits for the frame to leave the screen before it grabs; with no window manager the
program maps and unmaps its window directly.

Memory: `refresh_memory_bench` runs the real viewer like the refresh benchmark; its own
malloc family (forwarding to glibc's) counts every heap block of the process, Qt's included.
Heap peak = the most bytes in use during one refresh minus those in use just before it
(the backing image is already there and is not counted again); the most of 5 refreshes
after 2 warm-ups. A frame is the grab's BMP: 54 + width × height × 4 bytes. Resident
growth = VmHWM (reset through /proc/self/clear_refs before each refresh) minus VmRSS before
it: pages first touched during the refresh, which also sees memory the heap does not hand
out (shared memory) and is 0 when the refresh reuses blocks that are already resident; peak
RSS is the whole process's VmHWM.
NOTES
}

mkdir -p "$out_dir"
markdown | tee "$figures"
say "written to $figures"
exit $status
