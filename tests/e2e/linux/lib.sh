#!/usr/bin/env bash
# Shared by the Linux end-to-end tests: a private X server with a window manager, the real
# program driven with xdotool, and checks of what a person would see. Every process started
# here is ended by its PID when the test ends, pass or fail.
#
# The tests run the program with QUENVALE_ECHO_DIALOGS=1: it then also writes each message
# box and each pop-up menu to stderr (kept in $E2E_DIR/app.log), since a screenshot cannot
# be read back as text.
#
# Environment (set by tests/e2e/CMakeLists.txt): QV_APP (the program), QV_HELPER
# (qv_x11_helper), QV_XVFB (tests/harness/xvfb.sh), QV_SHOP_URL (the shop page address).
set -uo pipefail

source "$QV_XVFB"

E2E_DIR=$(mktemp -d /tmp/quenvale-e2e.XXXXXX)
E2E_PIDS=()
E2E_FAILURES=0
E2E_APP_PID=
E2E_WIN=
E2E_DEADLINE=${E2E_DEADLINE:-15}
E2E_CLEANUPS=()

# In the sanitizer build (ASAN_OPTIONS/UBSAN_OPTIONS set by ctest) every program this test
# starts writes its sanitizer reports into the test's folder, whatever happens to its
# stderr; e2e_cleanup fails the test when there is any.
if [ -n "${ASAN_OPTIONS:-}${UBSAN_OPTIONS:-}" ]; then
    mkdir -p "$E2E_DIR/sanitizer"
    for e2e_var in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        export "$e2e_var=${!e2e_var:-}:log_path=$E2E_DIR/sanitizer/report"
    done
fi

e2e_log() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; }

e2e_fail() {
    e2e_log "FAIL: $*"
    E2E_FAILURES=$((E2E_FAILURES + 1))
}

e2e_check() { # e2e_check "what" command...
    local what=$1
    shift
    if "$@"; then
        e2e_log "ok: $what"
    else
        e2e_fail "$what"
    fi
}

