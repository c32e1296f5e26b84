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

# name typed | message | file written (as "format width height", or "none")
cases=(
    "$out/shot.jpg|图片保存成功|$out/shot.jpg|JPEG $desktop_w $desktop_h"
    "$out/shot.bmp|图片保存成功|$out/shot.bmp|BMP3 $desktop_w $desktop_h"
    "$out/shot.png|图片保存成功|$out/shot.png|PNG $desktop_w $desktop_h"
    "$out/shot.tif|图片保存失败,错误信息: 0|$out/shot.tif|none"
    "$out/upper.JPG|图片保存失败,错误信息: 0|$out/upper.JPG|none"
)
e2e_save_cases "$intermediate" "$desktop_w $desktop_h" "${cases[@]}"
e2e_check "the BMP holds the canvas's pixels" [ "$(qv_sway_pixel "$out/shot.bmp" 100 100)" = $BLUE ]
e2e_check "the PNG holds the canvas's pixels" [ "$(qv_sway_pixel "$out/shot.png" 100 100)" = $BLUE ]
e2e_check "the PNG has output 1 with its corner markers in its top-left 1920x1080" \
    qv_sway_picture_at "$out/shot.png" 0 0 1920 1080 1
jpeg=$(convert "$out/shot.jpg" -depth 8 -format '%[fx:int(255*p{100,100}.r)] %[fx:int(255*p{100,100}.b)]' info:)
read -r r b <<<"$jpeg"
e2e_check "the JPEG shows the canvas's blue ($jpeg)" [ "$r" -lt 16 -a "$b" -gt 240 ]

locked=$out/locked
qv_sway_user_dir "$locked"
e2e_unwritable_saves "$locked"

# The clipboard: the canvas picture at the canvas's size, in the proportional mode.
e2e_choose 按比例调整
e2e_choose 手动刷新
read -r cw ch <<<"$(e2e_client_size)"
read -r pw ph <<<"$(e2e_fitted_size "$cw" "$ch" "$desktop_w" "$desktop_h")"
e2e_choose 复制到剪辑版
clip_types() { timeout 10 "${QV_SWAY_ENV[@]}" wl-paste --list-types 2>/dev/null; }
clip_offers() { clip_types | grep -qx "$1"; }
e2e_wait "$E2E_DEADLINE" "the clipboard to offer a PNG picture" clip_offers image/png
timeout 10 "${QV_SWAY_ENV[@]}" wl-paste -t image/png >"$E2E_DIR/clip.png" 2>/dev/null
e2e_check "the clipboard holds the canvas picture at the canvas's size ${pw}x$ph" \
    [ "$(e2e_describe "$E2E_DIR/clip.png")" = "PNG $pw $ph" ]
e2e_check "... with the canvas's pixels" [ "$(qv_sway_pixel "$E2E_DIR/clip.png" 30 30)" = $BLUE ]
e2e_check "the clipboard offers a bitmap too" clip_offers image/bmp
e2e_check "copying showed no message" [ "$(e2e_count "end of message box")" -eq "$E2E_MESSAGES_SEEN" ]
e2e_finish
