#!/usr/bin/env bash
# The Linux program's side of the end-to-end harness (tests/e2e/common.sh holds the rest): a
# private X server with openbox, the real program driven with xdotool, another X client
# (qv_x11_helper) that paints known colours and holds key combinations.
#
# The tests run the program with QUENVALE_ECHO_DIALOGS=1: it then also writes each message
# box and each pop-up menu to stderr ($E2E_APP_LOG), since a screenshot cannot be read back
# as text.
#
# Environment (set by tests/e2e/CMakeLists.txt): QV_APP (the program), QV_HELPER
# (qv_x11_helper), QV_MENU_KEYS (qv_menu_keys), QV_XVFB (tests/harness/xvfb.sh), the texts the
# build fixes (QV_SHOP_URL, QV_WEB_SITE_URL, QV_SUPPORT_NUMBER).
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

# In the sanitizer build (ASAN_OPTIONS/UBSAN_OPTIONS set by ctest) every program this test
# starts writes its sanitizer reports into the test's folder, whatever happens to its
# stderr; the test fails at its end when there is any.
if [ -n "${ASAN_OPTIONS:-}${UBSAN_OPTIONS:-}" ]; then
    mkdir -p "$E2E_ART/sanitizer"
    for e2e_var in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        export "$e2e_var=${!e2e_var:-}:log_path=$E2E_ART/sanitizer/report"
    done
fi

