#!/usr/bin/env bash
# The Windows program at a scaled DPI (the prefix's LogPixels, QV_WINE_DPI: 144 or 192) on a
# 3840 x 2160 screen whose desktop is blue with two 40 x 40 markers, yellow at (0, 0) and red
# at (300, 200): the window at 822 x 676 times DPI / 96, its hint written at the scaled
# size, and 1∶1 showing and saving the markers 40 pixels wide at their own places.
source "$(dirname "$0")/lib.sh"

dpi=${QV_WINE_DPI:?the DPI to test}
scaled() { echo $(($1 * dpi / 96)); } # exact for these DPIs: value × DPI / 96, truncated

e2e_begin --layout uhd
desktop=$E2E_ART/desktop.png
convert -size 3840x2160 xc:'#0000ff' -fill '#ffff00' -draw 'rectangle 0,0 39,39' \
    -fill '#ff0000' -draw 'rectangle 300,200 339,239' "$desktop"
e2e_set_desktop "$desktop" 1000 1000 0000ff

e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN

# The outer size is the client area (the X window) with Wine's frame, which is as thick as
# the system metrics say at this DPI: the window is centred, so the frame's share shows in
# the client's place: left = (3840 - outer) / 2 + border.
read -r cw ch cx cy <<<"$(e2e_geometry "$win" | sed 's/^\([0-9]*\)x\([0-9]*\)+\(-\?[0-9]*\)+\(-\?[0-9]*\)$/\1 \2 \3 \4/')"
ow=$(scaled 822) oh=$(scaled 676)
border=$((cx - (3840 - ow) / 2))
caption=$((cy - (2160 - oh) / 2 - border))
e2e_log "client ${cw}x${ch} at $cx,$cy; border $border, caption $caption"
e2e_check "outer width $ow: client $cw and two borders of $border" [ $((cw + 2 * border)) -eq "$ow" ]
e2e_check "outer height $oh: client $ch, caption $caption, two borders" [ $((ch + caption + 2 * border)) -eq "$oh" ]
e2e_check "a frame of plausible thickness ($border, $caption)" [ "$border" -ge 1 -a "$border" -le 16 -a "$caption" -ge 10 -a "$caption" -le 80 ]

shot=$E2E_ART/start.png
e2e_shot "$win" "$shot"
box="$(scaled 408)x$(scaled 56)+$(scaled 144)+$(scaled 200)"
red=$(e2e_count_colour "$shot" ff0000 "$box")
least=$((300 * dpi * dpi / 96 / 96))
e2e_check "the hint is written in red in $box ($red red pixels, more than $least)" [ "$red" -gt "$least" ]
e2e_expect_eq "nothing red outside the label" "$red" "$(e2e_count_colour "$shot" ff0000)"
bar=$(scaled 16)
arrow=$(convert "$shot" -crop "${bar}x${bar}+0+$((ch - bar))" +repage -format '%k' info:)
((arrow > 2)) || e2e_fail "no horizontal scroll bar $bar pixels high at the bottom"
e2e_expect_eq "the canvas reaches the bar" ffffff "$(e2e_pixel "$shot" 400 $((ch - bar - 1)))"

# 1∶1: the markers 40 screen pixels wide, at their own places.
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "the desktop in the window" e2e_window_pixel_is "$win" 100 100 0000ff
shot=$E2E_ART/one-to-one.png
e2e_shot "$win" "$shot"
e2e_expect_eq "the yellow marker is 40 pixels wide" 40 "$(e2e_count_colour "$shot" ffff00 200x1+0+20)"
e2e_expect_eq "the red marker is 40 pixels wide" 40 "$(e2e_count_colour "$shot" ff0000 200x1+250+220)"
e2e_expect_eq "the red marker is 40 pixels high" 40 "$(e2e_count_colour "$shot" ff0000 1x200+320+150)"
e2e_expect_eq "the red marker starts at (300, 200)" "ff0000 0000ff" \
    "$(e2e_pixel "$shot" 300 200) $(e2e_pixel "$shot" 299 200)"

out=$E2E_ART/out
mkdir -p "$out"
e2e_save_as "$out/scaled.bmp"
e2e_expect_message "图片保存成功"
e2e_expect_eq "the saved picture is a BMP file of the desktop's size" "BM 3840 2160" \
    "$(head -c 2 "$out/scaled.bmp") $(identify -format '%w %h' "$out/scaled.bmp")"
e2e_expect_eq "the saved red marker is 40 pixels wide" 40 \
    "$(e2e_count_colour "$out/scaled.bmp" ff0000 200x1+250+220)"
e2e_finish
