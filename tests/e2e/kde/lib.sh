#!/usr/bin/env bash
# The KDE end-to-end tests' side of the harness: a private headless KDE Plasma desktop
# (tests/harness/kde.sh: KWin, the portal with KDE's backend, PipeWire; this machine's Plasma
# 5.27 or that of a root of today's Debian), clients run as the session's user, windows found
# through KWin's scripting API, keys and clicks through KWin's fake input (qv_kde_fake_input),
# the desktop's screen-sharing and shortcut dialogs answered over AT-SPI
# (tests/desktop/kde_dialog.py). Everything else (steps, waits, failures, the cleanup, the
# program's echoed menus and message boxes, the menu's keys) is the Linux program's harness
# (../linux/lib.sh over ../common.sh); only what differs on KDE is replaced here.
#
# Environment (set by tests/e2e/kde/CMakeLists.txt): those of ../linux/lib.sh, and QV_KDE
# (tests/harness/kde.sh), QV_FAKE_INPUT (qv_kde_fake_input), QV_KDE_DIALOG (kde_dialog.py).
source "$(dirname "${BASH_SOURCE[0]}")/../linux/lib.sh"
source "$QV_KDE"

# The session ends with the test, pass or fail: its clients first, then the whole session.
e2e_on_exit qv_kde_stop