e2e_sanitizer_reports() {
    [ -d "$E2E_ART/sanitizer" ] || return 0
    local found=0 report
    for report in "$E2E_ART"/sanitizer/report.*; do
        [ -f "$report" ] || continue
        e2e_log "sanitizer report $(basename "$report"):"
        sed 's/^/    /' "$report" >&2
        found=1
    done
    # g++'s UndefinedBehaviorSanitizer writes to stderr whatever log_path says (and ends the
    # program with status 23): its reports are looked for in the programs' output.
    for report in "$E2E_ART"/*.stderr; do
        grep -qs ': runtime error: ' "$report" || continue
        e2e_log "UndefinedBehaviorSanitizer report in $(basename "$report"):"
        grep -A 12 ': runtime error: ' "$report" | sed 's/^/    /' >&2
        found=1
    done
    ((found == 0))
}

e2e_platform_menu_keys() { "$QV_MENU_KEYS" "$1"; }

# e2e_finish: every check held.
e2e_finish() { exit 0; }

# e2e_display LAYOUT DEPTH: the private X server with openbox, and the places the program
# uses: a private runtime folder (its temporary folder), a home of its own, a browser that
# only records the address it is given.
e2e_display() {
    e2e_step "the display: layout $1, depth $2"
    qv_xvfb_start --layout "$1" --depth "$2" --wm || e2e_fail "no X server"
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
    "$QV_HELPER" "$@" >"$E2E_ART/helper-$name.stderr" 2>&1 &
    local pid=$!
    e2e_own "$pid"
    printf -v "E2E_HELPER_$name" '%s' "$pid"
    e2e_wait "$E2E_DEADLINE" "qv_x11_helper $* to be ready" grep -q ready "$E2E_ART/helper-$name.stderr"
}

# e2e_start_app [NAME]: starts the program with its stderr in $E2E_ART/NAME.stderr (NAME is
# "app" when not given); E2E_APP_PID and E2E_APP_LOG are the new program's.
e2e_start_app() {
    e2e_app_starting "${1:-app}"
    : >"$E2E_APP_LOG"
    QUENVALE_ECHO_DIALOGS=1 "$QV_APP" >>"$E2E_APP_LOG" 2>&1 &
    E2E_APP_PID=$!
    e2e_own "$E2E_APP_PID"
}

# e2e_count PATTERN: how many lines of the program's stderr hold the fixed string.
e2e_count() { grep -c -F -- "$1" "$E2E_APP_LOG" 2>/dev/null || true; }
e2e_more_than() { (($(e2e_count "$1") > $2)); }

# e2e_last_block START END: the last block of the program's stderr from a line starting with
# START to a line equal to END, without them.
e2e_last_block() {
    awk -v start="$1" -v end="$2" '
        index($0, start) == 1 { block = ""; inside = 1; next }
        $0 == end { inside = 0; last = block; next }
        inside { block = block $0 "\n" }
        END { printf "%s", last }' "$E2E_APP_LOG"
}

# The items of the menu opened last, as the program echoed them ("[x] " before a checked one,
# two blanks before each item of a sub-menu).
e2e_last_menu() { e2e_last_block "menu at " "end of menu"; }

# --- the pop-up menu

# A pop-up menu (or sub-menu) is a window of the program that the window manager does not
# manage: how many are on the screen.
e2e_menu_count() {
    local w n=0
    for w in $(e2e_x xdotool search --onlyvisible --class quenvale 2>/dev/null); do
        e2e_x xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && ((++n))
    done
    echo "$n"
}
e2e_menu_count_above() { # N
    local n
    n=$(e2e_menu_count)
    ((${n:-0} > $1))
}
e2e_menu_shown() { e2e_menu_count_above 0; }
e2e_menu_closed() { ! e2e_menu_count_above 0; }
e2e_submenu_shown() { e2e_menu_count_above 1; }

# e2e_open_menu [X Y]: right-clicks the main window's client point (default 100, 100: on the
# canvas in every mode, which only there opens the menu) and waits until the menu is on the
# screen.
e2e_open_menu() {
    local x=${1:-100} y=${2:-100} menus
    menus=$(e2e_count "end of menu")
    e2e_x xdotool mousemove --window "$E2E_WIN" "$x" "$y" click 3
    e2e_wait "$E2E_DEADLINE" "a menu after a right click at ($x, $y)" e2e_more_than "end of menu" "$menus"
    e2e_wait "$E2E_DEADLINE" "the menu on the screen" e2e_menu_shown
}

# e2e_open_submenu: opens the sub-menu of the selected item (its first item selected).
e2e_open_submenu() {
    e2e_x xdotool key Right
    e2e_wait "$E2E_DEADLINE" "the sub-menu" e2e_submenu_shown
}

# --- message boxes

# e2e_press_in WINDOW KEY: gives the window the focus and presses the key there.
e2e_press_in() {
    e2e_x xdotool windowactivate --sync "$1" 2>/dev/null
    e2e_x xdotool key "$2"
}

# e2e_expect_message TEXT [ICON]: waits for the program's next message box, echoed with
# exactly this text (lines joined with "\n"), checks that its window is on the screen with
# the caption "信息：", and closes it with Return.
e2e_expect_message() {
    local expected=$1 icon=${2:-information}
    local before=$E2E_MESSAGES_SEEN header text
    e2e_wait "$E2E_DEADLINE" "a message box \"$expected\"" e2e_more_than "end of message box" "$before"
    E2E_MESSAGES_SEEN=$((before + 1))
    header=$(grep -F "message box (" "$E2E_APP_LOG" | sed -n "$((before + 1))p")
    text=$(e2e_last_block "message box (" "end of message box")
    e2e_expect_eq "the message box's icon and caption" "message box ($icon) 信息：" "$header"
    e2e_expect_eq "the message box's text" "$(printf '%b' "$expected")" "$text"
    e2e_wait_window "the message box window" '^信息：$'
    e2e_close_message "$E2E_FOUND"
    e2e_wait "$E2E_DEADLINE" "the message box to close" e2e_window_gone '^信息：$'
}

# e2e_close_message WINDOW: answers the message box as a person does, with Return.
e2e_close_message() { e2e_press_in "$1" Return; }

# --- the save dialog

e2e_save_dialogs() { e2e_x xdotool search --onlyvisible --name '^Save As$' 2>/dev/null | wc -l; }
e2e_save_dialogs_at_least() { (($(e2e_save_dialogs) >= $1)); }

# The name box lists the names in its folder that start as the typed text does, in a pop-up
# of its own once it has read the folder (a moment later, in a thread): a Return while the
# list is up would take its first name instead of saving. After the text is typed, the
# pop-ups stay as they are for a second (the folder has been read), and a list that is up
# is closed with Escape.
e2e_popups_steady() {
    local before
    before=$(e2e_menu_count)
    sleep 1
    [ "$(e2e_menu_count)" = "$before" ]
}
e2e_close_completions() {
    e2e_wait "$E2E_DEADLINE" "the name box's list to settle" e2e_popups_steady
    if e2e_menu_shown; then
        e2e_x xdotool key Escape
        e2e_wait "$E2E_DEADLINE" "the name box's list to close" e2e_menu_closed
    fi
}

# e2e_save_as TEXT [replace]: chooses 保存到文件, types TEXT into the dialog's name box and
# presses Return; with "replace" it then answers yes when the dialog asks whether to replace
# the file that is there.
e2e_save_as() {
    e2e_choose 保存到文件
    e2e_wait "$E2E_DEADLINE" "the save dialog" e2e_save_dialogs_at_least 1
    e2e_x xdotool windowactivate --sync "$(e2e_find_window '^Save As$')" 2>/dev/null
    e2e_x xdotool key ctrl+a
    e2e_type "$1"
    e2e_close_completions
    e2e_x xdotool key Return
    if [ "${2:-}" = replace ]; then
        e2e_wait "$E2E_DEADLINE" "the question before replacing $1" e2e_save_dialogs_at_least 2
        # The question answers its buttons' letters.
        e2e_x xdotool key y
    fi
}
