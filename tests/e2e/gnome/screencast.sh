#!/usr/bin/env bash
# Capture on a real GNOME desktop (gnome-shell, xdg-desktop-portal-gnome, PipeWire): the
# first start asks once in the desktop's own screen-sharing dialog (every monitor chosen and
# shared) and keeps the restore token; the grabs show each monitor's own picture where it
# is; `quenvale --capture` grabs without the program's window. The second start sends the
# token back: no dialog, the same pictures. Closing the window ends the program and leaves
# no stream of it (nor the desktop's source of it) in PipeWire.
# Where the desktop offers global shortcuts (GNOME 48 and later), the first start asks once
# more, in GNOME's "Add Keyboard Shortcuts" dialog; the title names Ctrl+Alt+J, and
# Ctrl+Alt+J on the desktop's keyboard grabs without the window too; the second start binds
# it without a dialog. Elsewhere (GNOME 43) the program says first that it has no hotkey.
# The first start runs with the desktop's window animations on (as on a machine with a GPU),
# the second with them off (as the user may set them): no grab shows the window either way.
# Started through scripts/run (--through-run), the program has its desktop file for as long as
# it runs; run in the desktop's root (--inside-root), it uses that Debian's Qt, which may tell
# the portal the application id itself (Qt 6.11): the program does not tell it a second time.
# Arguments: e2e_session's (--root NAME: the GNOME of a root of today's Debian).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
readonly TITLE="Quenvale - 多显示器截屏"
readonly HOTKEY_TITLE="$TITLE  同时按下 CTRL + ALT + J 截图"
SHORTCUTS=0
e2e_portal_offers org.freedesktop.portal.GlobalShortcuts && SHORTCUTS=1
readonly SHORTCUTS
e2e_step "GNOME $QV_GNOME_VERSION; global shortcuts offered: $SHORTCUTS"
readonly TOKEN=$E2E_DIR/home/.local/state/quenvale/screencast-restore-token
out=$E2E_DIR/out

streaming() { grep -qF "capturing 2 of 2 monitors through the portal" "$E2E_APP_LOG"; }

# in_rect X Y "RX RY RW RH": the point lies in the rectangle.
in_rect() {
    local rx ry rw rh
    read -r rx ry rw rh <<<"$3"
    (($1 >= rx && $1 < rx + rw && $2 >= ry && $2 < ry + rh))
}

# expect_colours WHAT FILE "RX RY RW RH" "N X Y"...: each point of the picture shows monitor
# N's colour; points in the rectangle (the program's window, which a grab of the live
# desktop shows) are skipped, and two points of each monitor must be left.
expect_colours() {
    local what=$1 file=$2 rect=$3 point n x y checked=()
    shift 3
    for point in "$@"; do
        read -r n x y <<<"$point"
        in_rect "$x" "$y" "$rect" && continue
        checked[n]=$((${checked[n]:-0} + 1))
        e2e_expect_eq "$what: ($x, $y) shows monitor $n's colour" "$(e2e_monitor_colour "$n")" \
            "$(e2e_pixel "$file" "$x" "$y")"
    done
    e2e_check "$what: points of monitor 1 clear of the window" [ "${checked[1]:-0}" -ge 2 ]
    e2e_check "$what: points of monitor 2 clear of the window" [ "${checked[2]:-0}" -ge 2 ]
}

# The points looked at: near each monitor's corners (below the top bar on monitor 1) and in
# its middle.
top=$QV_GNOME_TOP_BAR
POINTS=("1 20 $((top + 20))" "1 1900 $((top + 20))" "1 20 1060" "1 1900 1060" "1 960 540"
    "2 1940 20" "2 3180 20" "2 1940 1004" "2 3180 1004" "2 2560 512")

# save WHAT: saves the picture shown as a new file (each name starting unlike the others',
# see e2e_save_as) and keeps a copy in the artifacts; SAVED is its path.
SAVES=0
save() {
    local name
    SAVES=$((SAVES + 1))
    name=$SAVES-$1.png
    e2e_save_as "$name"
    e2e_expect_message "图片保存成功"
    SAVED=$out/$name
    cp "$SAVED" "$E2E_ART/" || e2e_fail "no file $SAVED"
}