e2e_cleanup() {
    local i pid
    for ((i = ${#E2E_CLEANUPS[@]} - 1; i >= 0; --i)); do
        eval "${E2E_CLEANUPS[i]}" 2>/dev/null
    done
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; --i)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null || continue
        if ! qv_xvfb_wait 5 eval "! kill -0 $pid 2>/dev/null"; then
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
    done
    E2E_PIDS=()
    qv_xvfb_stop
    local reports=0 report
    for report in "$E2E_DIR"/sanitizer/report.*; do
        [ -f "$report" ] || continue
        e2e_fail "sanitizer report $(basename "$report"):"
        sed 's/^/    /' "$report" >&2
        reports=1
    done
    # g++'s UndefinedBehaviorSanitizer writes to stderr whatever log_path says (and ends the
    # program with status 23): its reports are looked for in the programs' stderr.
    if [ -d "$E2E_DIR/sanitizer" ]; then
        for report in "$E2E_DIR"/app.log "$E2E_DIR"/helper-*.out; do
            grep -qs ': runtime error: ' "$report" || continue
            e2e_fail "UndefinedBehaviorSanitizer report in $(basename "$report"):"
            grep -A 12 ': runtime error: ' "$report" | sed 's/^/    /' >&2
            reports=1
        done
    fi
    if ((E2E_FAILURES > 0)) && [ -f "$E2E_DIR/app.log" ]; then
        e2e_log "the program's stderr:"
        sed 's/^/    /' "$E2E_DIR/app.log" >&2
    fi
    rm -rf "$E2E_DIR"
    ((reports == 0)) || exit 1
}
trap e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# e2e_finish: the script's exit status.
e2e_finish() {
    if ((E2E_FAILURES > 0)); then
        e2e_log "$E2E_FAILURES check(s) failed"
        exit 1
    fi
    e2e_log "all checks passed"
    exit 0
}

# e2e_wait SECONDS command...: runs the command until it succeeds or the deadline passes.
e2e_wait() { qv_xvfb_wait "$@"; }

# e2e_display LAYOUT DEPTH: the private X server with openbox, and the places the program
# uses: a private runtime folder (its temporary folder), a home of its own, a browser that
# only records the address it is given.
e2e_display() {
    qv_xvfb_start --layout "$1" --depth "$2" --wm || exit 1
    export HOME=$E2E_DIR/home XDG_RUNTIME_DIR=$E2E_DIR/runtime
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME
    export LC_ALL=C.UTF-8
    cat >"$E2E_DIR/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$E2E_DIR/browser.log"
SCRIPT
    chmod +x "$E2E_DIR/browser"
    export BROWSER=$E2E_DIR/browser
}

# The primary monitor "x,y,w,h": the first one the server reports.
e2e_primary() { echo "${QV_XVFB_MONITORS%%;*}"; }

# e2e_helper NAME ARGS...: starts qv_x11_helper in the background and waits until it is
# ready; its PID is kept in E2E_HELPER_<NAME>.
e2e_helper() {
    local name=$1
    shift
    "$QV_HELPER" "$@" >"$E2E_DIR/helper-$name.out" 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    printf -v "E2E_HELPER_$name" '%s' "$pid"
    if ! e2e_wait "$E2E_DEADLINE" grep -q ready "$E2E_DIR/helper-$name.out"; then
        e2e_log "qv_x11_helper $* did not get ready:"
        cat "$E2E_DIR/helper-$name.out" >&2
        exit 1
    fi
}

e2e_stop_pid() {
    local pid=$1
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# e2e_start_app: starts the program with its stderr in app.log.
e2e_start_app() {
    : >"$E2E_DIR/app.log"
    QUENVALE_ECHO_DIALOGS=1 "$QV_APP" >>"$E2E_DIR/app.log" 2>&1 &
    E2E_APP_PID=$!
    E2E_PIDS+=("$E2E_APP_PID")
}

# e2e_find_window NAME-REGEX: the first visible window whose name matches, on stdout.
e2e_find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# e2e_wait_window NAME-REGEX: waits for it; E2E_FOUND holds its id.
e2e_wait_window() {
    E2E_FOUND=
    local end=$((SECONDS + E2E_DEADLINE))
    while ((SECONDS < end)); do
        E2E_FOUND=$(e2e_find_window "$1")
        [ -n "$E2E_FOUND" ] && return 0
        sleep 0.05
    done
    return 1
}

e2e_window_gone() { [ -z "$(e2e_find_window "$1")" ]; }

# The main window, found by its title's start.
e2e_wait_main_window() {
    if ! e2e_wait_window '^Quenvale - '; then
        e2e_fail "the main window did not appear"
        e2e_finish
    fi
    E2E_WIN=$E2E_FOUND
}

e2e_title() { xdotool getwindowname "$E2E_WIN"; }

# The client size "W H" of the main window.
e2e_client_size() {
    xwininfo -id "$E2E_WIN" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}'
}

# e2e_count PATTERN: how many lines of app.log match (fixed string).
e2e_count() { grep -c -F -- "$1" "$E2E_DIR/app.log" 2>/dev/null || true; }

e2e_more_than() { (($(e2e_count "$1") > $2)); }

# e2e_last_block START END: the last block of app.log from a line starting with START to a
# line equal to END, without them.
e2e_last_block() {
    awk -v start="$1" -v end="$2" '
        index($0, start) == 1 { block = ""; inside = 1; next }
        $0 == end { inside = 0; last = block; next }
        inside { block = block $0 "\n" }
        END { printf "%s", last }' "$E2E_DIR/app.log"
}

# --- screenshots

# e2e_shot FILE: the main window's client area as the screen shows it.
# With a deadline of its own, like every X tool a wait calls over and over: a call that
# never returns (ImageMagick's import may fall back to asking for a window to be clicked when
# it cannot read the one it is given) would keep the wait from trying again.
e2e_shot() { timeout 10 import -window "$E2E_WIN" "$1" 2>/dev/null; }

# e2e_pixel FILE X Y: "RRGGBB" of one pixel of an image file.
e2e_pixel() { convert "$1" -depth 8 -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6; }

# e2e_window_pixel X Y: one pixel of the main window, from a fresh screenshot.
e2e_window_pixel() {
    e2e_shot "$E2E_DIR/pixel.png" && e2e_pixel "$E2E_DIR/pixel.png" "$1" "$2"
}

e2e_window_pixel_is() { [ "$(e2e_window_pixel "$1" "$2")" = "$3" ]; }

# e2e_expect_pixel WHAT X Y RRGGBB: waits until the window shows the colour there.
e2e_expect_pixel() {
    local what=$1 x=$2 y=$3 colour=$4
    if e2e_wait "$E2E_DEADLINE" e2e_window_pixel_is "$x" "$y" "$colour"; then
        e2e_log "ok: $what"
    else
        e2e_fail "$what: pixel ($x, $y) is $(e2e_window_pixel "$x" "$y"), not $colour"
    fi
}

# e2e_count_colour FILE RRGGBB [GEOMETRY]: how many pixels of the image (or of the
# WxH+X+Y part) have exactly that colour.
e2e_count_colour() {
    local file=$1 colour=$2 crop=${3:-}
    local args=("$file")
    [ -n "$crop" ] && args+=(-crop "$crop" +repage)
    convert "${args[@]}" -fill black +opaque "#$colour" -fill white -opaque "#$colour" \
        -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# --- the pop-up menu

# Where each item is reached with the arrow keys: the position among the shown items that
# are not separators, and for sub-menu items the position inside the sub-menu.
e2e_menu_keys() {
    case $1 in
    开始) echo "1" ;;
    暂停) echo "2" ;;
    500) echo "3 1" ;;
    1000) echo "3 2" ;;
    1500) echo "3 3" ;;
    2000) echo "3 4" ;;
    手动刷新) echo "4" ;;
    隐藏窗口) echo "5" ;;
    1∶1) echo "6 1" ;;
    按比例调整) echo "6 2" ;;
    自由调整) echo "6 3" ;;
    全部显示) echo "7 1" ;;
    显示器\[*\])
        local n=${1#显示器[}
        echo "7 $((${n%]} + 1))"
        ;;
    复制到剪辑版) echo "8" ;;
    保存到文件) echo "9" ;;
    查看其他产品) echo "10" ;;
    二次开发技术支持) echo "11" ;;
    关于) echo "12" ;;
    *) return 1 ;;
    esac
}

