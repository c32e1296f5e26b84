#!/usr/bin/env bash
# Saving the canvas picture through the save dialog (JPEG, BMP, PNG, names the converter
# does not know, a folder that cannot be written, the remembered path, cancelling) and
# copying it to the clipboard. Arguments: LAYOUT DEPTH SECTION... (formats,
# unwritable_and_copy: each a test of its own, so that each has the whole time limit).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_display "$1" "$2"
readonly BLUE=0000ff
out=$E2E_DIR/out
mkdir -p "$out"
intermediate=$XDG_RUNTIME_DIR/dorrimcap.bmp
desktop_w=$QV_XVFB_WIDTH desktop_h=$QV_XVFB_HEIGHT

e2e_set_desktop_colour $BLUE
e2e_start_app
e2e_wait_main_window
e2e_choose 手动刷新
e2e_expect_pixel "the canvas shows the desktop" "$E2E_WIN" 10 10 $BLUE


# --- Cancelling, each format and name, saving over a file.
formats() {
    # Cancelling writes nothing and says nothing.
    e2e_choose 保存到文件
    e2e_wait "$E2E_DEADLINE" "the save dialog" e2e_window_shown '^Save As$'
    e2e_x xdotool key Escape
    e2e_wait "$E2E_DEADLINE" "Escape to close the dialog" e2e_window_gone '^Save As$'
    e2e_check "cancelling writes no intermediate file" [ ! -e "$intermediate" ]

    # name typed | message | file written (as "format width height", or "none")
    cases=(
        "$out/shot.jpg|图片保存成功|$out/shot.jpg|JPEG $desktop_w $desktop_h"
        "second.bmp|图片保存成功|$out/second.bmp|BMP3 $desktop_w $desktop_h"
        "$out/shot.png|图片保存成功|$out/shot.png|PNG $desktop_w $desktop_h"
        "$out/noext|图片保存成功|$out/noext.jpg|JPEG $desktop_w $desktop_h"
        "$out/shot.tif|图片保存失败,错误信息: 0|$out/shot.tif|none"
        "$out/upper.JPG|图片保存失败,错误信息: 0|$out/upper.JPG|none"
        "$out/long.jpeg|图片保存失败,错误信息: 0|$out/long.jpeg|none"
    )
    e2e_save_cases "$intermediate" "$desktop_w $desktop_h" "${cases[@]}"
    e2e_check "the BMP holds the canvas's pixels" [ "$(e2e_pixel "$out/second.bmp" 10 10)" = $BLUE ]
    e2e_check "the PNG holds the canvas's pixels" [ "$(e2e_pixel "$out/shot.png" 10 10)" = $BLUE ]
    e2e_check "the PNG is 8-bit RGB, interlaced" \
        [ "$(identify -format '%[bit-depth] %[interlace]' "$out/shot.png")" = "8 PNG" ]
    jpeg=$(convert "$out/shot.jpg" -depth 8 -format '%[fx:int(255*p{10,10}.r)] %[fx:int(255*p{10,10}.b)]' info:)
    read -r r b <<<"$jpeg"
    e2e_check "the JPEG shows the canvas's blue ($jpeg)" [ "$r" -lt 16 -a "$b" -gt 240 ]

    # Saving over a file asks first; answering yes saves.
    e2e_save_as "$out/shot.bmp"
    e2e_expect_message "图片保存成功"
    e2e_save_as "$out/shot.bmp" replace
    e2e_expect_message "图片保存成功"
}

# --- A folder that cannot be written; the proportional mode, on the clipboard as well.
unwritable_and_copy() {
    locked=$E2E_DIR/locked
    mkdir -p "$locked"
    e2e_unwritable_saves "$locked"

    # In the proportional mode the picture has the canvas's size, on the clipboard as well.
    e2e_choose 按比例调整
    e2e_choose 手动刷新
    read -r cw ch <<<"$(e2e_size "$E2E_WIN")"
    read -r pw ph <<<"$(e2e_fitted_size "$cw" "$ch" "$desktop_w" "$desktop_h")"
    e2e_save_as "$out/proportional.png"
    e2e_expect_message "图片保存成功"
    e2e_check "proportional: the file has the canvas's size ${pw}x$ph" \
        [ "$(e2e_describe "$out/proportional.png")" = "PNG $pw $ph" ]
    e2e_choose 复制到剪辑版
    clip_is() { # SIZE: the clipboard holds a PNG "PNG W H"
        timeout 5 xclip -selection clipboard -o -t image/png >"$E2E_DIR/clip.png" 2>/dev/null &&
            [ "$(e2e_describe "$E2E_DIR/clip.png")" = "$1" ]
    }
    e2e_wait "$E2E_DEADLINE" "the canvas picture on the clipboard at the canvas's size" clip_is "PNG $pw $ph"
    e2e_check "... with the canvas's pixels" [ "$(e2e_pixel "$E2E_DIR/clip.png" 5 5)" = $BLUE ]
    offers_bmp() { timeout 5 xclip -selection clipboard -o -t TARGETS | grep -qx image/bmp; }
    e2e_check "the clipboard offers a bitmap too" offers_bmp
    e2e_check "copying showed no message" [ "$(e2e_count "end of message box")" -eq "$E2E_MESSAGES_SEEN" ]
}

for section in "${@:3}"; do
    e2e_step "$section"
    e2e_log "$section"
    "$section"
done
e2e_finish
