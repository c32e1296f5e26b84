#!/usr/bin/env bash
# Shared by the Wayland end-to-end tests: a private headless sway (tests/harness/sway.sh)
# with a virtual pointer, clients run as the session's user, windows found in sway's tree,
# screenshots by grim, keys by wtype. The checks, the failure count, the program's echoed
# menus and message boxes and the cleanup are those of the X11 tests (../linux/lib.sh);
# what differs (finding windows, pixels, pointer and keys) is replaced here.
#
# Environment (set by tests/e2e/wayland/CMakeLists.txt): QV_APP (the program), QV_SWAY
# (tests/harness/sway.sh), QV_POINTER (qv_virtual_pointer), QV_PROBE (qv_wayland_probe),
# QV_SHOP_URL, QV_WEB_SITE_URL, QV_SUPPORT_NUMBER.
source "$(dirname "${BASH_SOURCE[0]}")/../linux/lib.sh"
source "$QV_SWAY"

# The session ends with the test, pass or fail: its clients first, then sway.
E2E_CLEANUPS+=("qv_sway_stop")
E2E_MENU_LOOK=

# e2e_session OPTIONS...: the private sway (qv_sway_start's options) with the virtual
# pointer, and the program's places: a home and an output folder the session's user owns,
# a browser that only records the address it is given.
e2e_session() {
    chmod 755 "$E2E_DIR"
    qv_sway_start --pointer "$QV_POINTER" "$@" || exit 1
    unset DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE QT_QPA_PLATFORMTHEME
    qv_sway_user_dir "$E2E_DIR/home" "$E2E_DIR/out"
    cat >"$E2E_DIR/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >>"$E2E_DIR/out/browser.log"
SCRIPT
    chmod 755 "$E2E_DIR/browser"
    # Every client of the program's: Qt on Wayland, the test's home and browser.
    E2E_CLIENT_ENV=("HOME=$E2E_DIR/home" "BROWSER=$E2E_DIR/browser" "LC_ALL=C.UTF-8"
        QT_QPA_PLATFORM=wayland)
}

# e2e_start_app [ARGS...]: the program as a client of the session, stderr in app.log.
e2e_start_app() {
    qv_sway_client "$E2E_DIR/app.log" "${E2E_CLIENT_ENV[@]}" QUENVALE_ECHO_DIALOGS=1 \
        "$QV_APP" "$@"
    E2E_APP_PID=$QV_SWAY_CLIENT_PID
}

# --- windows, from sway's tree

# "ID X,Y,W,H TITLE" for each window whose title matches the regular expression (jq's), X,Y
# W,H the content's rectangle in layout coordinates.
e2e_windows() {
    qv_sway_run swaymsg -r -t get_tree 2>/dev/null | jq -r --arg re "$1" '
        .. | objects | select((.type == "con" or .type == "floating_con") and .pid != null)
        | select(.name != null and (.name | test($re)))
        | "\(.id) \(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y),\(.window_rect.width),\(.window_rect.height) \(.name)"'
}

# e2e_find_window REGEX: the first such window's id.
e2e_find_window() { e2e_windows "$1" | awk 'NR == 1 { print $1 }'; }

e2e_wait_window() {
    E2E_FOUND=
    local end=$((SECONDS + E2E_DEADLINE))
    while ((SECONDS < end)); do
        E2E_FOUND=$(e2e_find_window "$1")
        [ -n "$E2E_FOUND" ] && return 0
        sleep 0.1
    done
    return 1
}

e2e_window_gone() { [ -z "$(e2e_find_window "$1")" ]; }

# e2e_rect ID: "X Y W H" of the window's content in layout coordinates. The main window
# is found anew when its id is gone: on Wayland a hidden window that is shown again (the
# capture does that) is a new window for the compositor.
e2e_rect() {
    local id=$1
    if [ "$id" = "$E2E_WIN" ] && [ -z "$(e2e_windows '^Quenvale - ' | awk -v id="$id" '$1 == id')" ]; then
        id=$(e2e_find_window '^Quenvale - ')
        [ -n "$id" ] || return 1
    fi
    qv_sway_run swaymsg -r -t get_tree 2>/dev/null | jq -r --argjson id "$id" '
        .. | objects | select(.id? == $id)
        | "\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width) \(.window_rect.height)"'
}