# e2e_open_menu [X Y]: right-clicks the main window's client point (default 100, 100: on
# the canvas in every mode, which only there opens the menu) and
# waits until the menu is on the screen.
e2e_open_menu() {
    local x=${1:-100} y=${2:-100}
    local menus
    menus=$(e2e_count "end of menu")
    xdotool mousemove --window "$E2E_WIN" "$x" "$y" click 3
    if ! e2e_wait "$E2E_DEADLINE" e2e_more_than "end of menu" "$menus"; then
        e2e_fail "no menu opened after a right click at ($x, $y)"
        return 1
    fi
    if ! e2e_wait "$E2E_DEADLINE" e2e_menu_shown; then
        e2e_fail "the menu did not show"
        return 1
    fi
}

# A pop-up menu is a window of the program that the window manager does not manage.
e2e_menu_shown() {
    local w
    for w in $(xdotool search --onlyvisible --class quenvale 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

e2e_menu_closed() { ! e2e_menu_shown; }

# e2e_menu ITEM: opens the menu and chooses the item with the keyboard.
e2e_menu() {
    local keys
    keys=$(e2e_menu_keys "$1") || {
        e2e_fail "no such menu item: $1"
        return 1
    }
    e2e_open_menu || return 1
    local top sub
    read -r top sub <<<"$keys"
    local presses=()
    for ((i = 0; i < top; ++i)); do presses+=(Down); done
    if [ -n "$sub" ]; then
        presses+=(Right)
        for ((i = 1; i < sub; ++i)); do presses+=(Down); done
    fi
    presses+=(Return)
    xdotool key --delay 30 "${presses[@]}"
    e2e_wait "$E2E_DEADLINE" e2e_menu_closed || e2e_fail "the menu stayed open after choosing $1"
}

# --- message boxes

# e2e_expect_message TEXT [ICON]: waits for a message box echoed with exactly this text
# (lines joined with "\n"), checks that its window is on the screen with the caption
# "信息：", and closes it with Return.
e2e_expect_message() {
    local expected=$1 icon=${2:-information}
    local before=$E2E_MESSAGES_SEEN
    if ! e2e_wait "$E2E_DEADLINE" e2e_more_than "end of message box" "$before"; then
        e2e_fail "no message box appeared (expected \"$expected\")"
        return 1
    fi
    E2E_MESSAGES_SEEN=$((before + 1))
    local header text
    header=$(grep -F "message box (" "$E2E_DIR/app.log" | sed -n "$((before + 1))p")
    text=$(e2e_last_block "message box (" "end of message box")
    [ "$header" = "message box ($icon) 信息：" ] ||
        e2e_fail "message box header \"$header\", expected icon $icon and caption 信息："
    if [ "$text" = "$(printf '%b' "$expected")" ]; then
        e2e_log "ok: message \"$expected\""
    else
        e2e_fail "message \"$text\", expected \"$expected\""
    fi
    if ! e2e_wait_window '^信息：$'; then
        e2e_fail "the message box window did not appear"
        return 1
    fi
    e2e_press_return_in "$E2E_FOUND"
    e2e_wait "$E2E_DEADLINE" e2e_window_gone '^信息：$' || e2e_fail "the message box stayed open"
}
E2E_MESSAGES_SEEN=0

# e2e_press_return_in WINDOW: gives the window the focus and presses Return there.
e2e_press_return_in() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    xdotool key Return
}

# e2e_close_app: closes the main window as a person does (Alt+F4) and waits for the exit.
e2e_close_app() {
    xdotool windowactivate --sync "$E2E_WIN" 2>/dev/null
    xdotool key alt+F4
    if e2e_wait "$E2E_DEADLINE" eval "! kill -0 $E2E_APP_PID 2>/dev/null"; then
        wait "$E2E_APP_PID"
        E2E_APP_STATUS=$?
        return 0
    fi
    return 1
}

# --- the save dialog

e2e_save_dialogs() { xdotool search --onlyvisible --name '^Save As$' 2>/dev/null | wc -l; }

# e2e_save_as TEXT [replace]: chooses 保存到文件, types TEXT into the dialog's name box and
# presses Return; with "replace" it then answers yes when the dialog asks whether to replace
# the file that is there.
e2e_save_as() {
    e2e_menu 保存到文件
    if ! e2e_wait "$E2E_DEADLINE" eval '(($(e2e_save_dialogs) > 0))'; then
        e2e_fail "the save dialog did not open"
        return 1
    fi
    xdotool windowactivate --sync "$(e2e_find_window '^Save As$')" 2>/dev/null
    xdotool key ctrl+a
    if LC_ALL=C grep -q '[^ -~]' <<<"$1"; then
        e2e_paste "$1"
    else
        xdotool type --delay 5 "$1"
    fi
    xdotool key Return
    if [ "${2:-}" = replace ]; then
        if ! e2e_wait "$E2E_DEADLINE" eval '(($(e2e_save_dialogs) >= 2))'; then
            e2e_fail "the dialog did not ask before replacing $1"
            return 1
        fi
        # The question answers its buttons' letters.
        xdotool key y
    fi
}

# e2e_paste TEXT: puts TEXT on the clipboard and pastes it with Ctrl+V where the focus is.
# Characters that no key of the keyboard map gives (Chinese, say) arrive this way, as they
# would from an input method: xdotool maps them onto a spare key one at a time, and under
# load the program reads the key after the next remapping and gets another character.
# The xclip that serves the text stays until another client takes the clipboard, or the
# test ends.
e2e_paste() {
    local text=$1
    printf '%s' "$text" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    if e2e_wait "$E2E_DEADLINE" eval '[ "$(timeout 5 xclip -selection clipboard -o 2>/dev/null)" = "$text" ]'; then
        xdotool key ctrl+v
    else
        e2e_fail "could not put \"$text\" on the clipboard"
    fi
}

# e2e_peak_rss_kib: the most memory the program has held so far (VmHWM, KiB).
e2e_peak_rss_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$E2E_APP_PID/status" 2>/dev/null; }