# The desktop's logs go with the test's artifacts (before the session's folder is removed).
e2e_kde_keep_logs() {
    [ -n "${QV_KDE_DIR:-}" ] || return 0
    mkdir -p "$E2E_ART/kde"
    cp "$QV_KDE_DIR"/*.log "$E2E_ART/kde/" 2>/dev/null
}

# e2e_session [--no-desktop-file] OPTIONS...: the private desktop (qv_kde_start's options:
# this machine's Plasma, or with --root NAME that of a root) with the fake input device, and
# the program's places: a home, a state folder and an output folder the session's user owns,
# a browser that only records the address it is given. The program is installed for the
# desktop's portal (e2e_desktop_entry) unless --no-desktop-file says otherwise: a program run
# from the build tree, as a developer does (E2E_KDE_DESKTOP_FILE says which, 1 or 0). A root
# that is not made skips the test (status 77).
e2e_session() {
    local options=()
    E2E_KDE_DESKTOP_FILE=1
    while [ $# -gt 0 ]; do
        case $1 in
        --no-desktop-file) E2E_KDE_DESKTOP_FILE=0 ;;
        *) options+=("$1") ;;
        esac
        shift
    done
    e2e_step "the KDE desktop: ${options[*]}"
    chmod 755 "$E2E_DIR"
    e2e_on_exit e2e_kde_keep_logs
    e2e_start_desktop "the KDE desktop" qv_kde_start --input "$QV_FAKE_INPUT" "${options[@]}"
    e2e_step "KWin $QV_KDE_VERSION${QV_KDE_ROOT:+ (the $QV_KDE_ROOT root)}"
    if ((E2E_KDE_DESKTOP_FILE)); then
        e2e_desktop_entry "$QV_KDE_HOME/.local/share" "${QV_KDE_USER:-}"
    fi
    unset DISPLAY QT_QPA_PLATFORMTHEME
    qv_kde_user_dir "$E2E_DIR/home" "$E2E_DIR/state" "$E2E_DIR/out"
    # The session's user writes the sanitizer reports of the programs it runs.
    [ -d "$E2E_ART/sanitizer" ] && qv_kde_user_dir "$E2E_ART/sanitizer"
    e2e_wayland_clients "XDG_STATE_HOME=$E2E_DIR/state"
    # Leaks are traced with the slow unwinder in the sanitizer build: the Wayland and xkb
    # libraries have no frame pointers, and only a whole stack tells Qt's own leaks at the end
    # of the process (tests/sanitizers/lsan.supp) from ours.
    if [ -n "${ASAN_OPTIONS:-}" ]; then
        E2E_CLIENT_ENV+=("ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0")
    fi
}

e2e_monitor_count() { tr ';' '\n' <<<"$QV_KDE_OUTPUTS" | grep -c .; }

# The rectangle around all outputs, "W H": the program's canvas in 1∶1.
e2e_desktop_size() {
    tr ';' '\n' <<<"$QV_KDE_OUTPUTS" | awk -F, '
        NR == 1 || $2 < l { l = $2 } NR == 1 || $3 < t { t = $3 }
        NR == 1 || $2 + $4 > r { r = $2 + $4 } NR == 1 || $3 + $5 > b { b = $3 + $5 }
        END { printf "%d %d\n", r - l, b - t }'
}

# e2e_start_app [NAME]: the program as a client of the session, its stderr in
# $E2E_ART/NAME.stderr; E2E_APP_PID (runuser's, whose status is the program's) and
# E2E_APP_LOG are the new program's.
e2e_start_app() {
    e2e_app_starting "${1:-app}"
    qv_kde_client "$E2E_APP_LOG" "${E2E_CLIENT_ENV[@]}" QUENVALE_ECHO_DIALOGS=1 "$QV_APP"
    E2E_APP_PID=$QV_KDE_CLIENT_PID
}

# The program's own process (runuser's only child): what KWin and /proc know it by.
e2e_app_process() { pgrep -P "$E2E_APP_PID" | head -n 1; }

# --- windows, from KWin

# "ID KIND X,Y,W,H PID CAPTION" for each window whose caption matches the regular expression.
e2e_windows() { qv_kde_windows "$1"; }

e2e_find_window() { e2e_windows "$1" | awk '$2 != "popup" { print $1; exit }'; }
e2e_main_windows() { e2e_windows '^Quenvale - ' | awk '$2 == "normal" { print $1 }' | sort; }
e2e_viewable() { qv_kde_windows | awk -v id="$1" '$1 == id { found = 1 } END { exit !found }'; }

# e2e_title [ID]: the main window's title as the program set it. KWin's caption has its runs
# of blanks made one, so the title is read from the program's accessible window instead.
e2e_title() {
    local pid
    pid=$(e2e_app_process)
    [ -n "$pid" ] || return 1
    timeout 60 "${QV_KDE_ENV[@]}" python3 "$QV_KDE_DIALOG" --window-titles "$pid" 2>/dev/null |
        grep -m1 '^Quenvale - '
}

e2e_has_focus() { [ "$(qv_kde_active_window)" = "$1" ]; }

# e2e_kde_on_window ID JS: runs the JavaScript with `w` the window (qv_kde_on_window).
e2e_kde_on_window() { qv_kde_on_window "$@"; }

e2e_focus() {
    e2e_kde_on_window "$1" 'activate(w);'
    e2e_wait "$E2E_DEADLINE" "window $1 to take the focus" e2e_has_focus "$1"
}

# e2e_close_window ID: KWin asks the window to close, as its close button does.
e2e_close_window() {
    local id
    id=$(e2e_current "$1") || e2e_fail "no window $1 to close"
    e2e_kde_on_window "$id" 'w.closeWindow();'
}

# e2e_rect ID: "X Y W H" of what the window draws, in desktop coordinates.
e2e_rect() {
    local id
    id=$(e2e_current "$1") || return 1
    qv_kde_windows | awk -v id="$id" '$1 == id { gsub(",", " ", $3); print $3; exit }'
}

# --- keys and the pointer, through KWin's fake input

# e2e_keys COMBO...: each combination (ctrl+alt+j, Return, Down...) pressed where the focus is.
e2e_keys() { qv_kde_key "$@" || e2e_fail "fake input: keys $*"; }

# e2e_type TEXT: types the text; the fake keyboard has the US layout's characters only.
e2e_type() {
    LC_ALL=C grep -q '[^ -~]' <<<"$1" && e2e_fail "cannot type \"$1\": ASCII only"
    qv_kde_type "$1" || e2e_fail "fake input: type $1"
}

e2e_press_in() {
    e2e_focus "$1"
    e2e_keys "$2"
}

# e2e_click_window ID X Y [BUTTON]: clicks the window's point.
e2e_click_window() {
    local x y _ h
    read -r x y _ h <<<"$(e2e_rect "$1")"
    [ -n "$h" ] || e2e_fail "no window $1 to click"
    qv_kde_click $((x + $2)) $((y + $3)) "${4:-left}" || e2e_fail "fake input: click"
}

# --- the pop-up menu: a popup window of the program's for KWin

e2e_menu_count() {
    local pid
    pid=$(e2e_app_process)
    qv_kde_windows | awk -v pid="$pid" '$2 == "popup" && $4 == pid { ++n } END { print n + 0 }'
}

# e2e_open_menu [X Y]: right-clicks the main window's canvas point (default 100, 100) and
# waits until the program has echoed the menu and the menu is on the screen.
e2e_open_menu() {
    local x=${1:-100} y=${2:-100} menus
    menus=$(e2e_count "end of menu")
    e2e_click_window "$E2E_WIN" "$x" "$y" right
    e2e_wait "$E2E_DEADLINE" "a menu after a right click at ($x, $y)" e2e_more_than "end of menu" "$menus"
    e2e_wait "$E2E_DEADLINE" "the menu on the screen" e2e_menu_shown
}

e2e_keys_down() {
    local keys=()
    while ((${#keys[@]} < $1)); do keys+=(Down); done
    ((${#keys[@]} == 0)) || e2e_keys "${keys[@]}"
}

e2e_open_submenu() {
    e2e_keys Right
    e2e_wait "$E2E_DEADLINE" "the sub-menu" e2e_submenu_shown
}

e2e_choose() {
    e2e_step "choose $1"
    e2e_open_menu "${@:2}"
    e2e_select "$1"
    e2e_keys Return
    e2e_wait "$E2E_DEADLINE" "the menu to close after choosing $1" e2e_menu_closed
}

e2e_close_menu() {
    e2e_keys Escape
    e2e_wait "$E2E_DEADLINE" "the menu to close" e2e_menu_closed
}

# --- the save dialog (Qt's own)

# e2e_save_as TEXT: chooses 保存到文件, types TEXT into the dialog's name box and presses
# Return.
e2e_save_as() {
    e2e_choose 保存到文件
    e2e_wait_window "the save dialog" '^Save As$'
    e2e_focus "$E2E_FOUND"
    e2e_keys ctrl+a
    e2e_type "$1"
    e2e_keys Return
}

# --- the desktop's dialogs: screen sharing, and global shortcuts (Plasma 6.4 and later)

# e2e_kde_version_at_least MAJOR.MINOR: the desktop's KWin is that version or later.
e2e_kde_version_at_least() {
    [ "$(printf '%s\n' "$1" "$QV_KDE_VERSION" | sort -V | head -n 1)" = "$1" ]
}

# e2e_dialog_windows: how many screen-sharing dialogs KWin has shown so far ("Screen Sharing"
# up to Plasma 6.3, "Share screen with APP" later).
e2e_dialog_windows() {
    qv_kde_window_events |
        awk '$1 == "added" && / (Screen Sharing|Share screen with)/ { ++n } END { print n + 0 }'
}

# e2e_shortcut_dialog_windows: how many "Global Shortcuts Requested" dialogs KWin has shown.
e2e_shortcut_dialog_windows() {
    qv_kde_window_events |
        awk '$1 == "added" && / Global Shortcuts Requested$/ { ++n } END { print n + 0 }'
}

# e2e_kde_dialog ARGS...: kde_dialog.py as a client of the session; its output in
# $E2E_ART/dialog-N.log. The test fails when it does.
e2e_kde_dialog() {
    local log
    log=$E2E_ART/dialog-$(find "$E2E_ART" -maxdepth 1 -name 'dialog-*.log' | wc -l).log
    e2e_step "the desktop's dialog: kde_dialog.py $*"
    timeout $((E2E_DEADLINE * 4)) "${QV_KDE_ENV[@]}" python3 "$QV_KDE_DIALOG" \
        --timeout "$E2E_DEADLINE" "$@" >"$log" 2>&1 ||
        { cat "$log" >&2; e2e_fail "kde_dialog.py $*"; }
}

# --- the program's CPU time

# e2e_cpu_ticks PID: user and system time the process has used, in clock ticks.
e2e_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
