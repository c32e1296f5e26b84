#!/usr/bin/env bash
# The Windows program's side of the end-to-end harness (tests/e2e/common.sh holds the rest):
# a private Xvfb with RandR monitors and openbox (tests/harness/xvfb.sh), a Wine prefix of
# the test's own for that display (tests/harness/wine-display.sh), and what only Wine shows:
# its pop-up menus, its message boxes (read from Wine's +msgbox trace), its save dialog.
#
#     source "$(dirname "$0")/lib.sh"     # with the program's .exe as the script's $1
#     e2e_begin --layout two
#     e2e_start_app main; e2e_wait_main_window
#     ...
#     e2e_finish
#
# Environment (set by tests/e2e/CMakeLists.txt): QV_MENU_KEYS (qv_menu_keys.exe), the texts
# the build fixes (QV_SUPPORT_NUMBER, QV_SHOP_ADDRESS, QV_WEB_ADDRESS).

QV_EXE=${1:?the program to test, quenvale.exe}
QV_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
QV_XVFB=$QV_SOURCE_DIR/tests/harness/xvfb.sh
source "$QV_SOURCE_DIR/tests/e2e/common.sh"
# shellcheck source=../../harness/wine-display.sh
source "$QV_SOURCE_DIR/tests/harness/wine-display.sh"
QV_SUPPORT_NUMBER=${QV_SUPPORT_NUMBER:-10000}
QV_SHOP_ADDRESS=${QV_SHOP_ADDRESS:-https://shop.example.com/quenvale}
QV_WEB_ADDRESS=${QV_WEB_ADDRESS:-https://www.example.com/quenvale}

e2e_platform_end() { qv_wine_display_stop; }
e2e_platform_menu_keys() { wine "$QV_MENU_KEYS" "$1" 2>/dev/null | tr -d '\r'; }
e2e_finish() { exit 0; }

# e2e_begin --layout one|two|three [--depth N]: the display with openbox, a Wine prefix of
# the test's own for it.
e2e_begin() {
    e2e_step "the display: $*"
    qv_xvfb_start "$@" --wm || e2e_fail "no X server"
    # +msgbox: every message box's text on stderr, where the tests read it.
    export WINEDEBUG=-all,+msgbox
    # The prefix has Chinese fonts and no crash dialog (tests/harness/wine-display.sh).
    qv_wine_display_start || e2e_fail "no Wine prefix"
    e2e_log "display $DISPLAY, monitors $QV_XVFB_MONITORS"
}

# e2e_spawn OUTPUT PROGRAM ARGS...: starts a Windows program of the prefix in the background
# with its stdout and stderr in OUTPUT; its PID is in E2E_SPAWNED.
e2e_spawn() {
    local output=$1
    shift
    qv_wine_display_spawn "$@" >"$output" 2>&1
    E2E_SPAWNED=$QV_WINE_DISPLAY_LAST
}

# e2e_start_app NAME: starts the program; its stderr goes to $E2E_ART/NAME.stderr.
e2e_start_app() {
    e2e_app_starting "$1"
    qv_wine_display_spawn "$QV_EXE" 2>"$E2E_APP_LOG" >/dev/null
    E2E_APP_PID=$QV_WINE_DISPLAY_LAST
}

# --- the right-click menu ----------------------------------------------------------------
# The open pop-up menus (unnamed, viewable windows of the program), one "ID X Y W H" a line.
e2e_menus() {
    local w g
    for w in $(e2e_x xdotool search --onlyvisible --classname '^quenvale\.exe$' 2>/dev/null); do
        [ -z "$(e2e_x xdotool getwindowname "$w" 2>/dev/null)" ] || continue
        g=$(e2e_geometry "$w")
        [[ $g =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
        ((BASH_REMATCH[1] > 1 && BASH_REMATCH[2] > 1)) &&
            echo "$w ${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
    done | sort -n
}

e2e_menu_count_is() { [ "$(e2e_menus | grep -c .)" -eq "$1" ]; }
e2e_menu_closed() { e2e_menu_count_is 0; }

# e2e_open_menu [X Y]: a right-click at (X, Y) (default 40, 40: on the canvas) in the main
# window; waits for the pop-up.
e2e_open_menu() {
    local x=${1:-40} y=${2:-40}
    e2e_wait "$E2E_DEADLINE" "no menu open before the right-click" e2e_menu_count_is 0
    e2e_x xdotool mousemove --window "$E2E_WIN" "$x" "$y" click 3
    e2e_wait "$E2E_DEADLINE" "the pop-up menu after a right-click at $x,$y" e2e_menu_count_is 1
    E2E_MENU_ROOT=$(e2e_menus | cut -d' ' -f1)
}

# e2e_open_submenu: opens the sub-menu of the selected item (its first item selected).
e2e_open_submenu() {
    e2e_x xdotool key Right
    e2e_wait "$E2E_DEADLINE" "the sub-menu" e2e_menu_count_is 2
}

# e2e_menu N: "ID X Y W H" of the open pop-up menu (N = 1) or of its open sub-menu (N = 2).
e2e_menu() {
    if [ "$1" -eq 1 ]; then
        e2e_menus | grep "^$E2E_MENU_ROOT "
    else
        e2e_menus | grep -v "^$E2E_MENU_ROOT " | head -1
    fi
}

# The menus' metrics in Wine's default theme: a 3-pixel border above the first item, 17-pixel
# items (startup.sh measures them from the sub-menus' heights).
QV_MENU_BORDER=3 QV_MENU_ITEM=17

# e2e_item_checked SCREEN MENU_X MENU_Y ROW: whether row ROW (from 0) of a menu without
# separators above that row shows a check mark.
e2e_item_checked() {
    e2e_row_checked "$1" "$2" $(($3 + QV_MENU_BORDER + $4 * QV_MENU_ITEM)) "$QV_MENU_ITEM"
}

# e2e_row_checked SCREEN MENU_X ROW_Y ROW_HEIGHT: whether the menu row shows a check mark in
# its left margin: a plain row (highlighted or not) has one colour there.
e2e_row_checked() {
    local colours
    colours=$(convert "$1" -crop "12x$(($4 - 6))+$(($2 + 4))+$(($3 + 3))" +repage \
        -format '%k' info:)
    ((colours > 1))
}

# e2e_expect_running_checks WHAT 开始-CHECKED 暂停-CHECKED: opens the menu and reads the check
# marks of its first two rows ("1" checked, "0" not).
e2e_expect_running_checks() {
    local mx my
    e2e_open_menu 600 40
    e2e_shot root "$E2E_ART/menu-$1.png"
    read -r _ mx my _ _ <<<"$(e2e_menu 1)"
    local marks=
    e2e_item_checked "$E2E_ART/menu-$1.png" "$mx" "$my" 0 && marks+=1 || marks+=0
    e2e_item_checked "$E2E_ART/menu-$1.png" "$mx" "$my" 1 && marks+=1 || marks+=0
    e2e_expect_eq "check marks of 开始 and 暂停 ($1)" "$2$3" "$marks"
    e2e_close_menu
}

# --- message boxes -------------------------------------------------------------------------
# The message boxes' texts, in the order they opened, from Wine's +msgbox trace in the
# program's stderr (the program started last, or the given log): one a line, "\r\n" kept as
# these four characters.
e2e_message_texts() {
    grep -a 'trace:msgbox:MSGBOX_OnInit' "${1:-$E2E_APP_LOG}" |
        sed -e 's/^[^"]*L"//' -e 's/"$//' |
        perl -CO -pe 's/\\([0-9a-f]{4})/chr(hex($1))/ge'
}

e2e_messages_at_least() { [ "$(e2e_message_texts | grep -c .)" -ge "$1" ]; }

# e2e_next_message: waits for the program's next message box (Wine's own questions
# included); E2E_MESSAGE holds its text. It counts as seen.
e2e_next_message() {
    E2E_MESSAGES_SEEN=$((E2E_MESSAGES_SEEN + 1))
    e2e_wait "$E2E_DEADLINE" "message box $E2E_MESSAGES_SEEN" e2e_messages_at_least "$E2E_MESSAGES_SEEN"
    E2E_MESSAGE=$(e2e_message_texts | sed -n "${E2E_MESSAGES_SEEN}p")
}

e2e_message_box_window() { e2e_find_window '^信息：$'; }
e2e_message_box_open() { [ -n "$(e2e_message_box_window)" ]; }

# e2e_icon_pixels FILE red|blue: pixels of that colour in the icon's corner of a message box.
e2e_icon_pixels() {
    local test='r > 0.7 && g < 0.4 && b < 0.4'
    [ "$2" == blue ] && test='b > 0.6 && r < 0.45'
    convert "$1" -crop 60x60+0+0 +repage -fx "$test" -format '%[fx:round(mean*w*h)]' info:
}

# e2e_expect_message TEXT [ICON|noicon]: the program's next message box opens, captioned
# "信息：", with TEXT and the icon (information, the default, is blue; error is red; noicon
# checks none, where the screen's colours cannot tell); it is then closed with Return, as
# a person would press OK.
e2e_expect_message() {
    local text=$1 icon=${2:-information} n red blue
    e2e_step "message box $((E2E_MESSAGES_SEEN + 1)): $text"
    e2e_next_message
    n=$E2E_MESSAGES_SEEN
    e2e_wait "$E2E_DEADLINE" "the message box window" e2e_message_box_open
    e2e_expect_eq "text of message box $n" "$text" "$E2E_MESSAGE"
    local box
    box=$(e2e_message_box_window)
    if [ "$icon" != noicon ]; then
        e2e_shot "$box" "$E2E_ART/message-$n.png"
        red=$(e2e_icon_pixels "$E2E_ART/message-$n.png" red)
        blue=$(e2e_icon_pixels "$E2E_ART/message-$n.png" blue)
        if [ "$icon" == error ]; then
            ((red > 50 && blue < 10)) || e2e_fail "message box $n: no error icon ($red red, $blue blue)"
        else
            ((blue > 50 && red < 10)) || e2e_fail "message box $n: no information icon ($red red, $blue blue)"
        fi
    fi
    e2e_focus "$box"
    e2e_x xdotool key Return
    e2e_wait "$E2E_DEADLINE" "the message box to close" e2e_gone "$box"
}

# --- the save dialog -----------------------------------------------------------------------
# A Unix path as the save dialog takes it (Wine's Z: drive is the Unix root).
e2e_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

e2e_save_dialog() { e2e_find_window '^Save As$'; }
e2e_save_dialog_open() { [ -n "$(e2e_save_dialog)" ]; }

# e2e_open_save_dialog: chooses "保存到文件" and waits until its dialog has the focus; its
# window is in E2E_DIALOG.
e2e_open_save_dialog() {
    e2e_choose 保存到文件
    e2e_wait "$E2E_DEADLINE" "the save dialog" e2e_save_dialog_open
    E2E_DIALOG=$(e2e_save_dialog)
    e2e_wait "$E2E_DEADLINE" "the save dialog to have the focus" e2e_has_focus "$E2E_DIALOG"
}

# e2e_save_as PATH: chooses "保存到文件", types the Unix PATH as a Windows path into the
# dialog's name box and presses Return. The caller expects what follows (a message box, the
# question whether to replace a file).
e2e_save_as() {
    e2e_open_save_dialog
    e2e_type "$(e2e_windows_path "$1")"
    e2e_x xdotool key Return
}

# --- the clipboard -------------------------------------------------------------------------
# Wine takes the X clipboard into its own a moment later; with the helper at hand
# (QV_CLIPBOARD_HOLDER), a paste waits until Windows programs see the text.
e2e_windows_clipboard() { timeout 60 wine "$QV_CLIPBOARD_HOLDER" show 2>/dev/null | tr -d '\r'; }
e2e_windows_clipboard_is() { [ "$(e2e_windows_clipboard)" == "$1" ]; }
e2e_platform_clipboard_ready() {
    [ -n "${QV_CLIPBOARD_HOLDER:-}" ] || return 0
    e2e_wait "$E2E_DEADLINE" "the text to paste on the Windows clipboard" e2e_windows_clipboard_is "text $1"
}
