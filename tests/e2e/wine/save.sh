#!/usr/bin/env bash
# "保存到文件" through the real save dialog: a path typed in the dialog as a person would,
# the file written in the format its extension names (JPEG, BMP, PNG) with the canvas's
# picture at the canvas's size, the message that follows; an extension that names no format
# (upper case included), a folder where no file can be made, cancelling, and the second
# opening of the dialog starting from the path chosen before.
source "$(dirname "$0")/lib.sh"

qv_begin --layout one

desktop=$QV_ART/desktop.png
convert -size 1920x1080 xc:'#336699' -fill '#ffff00' -draw 'rectangle 0,0 39,39' \
    -fill '#ff0000' -draw 'rectangle 1860,1020 1919,1079' "$desktop"
qv_set_desktop "$desktop" 100 100 336699

qv_start_app main
win=$(qv_wait_main_window)
# Free mode: the canvas, and so the saved picture, has the client area's size, 814x649.
qv_choose "$win" "$QV_ITEM_MODE" "$QV_MODE_FREE"
qv_choose "$win" "$QV_ITEM_MANUAL"
qv_wait 20 "the refreshed canvas" qv_window_pixel_is "$win" 5 5 ffff00
canvas=$QV_ART/canvas.png
qv_shot "$win" "$canvas"

out=$QV_ART/out
mkdir -p "$out"
temp_folder=$WINEPREFIX/drive_c/users/$(id -un)/Temp
intermediate=$temp_folder/dorrimcap.bmp
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
messages=0

dialog_window() { xdotool search --onlyvisible --name '^Save As$' 2>/dev/null | head -1; }
open_dialog() {
    qv_choose "$win" "$QV_ITEM_SAVE"
    qv_wait 20 "the save dialog" eval '[ -n "$(dialog_window)" ]'
    DIALOG=$(dialog_window)
    qv_wait 10 "the save dialog to have the focus" qv_has_focus "$DIALOG"
}
# save_as PATH MESSAGE: types the path into the dialog's name box, presses Return, expects
# the message.
save_as() {
    open_dialog
    xdotool type --delay 20 "$(windows_path "$1")"
    xdotool key Return
    qv_wait 10 "the save dialog to close" qv_gone "$DIALOG"
    messages=$((messages + 1))
    qv_expect_message main "$messages" "$2"
}

# Cancelling writes nothing and says nothing: the next message box is the About box.
open_dialog
xdotool key Escape
qv_wait 10 "the save dialog to close" qv_gone "$DIALOG"
qv_choose "$win" "$QV_ITEM_ABOUT"
messages=$((messages + 1))
qv_wait 10 "the About box" qv_messages_at_least main "$messages"
qv_message_texts main | sed -n "${messages}p" | grep -q '^版本信息' ||
    qv_fail "a message came after cancelling the dialog: $(qv_message_texts main | sed -n "${messages}p")"
qv_expect_message main "$messages" "$(qv_message_texts main | sed -n "${messages}p")"
[ ! -e "$intermediate" ] || qv_fail "cancelling wrote $intermediate"

# The three formats. A pixel of the yellow marker at the top-left, one of the desktop's blue
# and one of the red marker at the bottom-right, stretched into the canvas.
check_picture() { # file format tolerance
    local file=$1 what=$2 tolerance=$3 at x y colour got
    qv_expect_eq "$what: format and size" "$what 814 649" "$(identify -format '%m %w %h' "$file")"
    for at in "5 5 ffff00" "200 100 336699" "810 645 ff0000"; do
        read -r x y colour <<<"$at"
        got=$(qv_pixel "$file" "$x" "$y")
        qv_near "$got" "$colour" "$tolerance" || qv_fail "$what at $x,$y: #$got, not #$colour"
    done
    # All of it is what the window showed (in free mode the canvas fills the client area).
    if ((tolerance == 0)); then
        qv_expect_eq "pixels by which the $what file differs from the window" 0 \
            "$(compare -metric AE "$file" "$canvas" null: 2>&1 | cut -d' ' -f1)"
    else
        local psnr
        psnr=$(compare -metric PSNR "$file" "$canvas" null: 2>&1 | cut -d' ' -f1)
        awk -v p="$psnr" 'BEGIN { exit !(p > 30) }' ||
            qv_fail "the $what file is not the window's picture (PSNR $psnr dB)"
    fi
}
success="图片保存成功"
save_as "$out/shot.jpg" "$success"
check_picture "$out/shot.jpg" JPEG 24
save_as "$out/shot.bmp" "$success"
check_picture "$out/shot.bmp" BMP3 0
qv_expect_eq "bits per pixel of the BMP" 24 "$(od -An -tu2 -j28 -N2 "$out/shot.bmp" | tr -d ' ')"
# The intermediate file holds the same picture as a 24-bit BMP.
qv_expect_eq "bits per pixel of the intermediate file" 24 \
    "$(od -An -tu2 -j28 -N2 "$intermediate" | tr -d ' ')"
qv_expect_eq "pixels by which the intermediate file differs from the BMP" 0 \
    "$(compare -metric AE "$intermediate" "$out/shot.bmp" null: 2>&1 | cut -d' ' -f1)"
save_as "$out/shot.png" "$success"
check_picture "$out/shot.png" PNG 0
qv_expect_eq "PNG header" "8 2 1" "$(identify -verbose "$out/shot.png" |
    sed -n -e 's/.*png:IHDR.bit_depth: //p' -e 's/.*png:IHDR.color_type: \([0-9]\).*/\1/p' \
        -e 's/.*png:IHDR.interlace_method: \([0-9]\).*/\1/p' | tr '\n' ' ' | sed 's/ $//')"

# The dialog opens with the path chosen last: Return alone saves there again.
rm "$out/shot.png"
open_dialog
xdotool key Return
qv_wait 10 "the save dialog to close" qv_gone "$DIALOG"
messages=$((messages + 1))
qv_expect_message main "$messages" "$success"
[ -f "$out/shot.png" ] || qv_fail "Return in the reopened dialog did not save to the path chosen before"

# Extensions that name no format: nothing at the chosen path, the intermediate file all the
# same, the failure code 0.
for name in other.jpeg other.JPG; do
    rm -f "$intermediate"
    save_as "$out/$name" "图片保存失败,错误信息: 0"
    [ ! -e "$out/$name" ] || qv_fail "$name was written"
    [ -f "$intermediate" ] || qv_fail "no intermediate file after saving $name"
done

# A folder in which no file can be made: each converter's failure code.
locked=$QV_ART/locked
mkdir -p "$locked"
if chattr +i "$locked" 2>/dev/null; then
    QV_CLEANUP+=("chattr -i '$locked'")
    save_as "$locked/shot.jpg" "图片保存失败,错误信息: -4"
    save_as "$locked/shot.bmp" "图片保存失败,错误信息: 6"
    save_as "$locked/shot.png" "图片保存失败,错误信息: 96"
    chattr -i "$locked"
else
    qv_log "chattr +i is not available here: the unwritable folder is not tried"
fi

qv_close_window "$win"
qv_wait_exit "$QV_APP_PID"
qv_log "passed"
