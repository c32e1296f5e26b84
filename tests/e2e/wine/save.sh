#!/usr/bin/env bash
# "保存到文件" through the real save dialog: a path typed in the dialog as a person would,
# the file written in the format its extension names (JPEG, BMP, PNG) with the canvas's
# picture at the canvas's size, the message that follows; an extension that names no format
# (upper case included), a folder where no file can be made, cancelling, and the second
# opening of the dialog starting from the path chosen before.
source "$(dirname "$0")/lib.sh"

e2e_begin --layout one

desktop=$E2E_ART/desktop.png
convert -size 1920x1080 xc:'#336699' -fill '#ffff00' -draw 'rectangle 0,0 39,39' \
    -fill '#ff0000' -draw 'rectangle 1860,1020 1919,1079' "$desktop"
e2e_set_desktop "$desktop" 100 100 336699

e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN
# Free mode: the canvas, and so the saved picture, has the client area's size, 814x649.
e2e_choose 自由调整
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "the refreshed canvas" e2e_window_pixel_is "$win" 5 5 ffff00
canvas=$E2E_ART/canvas.png
e2e_shot "$win" "$canvas"

out=$E2E_ART/out
mkdir -p "$out"
temp_folder=$WINEPREFIX/drive_c/users/$(id -un)/Temp
intermediate=$temp_folder/dorrimcap.bmp

open_dialog() {
    e2e_open_save_dialog
    DIALOG=$E2E_DIALOG
}
# save_as PATH MESSAGE: types the path into the dialog's name box, presses Return, expects
# the message.
save_as() {
    open_dialog
    e2e_type "$(e2e_windows_path "$1")"
    e2e_x xdotool key Return
    e2e_wait "$E2E_DEADLINE" "the save dialog to close" e2e_gone "$DIALOG"
    e2e_expect_message "$2"
}

# Cancelling writes nothing and says nothing: the next message box is the About box.
open_dialog
e2e_x xdotool key Escape
e2e_wait "$E2E_DEADLINE" "the save dialog to close" e2e_gone "$DIALOG"
e2e_choose 关于
e2e_expect_message "版本信息: V1.0\\r\\n作者:Quenvale\\r\\nQQ：$QV_SUPPORT_NUMBER\\r\\n网站:$QV_WEB_ADDRESS"
[ ! -e "$intermediate" ] || e2e_fail "cancelling wrote $intermediate"

# The three formats. A pixel of the yellow marker at the top-left, one of the desktop's blue
# and one of the red marker at the bottom-right, stretched into the canvas.
check_picture() { # file format tolerance
    local file=$1 what=$2 tolerance=$3 at x y colour got
    e2e_expect_eq "$what: format and size" "$what 814 649" "$(identify -format '%m %w %h' "$file")"
    for at in "5 5 ffff00" "200 100 336699" "810 645 ff0000"; do
        read -r x y colour <<<"$at"
        got=$(e2e_pixel "$file" "$x" "$y")
        e2e_near "$got" "$colour" "$tolerance" || e2e_fail "$what at $x,$y: #$got, not #$colour"
    done
    # All of it is what the window showed (in free mode the canvas fills the client area).
    if ((tolerance == 0)); then
        e2e_expect_eq "pixels by which the $what file differs from the window" 0 \
            "$(compare -metric AE "$file" "$canvas" null: 2>&1 | cut -d' ' -f1)"
    else
        local psnr
        psnr=$(compare -metric PSNR "$file" "$canvas" null: 2>&1 | cut -d' ' -f1)
        awk -v p="$psnr" 'BEGIN { exit !(p > 30) }' ||
            e2e_fail "the $what file is not the window's picture (PSNR $psnr dB)"
    fi
}
success="图片保存成功"
save_as "$out/shot.jpg" "$success"
check_picture "$out/shot.jpg" JPEG 24
save_as "$out/shot.bmp" "$success"
check_picture "$out/shot.bmp" BMP3 0
e2e_expect_eq "bits per pixel of the BMP" 24 "$(od -An -tu2 -j28 -N2 "$out/shot.bmp" | tr -d ' ')"
# The intermediate file holds the same picture as a 24-bit BMP.
e2e_expect_eq "bits per pixel of the intermediate file" 24 \
    "$(od -An -tu2 -j28 -N2 "$intermediate" | tr -d ' ')"
e2e_expect_eq "pixels by which the intermediate file differs from the BMP" 0 \
    "$(compare -metric AE "$intermediate" "$out/shot.bmp" null: 2>&1 | cut -d' ' -f1)"
save_as "$out/shot.png" "$success"
check_picture "$out/shot.png" PNG 0
e2e_expect_eq "PNG header" "8 2 1" "$(identify -verbose "$out/shot.png" |
    sed -n -e 's/.*png:IHDR.bit_depth: //p' -e 's/.*png:IHDR.color_type: \([0-9]\).*/\1/p' \
        -e 's/.*png:IHDR.interlace_method: \([0-9]\).*/\1/p' | tr '\n' ' ' | sed 's/ $//')"

# The dialog opens with the path chosen last: Return alone saves there again.
rm "$out/shot.png"
open_dialog
e2e_x xdotool key Return
e2e_wait "$E2E_DEADLINE" "the save dialog to close" e2e_gone "$DIALOG"
e2e_expect_message "$success"
[ -f "$out/shot.png" ] || e2e_fail "Return in the reopened dialog did not save to the path chosen before"

# Extensions that name no format: nothing at the chosen path, the intermediate file all the
# same, the failure code 0.
for name in other.jpeg other.JPG; do
    rm -f "$intermediate"
    save_as "$out/$name" "图片保存失败,错误信息: 0"
    [ ! -e "$out/$name" ] || e2e_fail "$name was written"
    [ -f "$intermediate" ] || e2e_fail "no intermediate file after saving $name"
done

# A folder in which no file can be made: each converter's failure code.
locked=$E2E_ART/locked
mkdir -p "$locked"
if chattr +i "$locked" 2>/dev/null; then
    e2e_on_exit chattr -i "$locked"
    save_as "$locked/shot.jpg" "图片保存失败,错误信息: -4"
    save_as "$locked/shot.bmp" "图片保存失败,错误信息: 6"
    save_as "$locked/shot.png" "图片保存失败,错误信息: 96"
    chattr -i "$locked"
else
    e2e_log "chattr +i is not available here: the unwritable folder is not tried"
fi

e2e_close_app
e2e_finish
