#!/usr/bin/env bash
# The Wayland end-to-end tests' side of the harness: a private headless sway
# (tests/harness/sway.sh) with a virtual pointer, clients run as the session's user, windows
# found in sway's tree, screenshots by grim, keys by wtype. Everything else (steps, waits,
# failures, the cleanup, the program's echoed menus and message boxes, the menu's keys) is
# the Linux program's harness (../linux/lib.sh over ../common.sh); only what differs on
# sway is replaced here.
#
# Environment (set by tests/e2e/wayland/CMakeLists.txt): those of ../linux/lib.sh, and
# QV_SWAY (tests/harness/sway.sh), QV_POINTER (qv_virtual_pointer), QV_PROBE
# (qv_wayland_probe), QV_CAPTURE_PROTOCOL (the protocol the program's grabs must go through
# on this row's sway).
source "$(dirname "${BASH_SOURCE[0]}")/../linux/lib.sh"
source "$QV_SWAY"

# The session ends with the test, pass or fail: its clients first, then sway.
e2e_on_exit qv_sway_stop
E2E_MENU_LOOK=

# e2e_session OPTIONS...: the private sway (qv_sway_start's options: --root forky for sway
# 1.12) with the virtual pointer, and the program's places: a home and an output folder the
# session's user owns, a browser that only records the address it is given. The program
# says which protocol its grabs go through (QUENVALE_DEBUG). A root that is not made skips
# the test (status 77).
e2e_session() {
    e2e_step "the sway session: $*"
    chmod 755 "$E2E_DIR"
    e2e_start_desktop "the sway session" qv_sway_start --pointer "$QV_POINTER" "$@"
    e2e_step "$QV_SWAY_COMPOSITOR"
    unset DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE QT_QPA_PLATFORMTHEME
    qv_sway_user_dir "$E2E_DIR/home" "$E2E_DIR/out"
    e2e_wayland_clients QUENVALE_DEBUG=1
}

# e2e_expect_capture_protocol: the program's first grab went through QV_CAPTURE_PROTOCOL.
e2e_expect_capture_protocol() {
    local line="quenvale: the wlroots capture copies the outputs through $QV_CAPTURE_PROTOCOL"
    e2e_check "the grabs go through $QV_CAPTURE_PROTOCOL on $QV_SWAY_COMPOSITOR" \
        grep -qxF "$line" "$E2E_APP_LOG"
}

e2e_monitor_count() { tr ';' '\n' <<<"$QV_SWAY_OUTPUTS" | grep -c .; }

# e2e_start_app [NAME]: the program as a client of the session, its stderr in
# $E2E_ART/NAME.stderr; E2E_APP_PID and E2E_APP_LOG are the new program's.
e2e_start_app() {
    e2e_app_starting "${1:-app}"
    qv_sway_client "$E2E_APP_LOG" "${E2E_CLIENT_ENV[@]}" QUENVALE_ECHO_DIALOGS=1 "$QV_APP"
    E2E_APP_PID=$QV_SWAY_CLIENT_PID
}

# --- windows, from sway's tree

e2e_tree() { timeout 20 "${QV_SWAY_ENV[@]}" swaymsg -r -t get_tree 2>/dev/null; }

# "ID X,Y,W,H TITLE" for each window whose title matches the regular expression (jq's), X,Y
# W,H the content's rectangle in layout coordinates.
e2e_windows() {
    e2e_tree | jq -r --arg re "$1" '
        .. | objects | select((.type == "con" or .type == "floating_con") and .pid != null)
        | select(.name != null and (.name | test($re)))
        | "\(.id) \(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y),\(.window_rect.width),\(.window_rect.height) \(.name)"'
}

# e2e_con ID JQ-FILTER: the filter applied to the window's node in sway's tree.
e2e_con() { e2e_tree | jq -r --argjson id "$1" ".. | objects | select(.id? == \$id) | $2"; }

e2e_find_window() { e2e_windows "$1" | awk 'NR == 1 { print $1 }'; }
e2e_main_windows() { e2e_windows '^Quenvale - ' | awk '{ print $1 }' | sort; }
e2e_viewable() { [ -n "$(e2e_con "$1" .id)" ]; }
e2e_title() { e2e_con "${1:-$E2E_WIN}" .name; }
e2e_has_focus() { [ "$(e2e_con "$1" .focused)" = true ]; }

