#!/usr/bin/env bash
# The Linux program on a real GNOME desktop (headless gnome-shell 43 with the real portal and
# PipeWire, tests/harness/gnome.sh): what it costs the processor, the program's and the
# compositor's, with the window open and paused and with live refresh at 500 ms, on a still
# desktop and on one where a window repaints 30 times a second (the compositor then records
# a screen-cast frame at every repaint); and the hotkey's latency, `quenvale --capture` to
# the window shown again with its grab.
#
#     bench/run-desktop-bench.sh [BUILD_DIR] [SECONDS] [CAPTURES]
#
# BUILD_DIR (default build/linux) holds the built program; each state is measured for
# SECONDS (default 10); CAPTURES (default 20) captures are timed. Prints a Markdown section
# and writes it to BUILD_DIR/bench/desktop-figures.md. Needs the packages of
# tests/harness/desktop-packages.txt.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/linux}" && pwd)
seconds=${2:-10}
captures=${3:-20}
export QV_APP=$build/quenvale QV_MENU_KEYS=$build/tests/e2e/qv_menu_keys
export QV_GNOME=$root/tests/harness/gnome.sh QV_DESKTOP_TOOLS=$root/tests/desktop
export QV_XVFB=$root/tests/harness/xvfb.sh
export E2E_NAME=desktop_bench E2E_WORK=$build/bench
repainter=$build/bench/qv_repainter
for f in "$QV_APP" "$QV_MENU_KEYS" "$repainter"; do
    [ -x "$f" ] || { echo "run-desktop-bench.sh: $f is not built" >&2; exit 1; }
done
source "$root/tests/e2e/gnome/lib.sh"

ticks_per_second=$(getconf CLK_TCK)
# Processor ticks (user and system) a process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# measure PID...: percent of one core each process used over the next $seconds seconds.
measure() {
    local before=() pid i start end
    for pid in "$@"; do before+=("$(cpu_ticks "$pid")"); done
    start=${EPOCHREALTIME/./}
    sleep "$seconds"
    end=${EPOCHREALTIME/./}
    i=0
    for pid in "$@"; do
        awk -v t=$(($(cpu_ticks "$pid") - before[i])) -v hz="$ticks_per_second" \
            -v us=$((end - start)) 'BEGIN { printf "%.1f %%\n", 100 * t / hz / (us / 1e6) }'
        i=$((i + 1))
    done
}

rows=()
row() { rows+=("| $1 | $2 | $3 | $4 |"); }

e2e_session
# The program says how long each grab after a hide waited for frames recorded afresh.
E2E_CLIENT_ENV+=(QUENVALE_DEBUG=1)
shell=$(pgrep -s "$(cat "$QV_GNOME_DIR/session/sid")" -x gnome-shell | head -n 1)
[ -n "$shell" ] || e2e_fail "no gnome-shell in the session"

start_repainter() {
    qv_gnome_client "$E2E_ART/repainter.stderr" QT_QPA_PLATFORM=wayland "$repainter" 800 600
    REPAINTER_PID=$QV_GNOME_CLIENT_PID
    e2e_wait "$E2E_DEADLINE" "the repainting window" e2e_find_window '^repainter$'
}
stop_repainter() { e2e_stop_pid "$REPAINTER_PID"; }

e2e_step "the compositor alone"
row "still desktop, no program" — "$(measure "$shell")" ""
start_repainter
row "repainting desktop, no program" — "$(measure "$shell")" ""
stop_repainter

e2e_step "the program, its dialog approved"
e2e_start_app bench
# GNOME 43 has no global shortcuts for programs: the program says so first.
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_dialog || e2e_fail "the desktop's dialog"
streaming() { grep -qF "capturing 2 of 2 monitors through the portal" "$E2E_APP_LOG"; }
e2e_wait "$E2E_DEADLINE" "the program's streams" streaming
# The program itself, below the runuser and env that started it (another session of the
# same user may run the same program).
descendant_named() {
    local child
    for child in $(pgrep -P "$1"); do
        if [ "$(cat "/proc/$child/comm" 2>/dev/null)" = "$2" ]; then
            echo "$child"
            return 0
        fi
        descendant_named "$child" "$2" && return 0
    done
    return 1
}
app=$(descendant_named "$E2E_APP_PID" quenvale) || e2e_fail "no program below $E2E_APP_PID"
# Past the first-frame report's time, so that it is not measured.
sleep 4

