#!/usr/bin/env bash
# Shared by the Windows program's end-to-end tests: a private Xvfb with RandR monitors and
# openbox (tests/harness/xvfb.sh), a Wine prefix of the test's own for that display
# (tests/harness/wine-display.sh), the program started as a person would start it, and the
# ways a person looks at it: window titles, screenshots of windows, message boxes, files, the
# clipboard. Every wait has a deadline; every process the test starts is ended by its PID
# (the prefix's Windows processes with `wineserver -k`) when the test ends, pass or fail.
#
#     source "$(dirname "$0")/lib.sh"     # with the program's .exe as the script's $1
#     qv_begin --layout two
#     qv_start_app main; win=$(qv_wait_main_window)
#     ...
# A failing check prints what was expected and keeps a screenshot of the whole screen and
# the program's stderr in $QV_ART.

set -uo pipefail

QV_EXE=${1:?the program to test, quenvale.exe}
QV_TEST_NAME=$(basename "$0" .sh)
QV_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
QV_E2E_WORK=${QV_E2E_WORK:-$(dirname "$QV_EXE")/tests/e2e/wine-work}
# One folder per script and depth: ctest runs a script at two depths side by side.
QV_ART=$QV_E2E_WORK/artifacts/$QV_TEST_NAME-${QV_DEPTH:-24}
QV_CLEANUP=() # commands qv_end runs first, pass or fail
QV_TITLE_PREFIX="Quenvale - "
# The texts the build fixes (export/CMakeLists.txt); ctest passes them in.
QV_SUPPORT_NUMBER=${QV_SUPPORT_NUMBER:-10000}
QV_SHOP_ADDRESS=${QV_SHOP_ADDRESS:-https://shop.example.com/quenvale}
QV_WEB_ADDRESS=${QV_WEB_ADDRESS:-https://www.example.com/quenvale}

# shellcheck source=../../harness/xvfb.sh
source "$QV_SOURCE_DIR/tests/harness/xvfb.sh"
# shellcheck source=../../harness/wine-display.sh
source "$QV_SOURCE_DIR/tests/harness/wine-display.sh"

qv_log() { printf '%s: %s\n' "$QV_TEST_NAME" "$*" >&2; }

qv_fail() {
    qv_log "FAILED: $*"
    if [ -n "${DISPLAY:-}" ]; then
        import -window root "$QV_ART/failure-screen.png" 2>/dev/null &&
            qv_log "screen at the failure: $QV_ART/failure-screen.png"
    fi
    exit 1
}

# qv_wait SECONDS WHAT COMMAND...: runs COMMAND until it succeeds; fails the test with WHAT
# when the deadline passes.
qv_wait() {
    local seconds=$1 what=$2
    shift 2
    # The steps of the test, for the one that reads its artifacts after a failure.
    printf '%4ds %s\n' "$SECONDS" "$what" >>"$QV_ART/steps.log"
    local end=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < end)) || qv_fail "waited ${seconds}s for: $what"
        sleep 0.1
    done
}

# X tools that a test calls over and over, each with a deadline of its own: a condition that
# hung (a screenshot of a window that is being hidden, a busy server) would keep qv_wait from
# ever looking at its own deadline.
qv_x() { timeout 15 "$@"; }

# qv_expect_eq WHAT EXPECTED ACTUAL
qv_expect_eq() {
    [ "$2" == "$3" ] || qv_fail "$1: expected '$2', got '$3'"
}

# --- start and end ----------------------------------------------------------------------
# qv_begin --layout one|two|three: the display with openbox, a Wine prefix of the test's own
# for it (tests/harness/wine-display.sh), the traps that end them.
qv_begin() {
    rm -rf "$QV_ART"
    mkdir -p "$QV_ART"
    trap qv_end EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    qv_xvfb_start "$@" --wm || qv_fail "no X server"
    # +msgbox: every message box's text on stderr, where the tests read it.
    export WINEDEBUG=-all,+msgbox
    # The prefix has Chinese fonts and no crash dialog (tests/harness/wine-display.sh).
    qv_wine_display_start || qv_fail "no Wine prefix"
    qv_log "display $DISPLAY, monitors $QV_XVFB_MONITORS"
}

qv_end() {
    local status=$?
    trap - EXIT
    local step
    for step in "${QV_CLEANUP[@]}"; do
        eval "$step"
    done
    # Every process of the prefix (the program, notepad, Wine's services), then the display.
    qv_wine_display_stop
    qv_xvfb_stop
    exit "$status"
}