# e2e_rect ID: "X Y W H" of the window's content in layout coordinates.
e2e_rect() {
    local id
    id=$(e2e_current "$1") || return 1
    e2e_con "$id" '"\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width) \(.window_rect.height)"'
}
e2e_rect_corner_is() { [ "$(e2e_rect "$1" | cut -d' ' -f1,2)" = "$2 $3" ]; }

# The client size "W H" of the main window.
e2e_client_size() { e2e_rect "$E2E_WIN" | awk '{ print $3, $4 }'; }
e2e_client_size_is() { [ "$(e2e_client_size)" = "$1" ]; }

e2e_focus() {
    qv_sway_run swaymsg "[con_id=$1] focus" >/dev/null 2>&1
    e2e_wait "$E2E_DEADLINE" "window $1 to take the focus" e2e_has_focus "$1"
}

# e2e_close_window ID: sway asks the window to close, as its close button does.
e2e_close_window() {
    local id
    id=$(e2e_current "$1") || e2e_fail "no window $1 to close"
    qv_sway_run swaymsg "[con_id=$id] kill" >/dev/null 2>&1
}

# e2e_keys WTYPE-ARGS...: keys to the focused window. wtype makes a keyboard of its own for
# each run and sends its keymap first: the pause lets the client take the keymap before the
# first key.
e2e_keys() { timeout 20 "${QV_SWAY_ENV[@]}" wtype -s 200 -d 30 "$@" 2>/dev/null; }

# e2e_type TEXT: types the text (any characters: wtype maps each to a key of its keymap).
e2e_type() { e2e_keys -- "$1"; }

e2e_press_in() {
    e2e_focus "$1"
    e2e_keys -k "$2"
}

# --- screenshots, in layout pixels (colours "rrggbb")

# e2e_shot ID FILE: the window's content as the screen shows it.
e2e_shot() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$1")"
    [ -n "$h" ] && qv_sway_shot "$2" -g "$x,$y ${w}x$h" || e2e_fail "no screenshot of window $1"
}

e2e_no_colour_in_window() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$1")"
    [ -n "$h" ] && qv_sway_shot "$E2E_DIR/no-colour.png" -g "$x,$y ${w}x$h" &&
        [ "$(e2e_count_colour "$E2E_DIR/no-colour.png" "${@:2}")" == 0 ]
}

# e2e_screen_pixel X Y: one layout pixel, read from grim's PPM (its last three bytes are
# the pixel).
e2e_screen_pixel() {
    timeout 10 "${QV_SWAY_ENV[@]}" grim -s 1 -t ppm -g "$1,$2 1x1" - 2>/dev/null |
        tail -c 3 | od -An -tx1 | tr -d ' \n'
}
e2e_screen_pixel_is() { [ "$(e2e_screen_pixel "$1" "$2")" = "${3,,}" ]; }

# e2e_window_pixel ID X Y: one pixel of the window's content.
e2e_window_pixel() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$1")"
    [ -n "$h" ] && e2e_screen_pixel $((x + $2)) $((y + $3))
}

# --- the pointer, in window coordinates

# e2e_click_window ID X Y [BUTTON]: clicks the window's content point.
e2e_click_window() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$1")"
    [ -n "$h" ] || e2e_fail "no window $1 to click"
    qv_sway_click $((x + $2)) $((y + $3)) "${4:-left}" || e2e_fail "the virtual pointer"
}

# e2e_park_pointer: the pointer to a corner of the first output, off every window, so that
# it covers nothing a screenshot looks at.
e2e_park_pointer() { qv_sway_move 0 0; }

# e2e_window_out_of_pictures: a grab shows the program's own window where it lies, so it is
# moved onto output 1 (1920 x 1080 at 0,0), clear of the points the grabbed pictures are
# checked at (every output's corner markers and middle).
e2e_window_clear() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$E2E_WIN")"
    [ "$x" = 100 ] && [ "$y" = 200 ] && ((x + w < 960 && y + h < 1040))
}
e2e_window_out_of_pictures() {
    qv_sway_run swaymsg "[con_id=$E2E_WIN] move absolute position 100 200" >/dev/null
    e2e_wait "$E2E_DEADLINE" "the window on output 1, left of its middle" e2e_window_clear
}

# --- the pop-up menu (a pop-up surface: not in sway's tree, seen on the screen)

