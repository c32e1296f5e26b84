#!/usr/bin/env bash
# Saving the canvas picture through the save dialog (JPEG, BMP, PNG, names the converter
# does not know, a folder that cannot be written) and copying it to the Wayland clipboard.
# Arguments: sway.sh's options (a layout "two": output 1, blue, at 0,0).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
readonly BLUE=0000FF
out=$E2E_DIR/out
intermediate=$XDG_RUNTIME_DIR/dorrimcap.bmp
IFS=, read -r _ _ desktop_w desktop_h <<<"$QV_SWAY_BOX"

e2e_start_app
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window
e2e_window_out_of_pictures
e2e_choose 手动刷新
e2e_park_pointer
e2e_expect_pixel "the canvas shows the desktop" "$E2E_WIN" 100 100 $BLUE

describe() { identify -format '%m %w %h' "$1" 2>/dev/null; }

# name typed | message | file written (as "format width height", or "none")
cases=(
    "$out/shot.jpg|图片保存成功|$out/shot.jpg|JPEG $desktop_w $desktop_h"
    "$out/shot.bmp|图片保存成功|$out/shot.bmp|BMP3 $desktop_w $desktop_h"
    "$out/shot.png|图片保存成功|$out/shot.png|PNG $desktop_w $desktop_h"
    "$out/shot.tif|图片保存失败,错误信息: 0|$out/shot.tif|none"
    "$out/upper.JPG|图片保存失败,错误信息: 0|$out/upper.JPG|none"
)
for case in "${cases[@]}"; do
    IFS='|' read -r typed message file expected <<<"$case"
    e2e_save_as "$typed"
    e2e_expect_message "$message"
    if [ "$expected" = none ]; then
        e2e_check "$typed: nothing written" [ ! -e "$file" ]
    else
        e2e_check "$typed: $file is $expected" [ "$(describe "$file")" = "$expected" ]
    fi
    e2e_check "$typed: the intermediate file is the 24-bit canvas picture" \
        [ "$(identify -format '%m %w %h %z' "$intermediate" 2>/dev/null)" = "BMP3 $desktop_w $desktop_h 8" ]
done
e2e_check "the BMP holds the canvas's pixels" [ "$(qv_sway_pixel "$out/shot.bmp" 100 100)" = $BLUE ]
e2e_check "the PNG holds the canvas's pixels" [ "$(qv_sway_pixel "$out/shot.png" 100 100)" = $BLUE ]
e2e_check "the PNG has output 1 with its corner markers in its top-left 1920x1080" \
    qv_sway_picture_at "$out/shot.png" 0 0 1920 1080 1
jpeg=$(convert "$out/shot.jpg" -depth 8 -format '%[fx:int(255*p{100,100}.r)] %[fx:int(255*p{100,100}.b)]' info:)
read -r r b <<<"$jpeg"
e2e_check "the JPEG shows the canvas's blue ($jpeg)" [ "$r" -lt 16 -a "$b" -gt 240 ]

# A folder where no file can be created: the converters' codes.
locked=$out/locked
qv_sway_user_dir "$locked"
if chattr +i "$locked" 2>/dev/null; then
    e2e_on_exit chattr -i "$locked"
    for case in "jpg|-4" "bmp|6" "png|96"; do
        IFS='|' read -r extension code <<<"$case"
        e2e_save_as "$locked/x.$extension"
        e2e_expect_message "图片保存失败,错误信息: $code"
    done
    chattr -i "$locked"
else
    e2e_log "skipped: chattr +i does not work here, so no folder is unwritable for root"
fi

# The clipboard: the canvas picture at the canvas's size, in the proportional mode.
e2e_choose 按比例调整
e2e_choose 手动刷新
read -r cw ch <<<"$(e2e_client_size)"
read -r pw ph <<<"$(awk -v cw="$cw" -v ch="$ch" -v sw="$desktop_w" -v sh="$desktop_h" 'BEGIN {
    a = sw / sh
    if (cw / ch - a > 1e-7) printf "%d %d\n", int(ch * a), ch; else printf "%d %d\n", cw, int(cw / a) }')"
e2e_choose 复制到剪辑版
clip_types() { timeout 10 "${QV_SWAY_ENV[@]}" wl-paste --list-types 2>/dev/null; }
clip_offers() { clip_types | grep -qx "$1"; }
e2e_wait "$E2E_DEADLINE" "the clipboard to offer a PNG picture" clip_offers image/png
timeout 10 "${QV_SWAY_ENV[@]}" wl-paste -t image/png >"$E2E_DIR/clip.png" 2>/dev/null
e2e_check "the clipboard holds the canvas picture at the canvas's size ${pw}x$ph" \
    [ "$(describe "$E2E_DIR/clip.png")" = "PNG $pw $ph" ]
e2e_check "... with the canvas's pixels" [ "$(qv_sway_pixel "$E2E_DIR/clip.png" 30 30)" = $BLUE ]
e2e_check "the clipboard offers a bitmap too" clip_offers image/bmp
e2e_check "copying showed no message" [ "$(e2e_count "end of message box")" -eq "$E2E_MESSAGES_SEEN" ]
e2e_finish
