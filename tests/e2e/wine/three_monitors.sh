#!/usr/bin/env bash
# Three monitors, one of them left of the primary: the window opens centred on the primary,
# the monitor sub-menu lists one item per monitor, and choosing a monitor followed by
# "手动刷新" shows that monitor's own pixels (for the left one, at negative virtual-screen
# coordinates). Run at 24 and at 16 bits per pixel (QV_DEPTH): at 16 the grab is a 16-bit
# picture and the canvas scales with the nearest pixel.
source "$(dirname "$0")/lib.sh"

# X layout: LEFT 1280x1024 at 0,0; MAIN (primary) 1920x1080 at 1280,0; BELOW 1024x768 at
# 1280,1080. Wine puts the primary at 0,0 (LEFT at -1280,0) and enumerates the primary
# first, then the others in the server's order: 显示器[1] MAIN, [2] LEFT, [3] BELOW.
e2e_begin --layout three --depth "${QV_DEPTH:-24}"

# Each monitor its own colour with a marker of another colour at its top-left corner.
desktop=$E2E_ART/desktop.png
convert -size 3200x1848 xc:'#202020' \
    -fill '#ff0000' -draw 'rectangle 0,0 1279,1023' -fill '#ffff00' -draw 'rectangle 0,0 49,49' \
    -fill '#00ff00' -draw 'rectangle 1280,0 3199,1079' \
    -fill '#ff00ff' -draw 'rectangle 1280,0 1329,49' \
    -fill '#0000ff' -draw 'rectangle 1280,1080 2303,1847' \
    -fill '#00ffff' -draw 'rectangle 1280,1080 1329,1129' "$desktop"
e2e_set_desktop "$desktop" 1300 1100 00ffff

e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN
# Centred on the primary monitor, whatever lies left of it (see startup.sh for the numbers).
e2e_expect_eq "client area" "814x649+$((1280 + 553))+225" "$(e2e_geometry "$win")"

# "显示器" shows 全部显示 and three monitor items: as high as "刷新时间" (4 items), one item
# higher than "显示模式" (3 items).
e2e_open_menu 600 40
height() { # opens the sub-menu of the selected item, prints its height, closes it
    e2e_x xdotool key Right
    e2e_wait "$E2E_DEADLINE" "a sub-menu" e2e_menu_count_is 2
    read -r _ _ _ _ SUB_H <<<"$(e2e_menu 2)"
    e2e_x xdotool key Left
    e2e_wait "$E2E_DEADLINE" "the sub-menu to close" e2e_menu_count_is 1
}
e2e_keys_down "$(e2e_menu_keys 刷新时间)"
height
period=$SUB_H
e2e_keys_down $(($(e2e_menu_keys 显示模式) - $(e2e_menu_keys 刷新时间)))
height
mode=$SUB_H
e2e_keys_down $(($(e2e_menu_keys 显示器) - $(e2e_menu_keys 显示模式)))
height
monitors=$SUB_H
((period > mode)) || e2e_fail "sub-menu heights: 刷新时间 $period, 显示模式 $mode"
e2e_expect_eq "height of 显示器 (4 items)" "$period" "$monitors"
e2e_close_menu

# show MONITOR_ITEM MARKER BODY: select, refresh by hand, see the monitor's corner (one to
# one: the canvas has the monitor's size and starts at its top-left).
show() {
    e2e_choose "显示器[$1]"
    e2e_choose 手动刷新
    e2e_wait "$E2E_DEADLINE" "显示器 item $1 to show its marker $2" e2e_window_pixel_is "$win" 10 10 "$2"
    e2e_expect_eq "monitor item $1 beside its marker" "$3" "$(e2e_window_pixel "$win" 200 200)"
}
show 3 00ffff 0000ff # BELOW
show 2 ffff00 ff0000 # LEFT, at negative coordinates
show 1 ff00ff 00ff00 # MAIN
e2e_shot "$win" "$E2E_ART/main-monitor.png"

e2e_close_app
e2e_finish
