#!/usr/bin/env bash
# The capture hotkey. Pressed in another program (Wine's notepad; Wine delivers a hotkey
# only while a window of the same prefix has the focus), Ctrl+Alt+J hides the window, grabs
# the desktop without it, and shows it again with the grab scrolled to the top-left, live
# refresh paused and the hint gone. A second copy of the program, finding J taken, falls
# back to L (title and hint name L) and captures on Ctrl+Alt+L; a third, finding both taken,
# shows its message box before its window, which then has the title without a hotkey. Closing
# the first copy releases J for the next program.
source "$(dirname "$0")/lib.sh"

qv_begin --layout two # primary 1920x1080 at 0,0, a 1280x1024 monitor right of it

desktop=$QV_ART/desktop.png
convert -size 3200x1080 xc:'#336699' -fill '#ffff00' -draw 'rectangle 0,0 39,39' "$desktop"
qv_set_desktop "$desktop" 100 100 336699

title_j="Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图"
title_l="Quenvale - 多显示器截屏  同时按下 CTRL + ALT + L 截图"
title_none="Quenvale - 多显示器截屏"
label() { qv_shot "$1" "$QV_ART/window.png"; convert "$QV_ART/window.png" -crop 408x56+144+200 +repage "$2"; }
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# The first copy keeps the centred place, so that its grab of the desktop's top-left area
# covers part of the place where the window itself is.
qv_start_app first
first=$(qv_wait_main_window)
first_pid=$QV_APP_PID
qv_expect_eq "title of the first copy" "$title_j" "$(qv_title "$first")"
label "$first" "$QV_ART/label-first.png"

# The second copy on the right monitor, away from the first.
qv_start_app second
second=$(qv_wait_main_window)
second_pid=$QV_APP_PID
qv_expect_eq "title of the second copy (J taken)" "$title_l" "$(qv_title "$second")"
xdotool windowmove "$second" 1925 0
qv_wait 10 "the second copy on the right monitor" eval '[[ $(qv_geometry "$second") == *+1925+* ]]'
label "$second" "$QV_ART/label-second.png"
[ "$(differing "$QV_ART/label-first.png" "$QV_ART/label-second.png")" != 0 ] ||
    qv_fail "the hint of the second copy does not differ from the first's (it must name L)"

# The third copy: both keys taken. Its message box comes before its window.
qv_start_app third
qv_wait 60 "the message box of the third copy" qv_messages_at_least third 1
qv_new_main_window >/dev/null && qv_fail "the third copy's window is shown before its message box"
qv_expect_message third 1 "快捷键注册失败,无法快捷截图" error
third=$(qv_wait_main_window)
third_pid=$QV_APP_PID
qv_expect_eq "title of the third copy (no hotkey)" "$title_none" "$(qv_title "$third")"
xdotool windowmove "$third" 2380 400
qv_wait 10 "the third copy moved" eval '[[ $(qv_geometry "$third") == *+2380+* ]]'
label "$third" "$QV_ART/label-third.png"
qv_expect_eq "pixels by which the third copy's hint differs from the second's (both name L)" 0 \
    "$(differing "$QV_ART/label-second.png" "$QV_ART/label-third.png")"

# The first copy runs a live refresh and is scrolled by three pixels to the right.
qv_choose "$first" "$QV_ITEM_START"
qv_wait 10 "the live refresh of the first copy" qv_window_pixel_is "$first" 5 5 ffff00
for _ in 1 2 3; do xdotool mousemove --window "$first" 790 641 click 1; done
qv_wait 10 "the first copy scrolled" qv_window_pixel_is "$first" 37 5 336699

# The helper that has the focus when the keys are pressed, below the first copy's canvas.
qv_wine_display_spawn notepad >/dev/null 2>&1
qv_wait 30 "notepad" eval '[ -n "$(xdotool search --onlyvisible --classname "^notepad\.exe$" | head -1)" ]'
notepad=$(xdotool search --onlyvisible --classname '^notepad\.exe$' | head -1)
xdotool windowmove "$notepad" 1000 750
focus_notepad() {
    xdotool windowactivate "$notepad" 2>/dev/null
    qv_wait 10 "notepad to have the focus" qv_has_focus "$notepad"
}

# Ctrl+Alt+J: the first copy captures.
focus_notepad
xdotool key ctrl+alt+j
qv_wait 20 "the first copy back, scrolled to the origin" qv_window_pixel_is "$first" 39 5 ffff00
qv_wait 10 "the first copy viewable" qv_viewable "$first"
qv_expect_eq "first copy beside the marker" 336699 "$(qv_window_pixel "$first" 40 5)"
# (700, 400) of the canvas is the desktop's (700, 400), a place inside the first copy's own
# window (client area at 553,225): the grab shows the desktop there, not the window.
qv_expect_eq "the first copy's grab where the window itself was" 336699 \
    "$(qv_window_pixel "$first" 700 400)"
qv_shot "$first" "$QV_ART/first-after-j.png"
qv_expect_eq "red (hint) pixels of the first copy after the capture" 0 \
    "$(qv_count_colour "$QV_ART/first-after-j.png" ff0000)"
qv_expect_eq "the second copy has not captured" ffffff "$(qv_window_pixel "$second" 5 5)"
# Live refresh paused: "暂停" checked, "开始" not.
qv_open_menu "$first" 600 40
import -window root "$QV_ART/menu-after-j.png"
read -r _ mx my _ _ <<<"$(qv_menu 1)"
qv_item_checked "$QV_ART/menu-after-j.png" "$mx" "$my" 0 && qv_fail "开始 checked after the capture"
qv_item_checked "$QV_ART/menu-after-j.png" "$mx" "$my" 1 || qv_fail "暂停 not checked after the capture"
xdotool key Escape
qv_wait 10 "the menu to close" qv_menu_count_is 0

# Ctrl+Alt+L: the second copy captures.
focus_notepad
xdotool key ctrl+alt+l
qv_wait 20 "the second copy's capture" qv_window_pixel_is "$second" 5 5 ffff00
# (400, 300) of the third copy lies beside the second copy, which is now in front of it.
qv_expect_eq "the third copy has not captured" ffffff "$(qv_window_pixel "$third" 400 300)"

# Closing the first copy releases J: the next program gets it.
qv_close_window "$first"
qv_wait_exit "$first_pid" || qv_fail "the first copy ended with status $?"
qv_start_app fourth
fourth=$(qv_wait_main_window)
qv_expect_eq "title of a copy started after the first closed" "$title_j" "$(qv_title "$fourth")"

for w in "$fourth" "$third" "$second"; do qv_close_window "$w"; done
qv_wait_exit "$QV_APP_PID"
qv_wait_exit "$third_pid"
qv_wait_exit "$second_pid"
qv_log "passed"