e2e_title() {
    qv_sway_run swaymsg -r -t get_tree 2>/dev/null |
        jq -r --argjson id "$E2E_WIN" '.. | objects | select(.id? == $id) | .name'
}

# The client size "W H" of the main window.
e2e_client_size() { e2e_rect "$E2E_WIN" | awk '{ print $3, $4 }'; }

# e2e_focus ID: gives the window the keyboard focus.
e2e_focus() { qv_sway_run swaymsg "[con_id=$1] focus" >/dev/null 2>&1; }

# e2e_keys WTYPE-ARGS...: keys to the focused window. wtype makes a keyboard of its own for
# each run and sends its keymap first: the pause lets the client take the keymap before the
# first key.
e2e_keys() { timeout 20 "${QV_SWAY_ENV[@]}" wtype -s 200 -d 30 "$@" 2>/dev/null; }

# e2e_type TEXT: types the text (any characters: wtype maps each to a key of its keymap).
e2e_type() { e2e_keys -- "$1"; }

# --- screenshots, in layout pixels

# e2e_shot FILE: the main window's content as the screen shows it.
e2e_shot() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$E2E_WIN")"
    [ -n "$h" ] && qv_sway_shot "$1" -g "$x,$y ${w}x$h"
}

# e2e_screen_pixel X Y: "RRGGBB" of one layout pixel, read from grim's PPM (its last three
# bytes are the pixel).
e2e_screen_pixel() {
    timeout 10 "${QV_SWAY_ENV[@]}" grim -s 1 -t ppm -g "$1,$2 1x1" - 2>/dev/null |
        tail -c 3 | od -An -tx1 | tr -d ' \n' | tr 'a-f' 'A-F'
}

# e2e_window_pixel X Y: one pixel of the main window's content.
e2e_window_pixel() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$E2E_WIN")"
    [ -n "$h" ] && e2e_screen_pixel $((x + $1)) $((y + $2))
}

# --- the pointer, in window coordinates

# e2e_click_window ID X Y [BUTTON]: clicks the window's content point.
e2e_click_window() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$1")"
    [ -n "$h" ] && qv_sway_click $((x + $2)) $((y + $3)) "${4:-left}"
}

# e2e_park_pointer: the pointer to a corner of the first output, off every window, so that
# it covers nothing a screenshot looks at.
e2e_park_pointer() { qv_sway_move 0 0; }

# --- the program's main window

# The main window, found by its title's start.
e2e_wait_main_window() {
    if ! e2e_wait_window '^Quenvale - '; then
        e2e_fail "the main window did not appear"
        e2e_finish
    fi
    E2E_WIN=$E2E_FOUND
}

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
    e2e_check "the window lies on output 1, left of its middle" \
        e2e_wait "$E2E_DEADLINE" e2e_window_clear
}

# e2e_close_app: closes the main window as its close button does (sway asks the window to
# close) and waits for the program to end; E2E_APP_STATUS holds its exit status.
e2e_close_app() {
    E2E_WIN=$(e2e_find_window '^Quenvale - ')
    [ -n "$E2E_WIN" ] || return 1
    qv_sway_run swaymsg "[con_id=$E2E_WIN] kill" >/dev/null 2>&1
    if e2e_wait "$E2E_DEADLINE" eval "! kill -0 $E2E_APP_PID 2>/dev/null"; then
        wait "$E2E_APP_PID"
        E2E_APP_STATUS=$?
        return 0
    fi
    return 1
}

# --- the pop-up menu (a pop-up surface: not in sway's tree, seen on the screen)