# menu_ink_in FILE MENU: "SHOWN INK": of the menu's ink (the pixels of its picture MENU other
# than its background: texts, marks, lines), how many the picture FILE shows where the menu
# was on the screen (E2E_MENU_RECT), and how many there are.
menu_ink_in() {
    local x y w h bg menu=$2
    read -r x y w h <<<"$E2E_MENU_RECT"
    bg=$(convert "$menu" -alpha off -depth 8 -format %c histogram:info:- | sort -rn |
        sed -n '1s/.*\(#[0-9A-F]\{6\}\).*/\1/p')
    convert "$menu" -alpha off \( +clone -fill "$bg" -colorize 100 \) \
        -compose difference -composite -colorspace gray -threshold 0 "$E2E_DIR/ink.png"
    convert "$1" -alpha off -crop "${w}x$h+$x+$y" +repage \( "$menu" -alpha off \) \
        -compose difference -composite -colorspace gray -threshold 0 -negate "$E2E_DIR/same.png"
    convert "$E2E_DIR/ink.png" "$E2E_DIR/same.png" -compose multiply -composite -precision 16 \
        -format '%[fx:round(mean*w*h)] ' info:
    convert "$E2E_DIR/ink.png" -precision 16 -format '%[fx:round(mean*w*h)]\n' info:
}

# expect_clean_capture RUN WHAT: the window came back after a capture (WHAT) of the whole
# desktop; its picture shows monitor 1 below the top bar without the window, and every
# point its monitor's colour.
expect_clean_capture() {
    local run=$1 what=$2
    e2e_wait "$E2E_DEADLINE" "the window back after $what" e2e_has_new_main_window
    E2E_WIN=$(e2e_find_window '^Quenvale - ')
    save "$run-${what// /-}"
    e2e_expect_eq "$run: the picture of $what" "PNG 3200 1080" "$(e2e_describe "$SAVED")"
    e2e_expect_eq "$run: $what shows monitor 1 below the top bar without the window" 0 \
        "$(e2e_count_not_colour "$SAVED" "$(e2e_monitor_colour 1)" "1920x$((1080 - top))+0+$top")"
    expect_colours "$run: $what" "$SAVED" "0 0 0 0" "${POINTS[@]}"
}

# check_pictures RUN: the grabs of this run: the whole desktop (without the menu that chose
# the refresh), monitor 2 alone, and the capture without the window (`quenvale --capture`,
# and Ctrl+Alt+J where the desktop binds it). The window is moved to monitor 1 first, clear
# of the points looked at: a grab of the live desktop shows it.
check_pictures() {
    local run=$1 window
    e2e_move_window "$E2E_WIN" 100 100
    local menu=$E2E_ART/$run-menu.png
    # shellcheck disable=SC2034 # read by e2e_open_menu
    E2E_MENU_SHOT=$menu
    e2e_choose 手动刷新
    # shellcheck disable=SC2034 # read by e2e_open_menu
    E2E_MENU_SHOT=
    window=$(e2e_rect "$E2E_WIN")
    save "$run-desktop"
    e2e_expect_eq "$run: the whole desktop's picture" "PNG 3200 1080" "$(e2e_describe "$SAVED")"
    expect_colours "$run: the whole desktop" "$SAVED" "$window" "${POINTS[@]}"
    local shown ink
    read -r shown ink <<<"$(menu_ink_in "$SAVED" "$menu")"
    e2e_check "$run: the menu has ink to look for ($ink pixels)" [ "${ink:-0}" -gt 100 ]
    e2e_check "$run: the refresh does not show the menu that chose it ($shown of its $ink ink pixels there)" \
        [ "${shown:-$ink}" -lt $((ink / 2)) ]

    e2e_choose "显示器[2]"
    e2e_choose 手动刷新
    save "$run-monitor-2"
    e2e_expect_eq "$run: monitor 2's picture" "PNG 1280 1024" "$(e2e_describe "$SAVED")"
    e2e_expect_eq "$run: every pixel of monitor 2's picture is its colour" 0 \
        "$(e2e_count_not_colour "$SAVED" "$(e2e_monitor_colour 2)")"
    e2e_choose 全部显示

    e2e_step "$run: quenvale --capture"
    e2e_run_app --capture || e2e_fail "quenvale --capture did not reach the program"
    expect_clean_capture "$run" "the capture"
    if ((SHORTCUTS)); then
        e2e_step "$run: Ctrl+Alt+J on the desktop's keyboard"
        e2e_move_window "$E2E_WIN" 100 100
        e2e_focus "$E2E_WIN"
        e2e_keys ctrl+alt+j
        expect_clean_capture "$run" "the hotkey"
    fi
}

# expect_hotkey RUN: the hotkey as the desktop has it: bound through its portal, named in the
# title, no message; or, where the desktop offers no global shortcuts, the message that there
# is none, before the window.
expect_hotkey() {
    if ((SHORTCUTS)); then
        e2e_wait_main_window
        e2e_wait "$E2E_DEADLINE" "the title to name Ctrl+Alt+J" title_is "$HOTKEY_TITLE"
        e2e_check "$1: no hotkey message" [ "$(e2e_count "end of message box")" -eq 0 ]
        e2e_check "$1: the desktop bound the shortcut" \
            e2e_not grep -q "did not bind the shortcut" "$E2E_APP_LOG"
    else
        e2e_expect_message "快捷键注册失败,无法快捷截图" error
        e2e_wait_main_window
        e2e_expect_eq "$1: the title names no hotkey" "$TITLE" "$(e2e_title)"
    fi
}
title_is() { [ "$(e2e_title)" = "$1" ]; }

