#!/usr/bin/env bash
# "复制到剪辑版": what another program can paste from the clipboard while the program runs
# (Wine serves the CF_BITMAP to X as image/bmp): before any refresh a white picture of the
# canvas's size; after a refresh in free mode the picture as the window shows it, at the
# window's size; and it stays as copied while the canvas changes afterwards.
source "$(dirname "$0")/lib.sh"

qv_begin --layout one

desktop=$QV_ART/desktop.png
convert -size 1920x1080 xc:'#336699' -fill '#ffff00' -draw 'rectangle 0,0 39,39' "$desktop"
qv_set_desktop "$desktop" 100 100 336699

qv_start_app main
win=$(qv_wait_main_window)

pasted=$QV_ART/pasted.bmp
# paste_is SIZE: the clipboard holds a BMP of that size ("WIDTH HEIGHT").
paste_is() {
    xclip -selection clipboard -o -t image/bmp >"$pasted" 2>/dev/null &&
        [ "$(identify -format '%w %h' "$pasted" 2>/dev/null)" == "$1" ]
}

# Before any refresh: white, the canvas's size (one to one: the desktop's 1920 x 1080).
qv_choose "$win" "$QV_ITEM_COPY"
qv_wait 20 "a 1920x1080 picture on the clipboard" paste_is "1920 1080"
qv_expect_eq "colours of the picture copied before any refresh" "1 ffffff" \
    "$(convert "$pasted" -format '%k ' info:)$(qv_pixel "$pasted" 0 0)"

# Free mode, one refresh: the window's picture at the window's size.
qv_choose "$win" "$QV_ITEM_MODE" "$QV_MODE_FREE"
qv_choose "$win" "$QV_ITEM_MANUAL"
qv_wait 20 "the refreshed canvas" qv_window_pixel_is "$win" 5 5 ffff00
qv_shot "$win" "$QV_ART/window.png"
qv_choose "$win" "$QV_ITEM_COPY"
qv_wait 20 "an 814x649 picture on the clipboard" paste_is "814 649"
qv_expect_eq "pixels by which the pasted picture differs from the window" 0 \
    "$(compare -metric AE "$pasted" "$QV_ART/window.png" null: 2>&1 | cut -d' ' -f1)"
cp "$pasted" "$QV_ART/first-copy.bmp"

# A later refresh changes the canvas, not the clipboard.
xsetroot -solid '#00ff00'
qv_wait 10 "the desktop to turn green" qv_root_pixel_is 5 5 00ff00
qv_choose "$win" "$QV_ITEM_MANUAL"
qv_wait 20 "the canvas to turn green" qv_window_pixel_is "$win" 5 5 00ff00
paste_is "814 649" || qv_fail "the clipboard lost the picture"
qv_expect_eq "pixels by which the clipboard changed after a refresh" 0 \
    "$(compare -metric AE "$pasted" "$QV_ART/first-copy.bmp" null: 2>&1 | cut -d' ' -f1)"

qv_close_window "$win"
qv_wait_exit "$QV_APP_PID"
qv_log "passed"
