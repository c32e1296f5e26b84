#!/usr/bin/env bash
# The capture hotkey. Pressed in another program (Wine's notepad; Wine delivers a hotkey
# only while a window of the same prefix has the focus), Ctrl+Alt+J hides the window, grabs
# the desktop without it, and shows it again with the grab scrolled to the top-left, live
# refresh paused and the hint gone. A second copy of the program, finding J taken, falls
# back to L (title and hint name L) and captures on Ctrl+Alt+L; a third, finding both taken,
# shows its message box before its window, which then has the title without a hotkey. Closing
# the first copy releases J for the next program.
source "$(dirname "$0")/lib.sh"

e2e_begin --layout two # primary 1920x1080 at 0,0, a 1280x1024 monitor right of it

desktop=$E2E_ART/desktop.png
convert -size 3200x1080 xc:'#336699' -fill '#ffff00' -draw 'rectangle 0,0 39,39' "$desktop"
e2e_set_desktop "$desktop" 100 100 336699

title_j="Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图"
title_l="Quenvale - 多显示器截屏  同时按下 CTRL + ALT + L 截图"
title_none="Quenvale - 多显示器截屏"
label() { e2e_shot "$1" "$E2E_ART/window.png"; convert "$E2E_ART/window.png" -crop 408x56+144+200 +repage "$2"; }
move_to() { # WINDOW X Y
    e2e_x xdotool windowmove "$1" "$2" "$3"
    # The caption lies above the client area, whose place xwininfo gives: X alone is compared.
    e2e_wait "$E2E_DEADLINE" "window $1 moved to $2,$3" e2e_geometry_matches "$1" "*+$2+*"
}
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# The first copy keeps the centred place, so that its grab of the desktop's top-left area
# covers part of the place where the window itself is.
e2e_start_app first
e2e_wait_main_window 120
first=$E2E_WIN
first_pid=$E2E_APP_PID
e2e_expect_eq "title of the first copy" "$title_j" "$(e2e_title "$first")"
label "$first" "$E2E_ART/label-first.png"

# The second copy on the right monitor, away from the first.
e2e_start_app second
e2e_wait_main_window 120
second=$E2E_WIN
second_pid=$E2E_APP_PID
e2e_expect_eq "title of the second copy (J taken)" "$title_l" "$(e2e_title "$second")"
move_to "$second" 1925 0
label "$second" "$E2E_ART/label-second.png"
[ "$(differing "$E2E_ART/label-first.png" "$E2E_ART/label-second.png")" != 0 ] ||
    e2e_fail "the hint of the second copy does not differ from the first's (it must name L)"

# The third copy: both keys taken. Its message box comes before its window.
e2e_start_app third
e2e_wait 60 "the message box of the third copy" e2e_messages_at_least 1
e2e_new_main_window >/dev/null && e2e_fail "the third copy's window is shown before its message box"
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window 120
third=$E2E_WIN
third_pid=$E2E_APP_PID
e2e_expect_eq "title of the third copy (no hotkey)" "$title_none" "$(e2e_title "$third")"
move_to "$third" 2380 400
label "$third" "$E2E_ART/label-third.png"
e2e_expect_eq "pixels by which the third copy's hint differs from the second's (both name L)" 0 \
    "$(differing "$E2E_ART/label-second.png" "$E2E_ART/label-third.png")"

# The first copy runs a live refresh and is scrolled by three pixels to the right.
E2E_WIN=$first
e2e_choose 开始
e2e_wait "$E2E_DEADLINE" "the live refresh of the first copy" e2e_window_pixel_is "$first" 5 5 ffff00
for _ in 1 2 3; do e2e_x xdotool mousemove --window "$first" 790 641 click 1; done
e2e_wait "$E2E_DEADLINE" "the first copy scrolled" e2e_window_pixel_is "$first" 37 5 336699

# The helper that has the focus when the keys are pressed, below the first copy's canvas.
e2e_spawn /dev/null notepad
notepad_window() { e2e_x xdotool search --onlyvisible --classname '^notepad\.exe$' 2>/dev/null | head -1; }
notepad_shown() { [ -n "$(notepad_window)" ]; }
e2e_wait 30 "notepad" notepad_shown
notepad=$(notepad_window)
e2e_x xdotool windowmove "$notepad" 1000 750
focus_notepad() { e2e_focus "$notepad"; }

# Ctrl+Alt+J: the first copy captures.
focus_notepad
e2e_x xdotool key ctrl+alt+j
e2e_wait "$E2E_DEADLINE" "the first copy back, scrolled to the origin" e2e_window_pixel_is "$first" 39 5 ffff00
e2e_wait "$E2E_DEADLINE" "the first copy viewable" e2e_viewable "$first"
e2e_expect_eq "first copy beside the marker" 336699 "$(e2e_window_pixel "$first" 40 5)"
# (700, 400) of the canvas is the desktop's (700, 400), a place inside the first copy's own
# window (client area at 553,225): the grab shows the desktop there, not the window.
e2e_expect_eq "the first copy's grab where the window itself was" 336699 \
    "$(e2e_window_pixel "$first" 700 400)"
e2e_shot "$first" "$E2E_ART/first-after-j.png"
e2e_expect_eq "red (hint) pixels of the first copy after the capture" 0 \
    "$(e2e_count_colour "$E2E_ART/first-after-j.png" ff0000)"
e2e_expect_eq "the second copy has not captured" ffffff "$(e2e_window_pixel "$second" 5 5)"
# Live refresh paused: "暂停" checked, "开始" not.
e2e_expect_running_checks after-j 0 1

# Ctrl+Alt+L: the second copy captures.
focus_notepad
e2e_x xdotool key ctrl+alt+l
e2e_wait "$E2E_DEADLINE" "the second copy's capture" e2e_window_pixel_is "$second" 5 5 ffff00
# (400, 300) of the third copy lies beside the second copy, which is now in front of it.
e2e_expect_eq "the third copy has not captured" ffffff "$(e2e_window_pixel "$third" 400 300)"

# Closing the first copy releases J: the next program gets it.
e2e_close_window "$first"
e2e_wait_exit "$first_pid"
e2e_expect_eq "the first copy's exit status" 0 "$?"
e2e_start_app fourth
e2e_wait_main_window 120
fourth=$E2E_WIN
e2e_expect_eq "title of a copy started after the first closed" "$title_j" "$(e2e_title "$fourth")"

for w in "$fourth" "$third" "$second"; do e2e_close_window "$w"; done
e2e_wait_exit "$E2E_APP_PID"
e2e_wait_exit "$third_pid"
e2e_wait_exit "$second_pid"
e2e_finish