# The desktop's window animation as the program read it from the desktop's settings.
expect_animation() {
    e2e_wait "$E2E_DEADLINE" "the program to say the desktop's window animation" \
        grep -q "window animation: " "$E2E_APP_LOG"
    e2e_expect_eq "$1" "$2" "$(grep -o 'window animation: [0-9]* ms' "$E2E_APP_LOG" | head -n 1)"
}

# --- the first start: the hotkey, one dialog, the token
e2e_check "no restore token before the first start" test ! -e "$TOKEN"
e2e_start_app first
if ((SHORTCUTS)); then
    e2e_step "the desktop asks whether the program may have its shortcut: Add"
    e2e_dialog --shortcuts || e2e_fail "the shortcut dialog: $(tail -n 1 "$E2E_ART/dialog.out")"
fi
expect_hotkey first
readonly ENTRY=$QV_GNOME_DIR/home/.local/share/applications/$QV_APP_ID.desktop
if ((E2E_THROUGH_RUN)); then
    e2e_check "scripts/run gave the program its desktop file" test -s "$ENTRY"
fi
e2e_check "the program told the portal its id once (Qt did not fail to)" \
    e2e_not grep -q "Failed to register with host portal" "$E2E_APP_LOG"
e2e_step "the desktop's dialog: every monitor, Share"
e2e_dialog || e2e_fail "the screen-sharing dialog: $(tail -n 1 "$E2E_ART/dialog.out")"
e2e_wait "$E2E_DEADLINE" "both monitors' streams" streaming
expect_animation "the first start sees the desktop's window animations" "window animation: 250 ms"
# The window was named to the dialog through xdg-foreign (mutter 43 offers its version 1):
# the desktop's portal made its dialog the window's child, without a word in its log.
parent_taken() { ! grep -q "parent window" "$E2E_ART/desktop-logs/portal-gnome.log"; }
e2e_check "the dialog took the program's window as its parent" parent_taken
e2e_check "no second dialog in the first run" e2e_dialog --expect-none 3
e2e_check "the restore token is kept" test -s "$TOKEN"
e2e_expect_eq "the token's file is the user's alone" 600 "$(stat -c %a "$TOKEN")"
e2e_expect_eq "its folder is the user's alone" 700 "$(stat -c %a "$(dirname "$TOKEN")")"
first_token=$(cat "$TOKEN")
check_pictures first
e2e_close_app
if ((E2E_THROUGH_RUN)); then
    e2e_check "the desktop file went with the program" test ! -e "$ENTRY"
fi

# --- the second start, with the desktop's animations off: the token, no dialog, the same
# pictures
e2e_step "the desktop's window animations off"
qv_gnome_run gsettings set org.gnome.desktop.interface enable-animations false ||
    e2e_fail "gsettings did not turn the animations off"
animations_off() { [ "$(qv_gnome_eval 'imports.gi.St.Settings.get().enable_animations')" = false ]; }
e2e_wait "$E2E_DEADLINE" "the shell to stop animating" animations_off
e2e_start_app second
expect_hotkey second
e2e_check "no dialog in the second run" e2e_dialog --expect-none 5
((SHORTCUTS)) && e2e_check "no shortcut dialog in the second run" e2e_dialog --shortcuts --expect-none 3
e2e_wait "$E2E_DEADLINE" "both monitors' streams without a dialog" streaming
expect_animation "the second start sees no window animations" "window animation: 0 ms"
e2e_check "the token is kept again" test -s "$TOKEN"
e2e_expect_eq "the token's file is still the user's alone" 600 "$(stat -c %a "$TOKEN")"
e2e_step "the token was replaced (was $first_token, now $(cat "$TOKEN"))"
check_pictures second

# --- closing the window: the program ends, its streams and the desktop's sources go
e2e_check "the program's streams are in PipeWire while it runs" \
    grep -q '^Stream/Input/Video quenvale' <<<"$(e2e_video_nodes)"
e2e_close_app
no_video_streams() {
    local nodes
    nodes=$(e2e_video_nodes) || return 1
    ! grep -q -E '^Stream/(Input|Output)/Video ' <<<"$nodes"
}
if ! e2e_wait_until "$E2E_DEADLINE" no_video_streams; then
    e2e_fail "video streams left in PipeWire after the window closed: $(e2e_video_nodes | paste -sd';')"
fi
e2e_finish