read -r a s < <(measure "$app" "$shell" | paste -sd' ' | sed 's/ %/%/g')
row "still desktop, window open, paused" "$a" "$s" ""
start_repainter
read -r a s < <(measure "$app" "$shell" | paste -sd' ' | sed 's/ %/%/g')
row "repainting desktop, window open, paused" "$a" "$s" "goal ≤ 1 %"
e2e_choose 500
e2e_choose 开始
read -r a s < <(measure "$app" "$shell" | paste -sd' ' | sed 's/ %/%/g')
row "repainting desktop, live refresh 500 ms" "$a" "$s" ""
stop_repainter
read -r a s < <(measure "$app" "$shell" | paste -sd' ' | sed 's/ %/%/g')
row "still desktop, live refresh 500 ms" "$a" "$s" ""
e2e_choose 暂停

e2e_step "captures"
latencies=()
main_id() { e2e_find_window '^Quenvale - '; }
shown_anew() { local id; id=$(main_id) && [ -n "$id" ] && [ "$id" != "$1" ]; }
for ((i = 0; i < captures; ++i)); do
    before=$(main_id)
    t0=${EPOCHREALTIME/./}
    e2e_run_app --capture || e2e_fail "quenvale --capture"
    e2e_wait "$E2E_DEADLINE" "the window back after capture $i" shown_anew "$before"
    latencies+=($(((${EPOCHREALTIME/./} - t0) / 1000)))
done
stale=$(e2e_count "the desktop sent no frame recorded after the window went")
# Inside the program: the hide to the fresh frames in hand.
read -r waited_median waited_max < <(grep -o 'fresh frames came [0-9]* ms after the change' "$E2E_APP_LOG" |
    awk '{ print $4 }' | sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%d %d\n", v[int((NR + 1) / 2)], v[NR] }')
read -r inside_median inside_max < <(grep -o 'capture request to the window shown again: [0-9]*' "$E2E_APP_LOG" |
    awk '{ print $NF }' | sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%d %d\n", v[int((NR + 1) / 2)], v[NR] }')
read -r median max < <(printf '%s\n' "${latencies[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%d %d\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }')
e2e_close_app

{
    echo "### The Linux program on a real GNOME desktop (headless gnome-shell)"
    echo
    echo "By \`bench/run-desktop-bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'): gnome-shell" \
        "$(dpkg-query -W -f='${Version}' gnome-shell 2>/dev/null) rendering in software, two" \
        "virtual monitors (1920×1080, 1280×1024), the real xdg-desktop-portal-gnome and PipeWire;" \
        "$(nproc) cores, load average before: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo "Processor time over $seconds s each, in percent of one core."
    echo
    echo "| state | program | gnome-shell | goal |"
    echo "|---|---:|---:|---|"
    printf '%s\n' "${rows[@]}"
    echo
    echo "Capture, in the program (the request of \`quenvale --capture\` to the window shown" \
        "again with its grab): median ${inside_median:-?} ms, max ${inside_max:-?} ms over" \
        "$captures captures (goal ≤ 300 ms median). Seen from outside (the command started to" \
        "the new window found through the shell, each look a D-Bus call of its own):" \
        "median $median ms, max $max ms;" \
        "grabs that ran out of time waiting for a frame recorded after the hide: $stale." \
        "Inside the program, the hide to the fresh frames in hand (the desktop's window" \
        "animation of 250 ms included, the harness turns animations on): median" \
        "${waited_median:-?} ms, max ${waited_max:-?} ms."
} | tee "$build/bench/desktop-figures.md"
e2e_finish
