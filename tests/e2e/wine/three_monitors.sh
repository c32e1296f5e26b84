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
qv_begin --layout three --depth "${QV_DEPTH:-24}"

# Each monitor its own colour with a marker of another colour at its top-left corner.
desktop=$QV_ART/desktop.png
convert -size 3200x1848 xc:'#202020' \
    -fill '#ff0000' -draw 'rectangle 0,0 1279,1023' -fill '#ffff00' -draw 'rectangle 0,0 49,49' \
    -fill '#00ff00' -draw 'rectangle 1280,0 3199,1079' \
    -fill '#ff00ff' -draw 'rectangle 1280,0 1329,49' \
    -fill '#0000ff' -draw 'rectangle 1280,1080 2303,1847' \
    -fill '#00ffff' -draw 'rectangle 1280,1080 1329,1129' "$desktop"
qv_set_desktop "$desktop" 1300 1100 00ffff

qv_start_app main
win=$(qv_wait_main_window)
# Centred on the primary monitor, whatever lies left of it (see startup.sh for the numbers).
qv_expect_eq "client area" "814x649+$((1280 + 553))+225" "$(qv_geometry "$win")"

# "显示器" shows 全部显示 and three monitor items: as high as "刷新时间" (4 items), one item
# higher than "显示模式" (3 items).
qv_open_menu "$win" 600 40
height() { # opens the sub-menu of the selected item, prints its height, closes it
    xdotool key Right
    qv_wait 10 "a sub-menu" qv_menu_count_is 2
    read -r _ _ _ _ SUB_H <<<"$(qv_menu 2)"
    xdotool key Left
    qv_wait 10 "the sub-menu to close" qv_menu_count_is 1
}
qv_keys_down $((QV_ITEM_PERIOD + 1))
height
period=$SUB_H
qv_keys_down $((QV_ITEM_MODE - QV_ITEM_PERIOD))
height
mode=$SUB_H
qv_keys_down $((QV_ITEM_MONITORS - QV_ITEM_MODE))
height
monitors=$SUB_H
((period > mode)) || qv_fail "sub-menu heights: 刷新时间 $period, 显示模式 $mode"
qv_expect_eq "height of 显示器 (4 items)" "$period" "$monitors"
xdotool key Escape
qv_wait 10 "the menu to close" qv_menu_count_is 0

# qv_show MONITOR_ITEM MARKER BODY: select, refresh by hand, see the monitor's corner (one to
# one: the canvas has the monitor's size and starts at its top-left).
show() {
    qv_choose "$win" "$QV_ITEM_MONITORS" "$1"
    qv_choose "$win" "$QV_ITEM_MANUAL"
    qv_wait 20 "显示器 item $1 to show its marker $2" qv_window_pixel_is "$win" 10 10 "$2"
    qv_expect_eq "monitor item $1 beside its marker" "$3" "$(qv_window_pixel "$win" 200 200)"
}
show 3 00ffff 0000ff # BELOW
show 2 ffff00 ff0000 # LEFT, at negative coordinates
show 1 ff00ff 00ff00 # MAIN
qv_shot "$win" "$QV_ART/main-monitor.png"

qv_close_window "$win"
qv_wait_exit "$QV_APP_PID"
qv_log "passed"