# The ids of the program's main windows on the screen now (titles start with "Quenvale - ").
qv_main_windows() { qv_x xdotool search --onlyvisible --name "^$QV_TITLE_PREFIX" 2>/dev/null | sort; }

# qv_start_app NAME: starts the program; its stderr goes to $QV_ART/NAME.stderr. Sets
# QV_APP_PID and remembers which main windows existed before it.
qv_start_app() {
    local name=$1
    QV_WINDOWS_BEFORE=$(qv_main_windows)
    qv_wine_display_spawn "$QV_EXE" 2>"$QV_ART/$name.stderr" >/dev/null
    QV_APP_PID=$QV_WINE_DISPLAY_LAST
}

qv_new_main_window() {
    comm -13 <(printf '%s\n' "$QV_WINDOWS_BEFORE") <(qv_main_windows) | grep -m1 . || return 1
}

# Prints the main window of the program started last, once it is on the screen.
qv_wait_main_window() {
    qv_wait 60 "the main window" qv_new_main_window >/dev/null
    local win
    win=$(qv_new_main_window)
    qv_wait 10 "the main window to be viewable" qv_viewable "$win"
    echo "$win"
}

qv_viewable() { qv_x xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
qv_gone() { ! qv_viewable "$1"; }
qv_title() { qv_x xdotool getwindowname "$1" 2>/dev/null; }

# Closes a window as a person would, with Alt+F4 on it.
qv_close_window() {
    xdotool windowactivate "$1" 2>/dev/null
    qv_wait 10 "window $1 to take the focus" qv_has_focus "$1"
    xdotool key alt+F4
}

qv_has_focus() { [ "$(qv_x xdotool getwindowfocus 2>/dev/null)" == "$1" ]; }

# qv_wait_exit PID: the process ends within the deadline; its exit status is returned.
qv_wait_exit() {
    local pid=$1
    qv_wait 20 "process $pid to end" eval "! kill -0 $pid 2>/dev/null"
    wait "$pid"
}

# --- looking at the screen ---------------------------------------------------------------
# qv_shot WINDOW FILE: what the window shows now.
qv_shot() { qv_x import -window "$1" "$2" 2>/dev/null || qv_fail "no screenshot of window $1"; }

# qv_pixel FILE X Y: the colour there as RRGGBB.
qv_pixel() {
    convert "$1" -depth 8 -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
}

# qv_window_pixel WINDOW X Y
qv_window_pixel() {
    qv_x import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 -format '%[hex:p{0,0}]' info: \
        2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
}

qv_window_pixel_is() { [ "$(qv_window_pixel "$1" "$2" "$3")" == "$4" ]; }

# qv_near RRGGBB RRGGBB TOLERANCE: each channel within the tolerance (lossy files).
qv_near() {
    local a=$1 b=$2 i
    for i in 0 2 4; do
        local d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d <= $3)) || return 1
    done
}

