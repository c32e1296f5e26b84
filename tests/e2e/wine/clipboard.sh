#!/usr/bin/env bash
# "复制到剪辑版": what another program can paste from the clipboard while the program runs
# (Wine serves the CF_BITMAP to X as image/bmp): before any refresh a white picture of the
# canvas's size; after a refresh in free mode the picture as the window shows it, at the
# window's size; and it stays as copied while the canvas changes afterwards.
source "$(dirname "$0")/lib.sh"

e2e_begin --layout one

desktop=$E2E_ART/desktop.png
convert -size 1920x1080 xc:'#336699' -fill '#ffff00' -draw 'rectangle 0,0 39,39' "$desktop"
e2e_set_desktop "$desktop" 100 100 336699

e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN

pasted=$E2E_ART/pasted.bmp
# paste_is SIZE: the clipboard holds a BMP of that size ("WIDTH HEIGHT").
paste_is() {
    xclip -selection clipboard -o -t image/bmp >"$pasted" 2>/dev/null &&
        [ "$(identify -format '%w %h' "$pasted" 2>/dev/null)" == "$1" ]
}

# Before any refresh: white, the canvas's size (one to one: the desktop's 1920 x 1080).
e2e_choose 复制到剪辑版
e2e_wait "$E2E_DEADLINE" "a 1920x1080 picture on the clipboard" paste_is "1920 1080"
e2e_expect_eq "colours of the picture copied before any refresh" "1 ffffff" \
    "$(convert "$pasted" -format '%k ' info:)$(e2e_pixel "$pasted" 0 0)"

# Free mode, one refresh: the window's picture at the window's size.
e2e_choose 自由调整
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "the refreshed canvas" e2e_window_pixel_is "$win" 5 5 ffff00
e2e_shot "$win" "$E2E_ART/window.png"
e2e_choose 复制到剪辑版
e2e_wait "$E2E_DEADLINE" "an 814x649 picture on the clipboard" paste_is "814 649"
e2e_expect_eq "pixels by which the pasted picture differs from the window" 0 \
    "$(compare -metric AE "$pasted" "$E2E_ART/window.png" null: 2>&1 | cut -d' ' -f1)"
cp "$pasted" "$E2E_ART/first-copy.bmp"

# A later refresh changes the canvas, not the clipboard.
e2e_set_desktop_colour 00ff00
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "the canvas to turn green" e2e_window_pixel_is "$win" 5 5 00ff00
paste_is "814 649" || e2e_fail "the clipboard lost the picture"
e2e_expect_eq "pixels by which the clipboard changed after a refresh" 0 \
    "$(compare -metric AE "$pasted" "$E2E_ART/first-copy.bmp" null: 2>&1 | cut -d' ' -f1)"

e2e_close_app
e2e_finish
