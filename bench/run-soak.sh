#!/usr/bin/env bash
# The live-refresh soak of both programs, each on a private Xvfb display with openbox:
# - the Linux program's viewer (bench/qt_refresh_bench) on Qt/X11, on a 3200x1080 desktop
#   (layout two: 1920x1080 and 1280x1024 side by side): resident set and its peak, open
#   descriptors, shared memory segments, and the X server's resident set;
# - the Windows program's viewer (bench/win32_refresh_bench.exe) under Wine, on a 1920x1080
#   desktop (layout one; each refresh costs Wine several times what it costs Qt, and on the
#   wider desktop a loaded machine's refresh outlasts the 500 ms period): GDI and USER
#   objects, handles, private bytes, working set and page file bytes with their peaks.
# Each starts live refresh of the whole desktop at 500 ms and then runs the refresh timer's
# tick handler back to back until REFRESHES refreshes have run (10 000 at 500 ms would take
# 83 minutes of real time); the running timer's own ticks refresh too and count towards the
# total. Builds the two benchmarks first when they are missing or out of date, prints each
# run's checkpoints, then a Markdown table of the figures. Every Xvfb, openbox and Wine process
# started here is ended by PID.
#     bench/run-soak.sh [--linux-only | --windows-only] [REFRESHES]
# Build folders: $QV_SOAK_LINUX_BUILD (build/soak-linux) and $QV_SOAK_WINDOWS_BUILD
# (build/soak-windows); the Windows one needs scripts/windows-deps to have run once.
# Exit status: 0 when both runs finished and no exact count (descriptors, segments, GDI and
# USER objects, handles) grew; 1 otherwise.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux_build=${QV_SOAK_LINUX_BUILD:-$root/build/soak-linux}
windows_build=${QV_SOAK_WINDOWS_BUILD:-$root/build/soak-windows}
run_linux=1
run_windows=1
refreshes=10000
while [ $# -gt 0 ]; do
    case $1 in
    --linux-only) run_windows=0 ;;
    --windows-only) run_linux=0 ;;
    [0-9]*) refreshes=$1 ;;
    *)
        echo "usage: $0 [--linux-only | --windows-only] [REFRESHES]" >&2
        exit 2
        ;;
    esac
    shift
done

say() { printf '== %s\n' "$*" >&2; }