# qv_count_colour FILE RRGGBB [GEOMETRY]: how many pixels have that colour (in the crop).
qv_count_colour() {
    local crop=()
    [ $# -ge 3 ] && crop=(-crop "$3" +repage)
    convert "$1" "${crop[@]}" -depth 8 -fill black +opaque "#$2" -fill white -opaque "#$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

# qv_geometry WINDOW: "WIDTHxHEIGHT+X+Y" of the window on the screen (for the main window:
# its client area).
qv_geometry() {
    qv_x xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { printf "%sx%s+%s+%s\n", w, h, x, y }'
}

# qv_size WINDOW: "WIDTH HEIGHT".
qv_size() { qv_geometry "$1" | sed 's/^\([0-9]*\)x\([0-9]*\)+.*/\1 \2/'; }
qv_size_is() { [ "$(qv_size "$1")" == "$2" ]; }

# Paints the whole X screen (all monitors) with an image, as the desktop the program grabs,
# and waits until the screen shows it.
qv_set_desktop() {
    local image=$1 probe_x=$2 probe_y=$3 colour=$4
    display -window root "$image" >/dev/null 2>&1
    qv_wait 10 "the desktop to show $image" qv_root_pixel_is "$probe_x" "$probe_y" "$colour"
}

qv_root_pixel_is() { qv_window_pixel_is root "$1" "$2" "$3"; }

# --- the right-click menu ----------------------------------------------------------------
# The open pop-up menus (unnamed, viewable windows of the program), one "ID X Y W H" a line.
qv_menus() {
    local w g
    for w in $(qv_x xdotool search --onlyvisible --classname '^quenvale\.exe$' 2>/dev/null); do
        [ -z "$(qv_x xdotool getwindowname "$w" 2>/dev/null)" ] || continue
        g=$(qv_geometry "$w")
        [[ $g =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
        ((BASH_REMATCH[1] > 1 && BASH_REMATCH[2] > 1)) &&
            echo "$w ${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
    done | sort -n
}

qv_menu_count_is() { [ "$(qv_menus | grep -c .)" -eq "$1" ]; }

# qv_open_menu WINDOW X Y: a right-click at (X, Y) in the window; waits for the pop-up.
qv_open_menu() {
    qv_wait 10 "no menu open before the right-click" qv_menu_count_is 0
    xdotool mousemove --window "$1" "$2" "$3" click 3
    qv_wait 10 "the pop-up menu after a right-click at $2,$3" qv_menu_count_is 1
    QV_MENU_ROOT=$(qv_menus | cut -d' ' -f1)
}

qv_keys_down() {
    local n=$1
    while ((n-- > 0)); do
        xdotool key Down
    done
}

# qv_open_submenu ITEM: in the open pop-up, goes to the ITEM-th item (from 0, separators not
# counted) and opens its sub-menu.
qv_open_submenu() {
    qv_keys_down $(($1 + 1))
    xdotool key Right
    qv_wait 10 "the sub-menu of item $1" qv_menu_count_is 2
}

# The items of the pop-up, separators not counted (the sub-menus' own items follow).
QV_ITEM_START=0 QV_ITEM_PAUSE=1 QV_ITEM_PERIOD=2 QV_ITEM_MANUAL=3 QV_ITEM_HIDE=4
QV_ITEM_MODE=5 QV_ITEM_MONITORS=6 QV_ITEM_COPY=7 QV_ITEM_SAVE=8 QV_ITEM_PRODUCTS=9
QV_ITEM_SUPPORT=10 QV_ITEM_ABOUT=11
QV_PERIOD_500=0 # then 1000, 1500, 2000
QV_MODE_ONE_TO_ONE=0 QV_MODE_PROPORTIONAL=1 QV_MODE_FREE=2
# In 显示器: 全部显示 is item 0, monitor n is item n.

# qv_choose WINDOW ITEM [SUBITEM]: right-click on the canvas, choose the item with the keys.
qv_choose() {
    local win=$1 item=$2
    qv_open_menu "$win" 40 40
    if [ $# -ge 3 ]; then
        qv_open_submenu "$item"
        # The sub-menu opens with its first item selected.
        qv_keys_down "$3"
        xdotool key Return
    else
        qv_keys_down $((item + 1))
        xdotool key Return
    fi
    qv_wait 10 "the menu to close" qv_menu_count_is 0
}

# qv_menu N: "ID X Y W H" of the open pop-up menu (N = 1) or of its open sub-menu (N = 2).
qv_menu() {
    if [ "$1" -eq 1 ]; then
        qv_menus | grep "^$QV_MENU_ROOT "
    else
        qv_menus | grep -v "^$QV_MENU_ROOT " | head -1
    fi
}

# The menus' metrics in Wine's default theme: a 3-pixel border above the first item, 17-pixel
# items (startup.sh measures them from the sub-menus' heights).
QV_MENU_BORDER=3 QV_MENU_ITEM=17

# qv_item_checked SCREEN MENU_X MENU_Y ROW: whether row ROW (from 0) of a menu without
# separators above that row shows a check mark.
qv_item_checked() {
    qv_row_checked "$1" "$2" $(($3 + QV_MENU_BORDER + $4 * QV_MENU_ITEM)) "$QV_MENU_ITEM"
}

# qv_row_checked SCREEN MENU_X ROW_Y ROW_HEIGHT: whether the menu row shows a check mark in
# its left margin: a plain row (highlighted or not) has one colour there.
qv_row_checked() {
    local colours
    colours=$(convert "$1" -crop "12x$(($4 - 6))+$(($2 + 4))+$(($3 + 3))" +repage \
        -format '%k' info:)
    ((colours > 1))
}

# --- message boxes -------------------------------------------------------------------------
# The message boxes' texts, in the order they opened, from Wine's +msgbox trace in the
# program's stderr: one a line, "\r\n" kept as these four characters.
qv_message_texts() {
    grep -a 'trace:msgbox:MSGBOX_OnInit' "$QV_ART/$1.stderr" |
        sed -e 's/^[^"]*L"//' -e 's/"$//' |
        perl -CO -pe 's/\\([0-9a-f]{4})/chr(hex($1))/ge'
}

qv_messages_at_least() { [ "$(qv_message_texts "$1" | grep -c .)" -ge "$2" ]; }

qv_message_box_window() { qv_x xdotool search --onlyvisible --name '^信息：$' 2>/dev/null | head -1; }
qv_message_box_open() { [ -n "$(qv_message_box_window)" ]; }

# qv_icon_pixels FILE red|blue: pixels of that colour in the icon's corner of a message box.
qv_icon_pixels() {
    local test='r > 0.7 && g < 0.4 && b < 0.4'
    [ "$2" == blue ] && test='b > 0.6 && r < 0.45'
    convert "$1" -crop 60x60+0+0 +repage -fx "$test" -format '%[fx:round(mean*w*h)]' info:
}

# qv_expect_message APP N TEXT [ICON]: the N-th message box (from 1) of the program started
# as APP opens, captioned "信息：", with TEXT and the icon (information, the default, is blue;
# error is red); it is then closed with Return, as a person would press OK.
qv_expect_message() {
    local app=$1 n=$2 text=$3 icon=${4:-information}
    qv_wait 30 "message box $n of $app" qv_messages_at_least "$app" "$n"
    qv_wait 10 "the message box window" qv_message_box_open
    qv_expect_eq "text of message box $n" "$text" "$(qv_message_texts "$app" | sed -n "${n}p")"
    local box red blue
    box=$(qv_message_box_window)
    qv_shot "$box" "$QV_ART/message-$app-$n.png"
    red=$(qv_icon_pixels "$QV_ART/message-$app-$n.png" red)
    blue=$(qv_icon_pixels "$QV_ART/message-$app-$n.png" blue)
    if [ "$icon" == error ]; then
        ((red > 50 && blue < 10)) || qv_fail "message box $n: no error icon ($red red, $blue blue)"
    else
        ((blue > 50 && red < 10)) || qv_fail "message box $n: no information icon ($red red, $blue blue)"
    fi
    xdotool windowactivate "$box" 2>/dev/null
    qv_wait 10 "the message box to take the focus" qv_has_focus "$box"
    xdotool key Return
    qv_wait 10 "the message box to close" qv_gone "$box"
}

# --- the save dialog -----------------------------------------------------------------------
# A Unix path as the save dialog takes it (Wine's Z: drive is the Unix root).
qv_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

qv_save_dialog() { qv_x xdotool search --onlyvisible --name '^Save As$' 2>/dev/null | head -1; }

# qv_save_as WINDOW PATH: chooses "保存到文件", types the Unix PATH as a Windows path into the
# dialog's name box and presses Return. The caller expects what follows (a message box, the
# question whether to replace a file).
qv_save_as() {
    qv_choose "$1" "$QV_ITEM_SAVE"
    qv_wait 20 "the save dialog" eval '[ -n "$(qv_save_dialog)" ]'
    local dialog
    dialog=$(qv_save_dialog)
    qv_wait 10 "the save dialog to have the focus" qv_has_focus "$dialog"
    if LC_ALL=C grep -q '[^ -~]' <<<"$2"; then
        qv_paste "$(qv_windows_path "$2")"
    else
        xdotool type --delay 20 "$(qv_windows_path "$2")"
    fi
    xdotool key Return
}

# qv_paste TEXT: puts TEXT on the X clipboard and pastes it with Ctrl+V where the focus is.
# Characters that no key of the keyboard map gives (Chinese, say) arrive this way, as they
# would from an input method: xdotool maps them onto a spare key one at a time, and a
# program that reads the key after the next remapping gets another character. The xclip
# that serves the text is ended when the test ends, if no other owner ended it before.
qv_paste() {
    local text=$1
    printf '%s' "$text" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    QV_CLEANUP+=("kill $! 2>/dev/null")
    qv_wait 10 "the text to paste on the clipboard" \
        eval '[ "$(timeout 5 xclip -selection clipboard -o 2>/dev/null)" == "$text" ]'
    # Wine takes the X clipboard into its own a moment later; with the helper at hand, wait
    # until Windows programs see the text.
    if [ -n "${QV_CLIPBOARD_HOLDER:-}" ]; then
        qv_wait 20 "the text to paste on the Windows clipboard" eval \
            '[ "$(timeout 30 wine "$QV_CLIPBOARD_HOLDER" show 2>/dev/null | tr -d "\r")" == "text $text" ]'
    fi
    xdotool key ctrl+v
}

# qv_peak_rss_kib PID: the most memory the process has held so far (VmHWM, KiB).
qv_peak_rss_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
