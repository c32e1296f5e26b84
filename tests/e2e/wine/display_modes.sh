#!/usr/bin/env bash
# The three display modes after the window has been resized: one to one with the scroll
# bars and the corner box along the new edges, the bars' arrows and track moving the
# picture; proportional with the bars hidden and the window's grey below or beside the
# picture; free with the picture stretched over the whole client area. A mode change keeps
# the old picture at its old scale until the next refresh.
source "$(dirname "$0")/lib.sh"

e2e_begin --layout one # 1920x1080

# Four quadrants; a 40-pixel yellow marker at the top-left corner, an orange one at the
# top-right corner, a 60-pixel cyan one at the bottom-right corner.
desktop=$E2E_ART/desktop.png
convert -size 1920x1080 xc:'#ff0000' \
    -fill '#00ff00' -draw 'rectangle 960,0 1919,539' -fill '#0000ff' -draw 'rectangle 0,540 959,1079' \
    -fill '#ff00ff' -draw 'rectangle 960,540 1919,1079' \
    -fill '#ffff00' -draw 'rectangle 0,0 39,39' -fill '#ff8000' -draw 'rectangle 1880,0 1919,39' \
    -fill '#00ffff' -draw 'rectangle 1860,1020 1919,1079' \
    "$desktop"
e2e_set_desktop "$desktop" 1900 1060 00ffff

e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN

resize() {
    e2e_x xdotool windowsize "$win" "$1" "$2"
    e2e_wait "$E2E_DEADLINE" "the client area to become $1x$2" e2e_size_is "$win" "$1 $2"
}
# see WHAT X Y COLOUR: the window shows COLOUR there, within the deadline (else the colour it
# shows is reported).
see() { e2e_expect_pixel "$1" "$win" "$2" "$3" "$4"; }
colours() { e2e_x import -window "$win" -crop "$1" +repage -format '%k' info:; }
# Whether a scroll bar's arrow (more than two colours) shows in the 16-pixel square at X,Y.
arrow_at() { (($(colours "16x16+$1+$2") > 2)); }
# Whether the program has laid the one-to-one view out for a W x H client area: the arrows of
# both bars along its bottom and right edges. The window manager resizes the X window at once;
# Wine tells the program later, and a refresh before that draws for the old layout.
bars_along_edges() { arrow_at 0 $(($2 - 16)) && arrow_at $(($1 - 16)) 0; }

resize 700 500
e2e_wait "$E2E_DEADLINE" "the scroll bars along the new edges" bars_along_edges 700 500

# One to one: the canvas is the desktop's size, the bars lie along the new edges (16 pixels
# thick), the corner box where they meet.
e2e_choose 手动刷新
see "1∶1 marker" 5 5 ffff00
see "1∶1 beside the marker" 100 100 ff0000
see "1∶1 canvas above the bar" 300 483 ff0000
e2e_expect_eq "colours of the corner box" 1 "$(colours 16x16+684+484)"
corner=$(e2e_window_pixel "$win" 690 490)
[ "$corner" != ff0000 ] && [ "$corner" != c0c0c0 ] || e2e_fail "no corner box: #$corner"

# Three clicks on the right arrow scroll by three pixels, a click on the track right of the
# thumb by a page of ten; two clicks on the down arrow by two pixels.
for _ in 1 2 3; do e2e_x xdotool mousemove --window "$win" 676 492 click 1; done
see "3 lines right: marker" 36 5 ffff00
see "3 lines right: beside the marker" 37 5 ff0000
e2e_x xdotool mousemove --window "$win" 600 492 click 1
see "and a page: marker" 26 5 ffff00
see "and a page: beside the marker" 27 5 ff0000
for _ in 1 2; do e2e_x xdotool mousemove --window "$win" 692 476 click 1; done
see "2 lines down: marker" 5 37 ffff00
see "2 lines down: beside the marker" 5 38 ff0000

# Dragging the thumb (from the origin, where "1∶1" puts it back): the picture follows while
# the button is still down, and the far end of the track is the last position, where the
# desktop's right edge meets the vertical bar.
e2e_choose 1∶1
see "1∶1 again at the origin" 39 5 ffff00
e2e_x xdotool mousemove --window "$win" 24 492 mousedown 1
e2e_x xdotool mousemove --window "$win" 300 492
see "while the thumb is dragged" 5 5 ff0000
e2e_x xdotool mousemove --window "$win" 690 492
see "thumb at the end: the top-right marker" 683 5 ff8000
see "thumb at the end: beside the marker" 643 5 00ff00
e2e_x xdotool mouseup 1
see "thumb released at the end" 644 5 ff8000

# Proportional: the bars and the box go; at first the old picture stays at its old scale,
# at the top-left (the mode command scrolls back to the origin).
e2e_choose 按比例调整
see "proportional before a refresh: old marker" 39 5 ffff00
see "proportional: no corner box" 690 490 c0c0c0
# 1920x1080 in 700x500: 700 wide, trunc(700 / (1920 / 1080)) = 393 high.
see "proportional: grey below the canvas" 350 450 c0c0c0
e2e_choose 手动刷新
see "proportional: scaled marker" 5 5 ffff00
see "proportional: beside the scaled marker" 30 5 ff0000
see "proportional: top-right quadrant" 600 50 00ff00
see "proportional: bottom-left quadrant" 50 350 0000ff
see "proportional: scaled bottom-right marker" 696 389 00ffff
see "proportional: last canvas row" 500 392 ff00ff
see "proportional: first row below the canvas" 350 393 c0c0c0

# A wider window: the height bounds the picture, 300 high, trunc(300 * 1920 / 1080) = 533
# wide, the grey beside it.
resize 800 300
# The old canvas was 700 wide; laid out for the new size it is 533 wide, the grey beside it.
e2e_wait "$E2E_DEADLINE" "the canvas laid out for the wider window" \
    e2e_window_pixel_is "$win" 600 100 c0c0c0
e2e_choose 手动刷新
see "proportional, wide window: scaled bottom-right marker" 530 297 00ffff
see "proportional, wide window: last canvas column" 532 100 00ff00
see "proportional, wide window: grey beside the canvas" 533 100 c0c0c0

# Free: the canvas takes the whole client area; before a refresh its new part is white.
e2e_choose 自由调整
see "free before a refresh: new part of the canvas" 700 100 ffffff
see "free: no corner box" 795 295 ffffff
e2e_choose 手动刷新
see "free: stretched bottom-right marker" 795 295 00ffff
see "free: bottom-left quadrant" 5 295 0000ff
see "free: top-right marker" 795 5 ff8000
see "free: top-right quadrant" 795 30 00ff00
see "free: marker" 5 5 ffff00

# Back to one to one: the bars return along the edges of the 800x300 client area, at the
# origin, and a refresh shows the desktop pixel for pixel again.
e2e_choose 1∶1
e2e_choose 手动刷新
see "1∶1 again: marker" 39 39 ffff00
see "1∶1 again: beside the marker" 40 40 ff0000
bars_along_edges 800 300 || e2e_fail "no scroll bars back along the edges"
e2e_expect_eq "colours of the corner box" 1 "$(colours 16x16+784+284)"

e2e_close_app
e2e_finish