work=$(mktemp -d /tmp/quenvale-soak.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# build DIR TARGET CMAKE-ARGS...: configures DIR once, then brings TARGET up to date.
build() {
    local dir=$1 target=$2
    shift 2
    if [ ! -f "$dir/build.ninja" ]; then
        say "configuring $dir"
        cmake -S "$root" -B "$dir" -G Ninja "$@" >"$work/configure.log" 2>&1 || {
            cat "$work/configure.log" >&2
            return 1
        }
    fi
    say "building $target in $dir"
    ninja -C "$dir" -j2 "$target" >"$work/build.log" 2>&1 || {
        tail -n 40 "$work/build.log" >&2
        return 1
    }
}

# The Linux soak, in a subshell of its own so that its traps end its display.
soak_linux() (
    source "$root/tests/harness/xvfb.sh"
    runtime=$(mktemp -d "$work/runtime.XXXXXX")
    chmod 700 "$runtime"
    trap qv_xvfb_stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    qv_xvfb_start --layout two --depth 24 --wm || exit 1
    XDG_RUNTIME_DIR=$runtime "$linux_build/bench/qt_refresh_bench" "$refreshes" "${QV_XVFB_PIDS[0]}"
)

soak_windows() (
    source "$root/tests/harness/xvfb.sh"
    source "$root/tests/harness/wine-display.sh"
    trap 'qv_wine_display_stop; qv_xvfb_stop' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    qv_xvfb_start --layout one --depth 24 --wm || exit 1
    qv_wine_display_start || exit 1
    wine "$windows_build/bench/win32_refresh_bench.exe" "$refreshes"
)

status=0
declare -A linux=() windows=()
linux_wall=0
windows_wall=0

# read_result FILE ARRAY: the benchmark's "soak-result key=value ..." line into ARRAY.
read_result() {
    local -n into=$2
    local pair
    for pair in $(tr -d '\r' <"$1" | sed -n 's/^soak-result //p'); do
        # shellcheck disable=SC2034 # a name reference: the caller's array
        into[${pair%%=*}]=${pair#*=}
    done
}

if ((run_linux)); then
    if build "$linux_build" qt_refresh_bench -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
        say "Linux soak: $refreshes refreshes on Xvfb 3200x1080"
        started=$SECONDS
        soak_linux | tee "$work/linux.out"
        code=${PIPESTATUS[0]}
        linux_wall=$((SECONDS - started))
        ((code == 0)) || status=1
        read_result "$work/linux.out" linux
    else
        status=1
    fi
fi

if ((run_windows)); then
    if build "$windows_build" win32_refresh_bench \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release; then
        say "Windows soak: $refreshes refreshes under Wine on Xvfb 1920x1080"
        started=$SECONDS
        soak_windows | tee "$work/windows.out"
        code=${PIPESTATUS[0]}
        windows_wall=$((SECONDS - started))
        ((code == 0)) || status=1
        read_result "$work/windows.out" windows
    else
        status=1
    fi
fi

# The table. A figure that a run did not report shows as "?".
v() {
    local -n from=$1
    printf '%s' "${from[$2]:-?}"
}
row() { printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$@"; }

echo
echo "Soak: live refresh of the whole desktop (Linux 3200x1080, Windows 1920x1080) started at"
echo "500 ms; the refresh timer's tick handler fired back to back, the running timer's own"
echo "ticks (+timer) counted in the refreshes."
echo
row "program" "refreshes" "figure" "after warm-up" "after the soak" "peak" "per refresh"
row "---" "---:" "---" "---:" "---:" "---:" "---:"
if [ ${#linux[@]} -gt 0 ]; then
    row "Linux (Qt 6, X11)" "$(v linux refreshes) ($(v linux fired) +$(v linux timer) timer)" \
        "resident set, KiB" "$(v linux rss_before)" "$(v linux rss_after)" \
        "$(v linux hwm) (VmHWM)" "$(v linux ms) ms ($(v linux seconds) s; run ${linux_wall} s)"
    row "" "" "open descriptors" "$(v linux fds_before)" "$(v linux fds_after)" "" ""
    row "" "" "SysV shm segments" "$(v linux shm_before)" "$(v linux shm_after)" "" ""
    row "" "" "Xvfb resident set, KiB" "$(v linux xserver_before)" "$(v linux xserver_after)" "" ""
elif ((run_linux)); then
    row "Linux (Qt 6, X11)" "did not finish" "" "" "" "" ""
fi
if [ ${#windows[@]} -gt 0 ]; then
    row "Windows (Win32, Wine)" "$(v windows refreshes) ($(v windows fired) +$(v windows timer) timer)" \
        "GDI objects" "$(v windows gdi_before)" "$(v windows gdi_after)" "" \
        "$(v windows ms) ms ($(v windows seconds) s; run ${windows_wall} s)"
    row "" "" "USER objects" "$(v windows user_before)" "$(v windows user_after)" "" ""
    row "" "" "handles" "$(v windows handles_before)" "$(v windows handles_after)" "" ""
    row "" "" "private bytes, KiB" "$(v windows private_before)" "$(v windows private_after)" "" ""
    row "" "" "working set, KiB" "$(v windows ws_before)" "$(v windows ws_after)" \
        "$(v windows ws_peak)" ""
    row "" "" "page file bytes, KiB" "$(v windows pf_before)" "$(v windows pf_after)" \
        "$(v windows pf_peak)" ""
elif ((run_windows)); then
    row "Windows (Win32, Wine)" "did not finish" "" "" "" "" ""
fi
exit $status