# e2e_window_area_sum X Y W H: a checksum of what the area of the main window shows.
e2e_window_area_sum() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$E2E_WIN")"
    [ -n "$h" ] || return 1
    timeout 10 "${QV_SWAY_ENV[@]}" grim -s 1 -t ppm -g "$((x + $1)),$((y + $2)) ${3}x$4" - \
        2>/dev/null | md5sum | cut -d' ' -f1
}

# e2e_open_menu [X Y]: right-clicks the main window's canvas point (default 100, 100) and
# waits until the program has echoed the menu and the menu is on the screen.
e2e_open_menu() {
    local x=${1:-100} y=${2:-100} menus
    menus=$(e2e_count "end of menu")
    # Where the menu's first item will lie (it opens 3 pixels right of and below the
    # pointer), as it looks before. Clear of the pointer's image: the compositor draws the
    # pointer into the outputs' pictures, which grim and the program see.
    E2E_MENU_AREA="$((x + 25)) $((y + 4)) 60 20"
    E2E_MENU_UNDER=$(e2e_window_area_sum $E2E_MENU_AREA)
    e2e_click_window "$E2E_WIN" "$x" "$y" right
    e2e_wait "$E2E_DEADLINE" "a menu after a right click at ($x, $y)" e2e_more_than "end of menu" "$menus"
    e2e_wait "$E2E_DEADLINE" "the menu on the screen" e2e_menu_shown
}

# The menu covers its area: it looks other than before the click; E2E_MENU_LOOK keeps how
# the menu looks there.
e2e_menu_shown() {
    E2E_MENU_LOOK=$(e2e_window_area_sum $E2E_MENU_AREA)
    [ -n "$E2E_MENU_LOOK" ] && [ "$E2E_MENU_LOOK" != "$E2E_MENU_UNDER" ]
}
e2e_menu_closed() { [ "$(e2e_window_area_sum $E2E_MENU_AREA)" != "$E2E_MENU_LOOK" ]; }

# e2e_choose TEXT [X Y]: opens the menu and chooses the item with the keyboard, in one run
# of wtype (a sub-menu is not seen on the screen: Right opens it as the keys go).
e2e_choose() {
    e2e_step "choose $1"
    local top sub presses=() i
    read -r top sub <<<"$(e2e_menu_keys "$1")"
    e2e_open_menu "${@:2}"
    for ((i = 0; i < top; ++i)); do presses+=(-k Down); done
    if [ -n "$sub" ]; then
        presses+=(-k Right)
        for ((i = 1; i < sub; ++i)); do presses+=(-k Down); done
    fi
    e2e_keys "${presses[@]}" -k Return
    e2e_wait "$E2E_DEADLINE" "the menu to close after choosing $1" e2e_menu_closed
}

e2e_close_menu() {
    e2e_keys -k Escape
    e2e_wait "$E2E_DEADLINE" "the menu to close" e2e_menu_closed
}

# --- the save dialog

# e2e_save_as TEXT: chooses 保存到文件, types TEXT into the dialog's name box and presses
# Return.
e2e_save_as() {
    e2e_choose 保存到文件
    e2e_wait_window "the save dialog" '^Save As$'
    e2e_focus "$E2E_FOUND"
    e2e_keys -M ctrl -k a -m ctrl
    e2e_type "$1"
    e2e_keys -k Return
}

# --- pictures

# e2e_picture_is FILE N [MARKER]: the whole image is output N's picture, with its size.
e2e_picture_is() {
    local w h
    read -r w h <<<"$(identify -format '%w %h' "$1" 2>/dev/null)"
    [ -n "$h" ] && qv_sway_picture_at "$1" 0 0 "$w" "$h" "$2" "${3:-40}"
}

# e2e_set_background NAME RRGGBB: the output shows one colour, and the test waits until it
# does.
e2e_set_background() {
    local name=$1 colour=$2 _ x y w h
    qv_sway_run swaymsg "output $name bg #$colour solid_color" >/dev/null
    read -r _ x y w h < <(tr ';' '\n' <<<"$QV_SWAY_OUTPUTS" | grep "^$name," | tr ',' ' ')
    e2e_wait "$E2E_DEADLINE" "output $name to turn $colour" e2e_screen_pixel_is $((x + 5)) $((y + 5)) "$colour"
}