# e2e_open_menu [X Y]: right-clicks the main window's canvas point (default 100, 100) and
# waits until the program has echoed the menu and the menu is on the screen.
e2e_open_menu() {
    local x=${1:-100} y=${2:-100}
    local menus
    menus=$(e2e_count "end of menu")
    # Where the menu's first item will lie (it opens 3 pixels right of and below the
    # pointer), as it looks before. Clear of the pointer's image: the compositor draws the
    # pointer into the outputs' pictures, which grim and the program see.
    E2E_MENU_AREA="$((x + 25)) $((y + 4)) 60 20"
    E2E_MENU_UNDER=$(e2e_window_area_sum $E2E_MENU_AREA)
    e2e_click_window "$E2E_WIN" "$x" "$y" right
    if ! e2e_wait "$E2E_DEADLINE" e2e_more_than "end of menu" "$menus"; then
        e2e_fail "no menu opened after a right click at ($x, $y)"
        return 1
    fi
    if ! e2e_wait "$E2E_DEADLINE" e2e_menu_shown; then
        e2e_fail "the menu did not show"
        return 1
    fi
}

# e2e_window_area_sum X Y W H: a checksum of what the area of the main window shows.
e2e_window_area_sum() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$E2E_WIN")"
    [ -n "$h" ] || return 1
    timeout 10 "${QV_SWAY_ENV[@]}" grim -s 1 -t ppm -g "$((x + $1)),$((y + $2)) ${3}x$4" - \
        2>/dev/null | md5sum | cut -d' ' -f1
}

# The menu covers its area: it looks other than before the click; E2E_MENU_LOOK keeps how
# the menu looks there.
e2e_menu_shown() {
    E2E_MENU_LOOK=$(e2e_window_area_sum $E2E_MENU_AREA)
    [ -n "$E2E_MENU_LOOK" ] && [ "$E2E_MENU_LOOK" != "$E2E_MENU_UNDER" ]
}
e2e_menu_closed() { [ "$(e2e_window_area_sum $E2E_MENU_AREA)" != "$E2E_MENU_LOOK" ]; }

# e2e_menu ITEM: opens the menu and chooses the item with the keyboard.
e2e_menu() {
    local keys
    keys=$(e2e_menu_keys "$1") || {
        e2e_fail "no such menu item: $1"
        return 1
    }
    e2e_open_menu || return 1
    local top sub presses=() i
    read -r top sub <<<"$keys"
    for ((i = 0; i < top; ++i)); do presses+=(-k Down); done
    if [ -n "$sub" ]; then
        presses+=(-k Right)
        for ((i = 1; i < sub; ++i)); do presses+=(-k Down); done
    fi
    presses+=(-k Return)
    e2e_keys "${presses[@]}"
    e2e_wait "$E2E_DEADLINE" e2e_menu_closed || e2e_fail "the menu stayed open after choosing $1"
}

# --- message boxes (their echo and their window are checked by ../linux/lib.sh's
# e2e_expect_message, which closes them with this)

e2e_press_return_in() {
    e2e_focus "$1"
    e2e_keys -k Return
}

# --- the save dialog

e2e_save_dialog_open() { [ -n "$(e2e_find_window '^Save As$')" ]; }

# e2e_save_as TEXT: chooses 保存到文件, types TEXT into the dialog's name box and presses
# Return.
e2e_save_as() {
    e2e_menu 保存到文件
    if ! e2e_wait "$E2E_DEADLINE" e2e_save_dialog_open; then
        e2e_fail "the save dialog did not open"
        return 1
    fi
    e2e_focus "$(e2e_find_window '^Save As$')"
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

# e2e_output N: "NAME X Y W H" of output N (from 1) of the session's layout.
e2e_output() { tr ';' '\n' <<<"$QV_SWAY_OUTPUTS" | sed -n "${1}p" | tr ',' ' '; }

# e2e_set_background NAME RRGGBB: the output shows one colour, and the test waits until it
# does.
e2e_set_background() {
    local name=$1 colour=$2 _ x y w h
    qv_sway_run swaymsg "output $name bg #$colour solid_color" >/dev/null
    read -r _ x y w h < <(tr ';' '\n' <<<"$QV_SWAY_OUTPUTS" | grep "^$name," | tr ',' ' ')
    e2e_wait "$E2E_DEADLINE" eval '[ "$(e2e_screen_pixel $((x + 5)) $((y + 5)))" = "$colour" ]' ||
        e2e_fail "output $name did not turn $colour"
}
