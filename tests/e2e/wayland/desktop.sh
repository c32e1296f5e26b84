#!/usr/bin/env bash
# The grabs, checked whole: in 1∶1 the canvas picture is the grab pixel for pixel, so the
# picture saved as PNG after a manual refresh must be the whole desktop (every output's
# picture at its place, every corner marker in place, black outside the outputs) or, for
# one monitor, exactly that output's picture at its own pixel size, upright on a turned
# output. Arguments: sway.sh's options.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"
out=$E2E_DIR/out
IFS=, read -r bx by bw bh <<<"$QV_SWAY_BOX"

e2e_start_app
e2e_expect_message "快捷键注册失败,无法快捷截图" error
e2e_wait_main_window

e2e_window_out_of_pictures

# e2e_save_png NAME: saves the canvas picture as out/NAME.png.
e2e_save_png() {
    e2e_save_as "$out/$1.png"
    e2e_expect_message "图片保存成功"
}

# The whole desktop: the rectangle around all outputs, whatever their signs.
e2e_choose 手动刷新
e2e_save_png desktop
e2e_check "the desktop picture is ${bw}x$bh" \
    [ "$(identify -format '%w %h' "$out/desktop.png" 2>/dev/null)" = "$bw $bh" ]
e2e_check "the desktop picture shows every output at its place with its corner markers" \
    qv_sway_layout_in "$out/desktop.png"
if [ "$QV_SWAY_LAYOUT" = three ]; then
    e2e_check "outside every output the desktop is black" \
        [ "$(qv_sway_pixel "$out/desktop.png" 5 5)" = 000000 ]
fi

# Each monitor alone: its own pixels, upright, from its top-left corner.
n=0
while IFS=, read -r name w h; do
    n=$((n + 1))
    e2e_choose "显示器[$n]"
    e2e_choose 手动刷新
    e2e_park_pointer
    e2e_expect_pixel "monitor $n shows its top-left marker at the canvas's corner" "$E2E_WIN" 5 5 FF0000
    e2e_save_png "monitor$n"
    e2e_check "monitor $n ($name) is ${w}x$h with every corner marker in place" \
        e2e_picture_is "$out/monitor$n.png" "$n"
done < <(tr ';' '\n' <<<"$QV_SWAY_PIXELS")
e2e_finish
