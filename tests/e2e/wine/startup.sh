#!/usr/bin/env bash
# Start-up on two monitors, as a person sees it: the title, the window centred on the primary
# monitor at its size, the white canvas with the red hint, the scroll bars and the corner
# box; the pop-up menu with its start states and one monitor item per monitor; right-clicks
# that open it (the hint, the canvas) and those that do not (a scroll bar, the corner box);
# "隐藏窗口" doing nothing; Alt+F4 ending the program.
source "$(dirname "$0")/lib.sh"

e2e_begin --layout two # primary 1920x1080 at 0,0; a second monitor right of it
e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN

e2e_expect_eq "title" "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" "$(e2e_title "$win")"

# 822 x 676 centred on the primary monitor: ((1920 - 822) / 2, (1080 - 676) / 2) = (549, 202).
# Wine draws a 4-pixel border and a 23-pixel caption, so the client area, which is the X
# window, is 814 x 649 at (553, 225).
e2e_expect_eq "client area" "814x649+553+225" "$(e2e_geometry "$win")"
X=553 Y=225

shot=$E2E_ART/start.png
e2e_shot "$win" "$shot"
e2e_expect_eq "canvas at the top-left" ffffff "$(e2e_pixel "$shot" 20 20)"
red=$(e2e_count_colour "$shot" ff0000 408x56+144+200)
((red > 300)) || e2e_fail "the hint text is not drawn in red (only $red red pixels)"
# The scroll bars along the bottom and right edges (arrows drawn on them), the corner box
# where they meet: one plain colour, not the canvas's white.
arrow=$(convert "$shot" -crop 16x16+0+633 +repage -format '%k' info:)
((arrow > 2)) || e2e_fail "no horizontal scroll bar at the bottom"
arrow=$(convert "$shot" -crop 16x16+798+0 +repage -format '%k' info:)
((arrow > 2)) || e2e_fail "no vertical scroll bar at the right"
e2e_expect_eq "colours of the corner box" 1 "$(convert "$shot" -crop 16x16+798+633 +repage \
    -format '%k' info:)"
[ "$(e2e_pixel "$shot" 805 640)" != ffffff ] || e2e_fail "the corner box is white"

# Right-clicks on a scroll bar and on the corner box open nothing: the menu that the click on
# the hint opens next is the first one, at the hint's click point plus 3 pixels.
e2e_x xdotool mousemove --window "$win" 400 641 click 3
e2e_x xdotool mousemove --window "$win" 805 640 click 3
e2e_open_menu 400 250
read -r _ mx my mw mh <<<"$(e2e_menu 1)"
e2e_expect_eq "menu position" "$((X + 403)),$((Y + 253))" "$mx,$my"
e2e_expect_eq "open menus" 1 "$(e2e_menus | grep -c .)"
e2e_shot "$win" "$E2E_ART/menu-open.png"
e2e_expect_eq "red pixels once the menu is open" 0 "$(e2e_count_colour "$E2E_ART/menu-open.png" ff0000)"

# The sub-menus: "刷新时间" has 4 items and "显示模式" 3, so their heights tell the height of an
# item and of the borders; "显示器" must then show exactly 3 items (全部显示 and one per
# monitor).
# Opens the sub-menu of the selected item, keeps a screenshot and its "Y HEIGHT X" in
# SUB_*, and closes it again (the item stays selected).
open_here() {
    e2e_x xdotool key Right
    e2e_wait "$E2E_DEADLINE" "a sub-menu" e2e_menu_count_is 2
    e2e_shot root "$E2E_ART/sub-$1.png"
    read -r _ SUB_X SUB_Y _ SUB_H <<<"$(e2e_menu 2)"
    e2e_x xdotool key Left
    e2e_wait "$E2E_DEADLINE" "the sub-menu to close" e2e_menu_count_is 1
}
e2e_keys_down "$(e2e_menu_keys 刷新时间)"
open_here period
px=$SUB_X py=$SUB_Y ph=$SUB_H
e2e_keys_down $(($(e2e_menu_keys 显示模式) - $(e2e_menu_keys 刷新时间)))
open_here mode
dx=$SUB_X dy=$SUB_Y dh=$SUB_H
e2e_keys_down $(($(e2e_menu_keys 显示器) - $(e2e_menu_keys 显示模式)))
open_here monitors
nx=$SUB_X ny=$SUB_Y nh=$SUB_H
item=$((ph - dh))
border=$(((dh - 3 * item) / 2))
e2e_expect_eq "menu item height" "$QV_MENU_ITEM" "$item"
e2e_expect_eq "menu border" "$QV_MENU_BORDER" "$border"
e2e_expect_eq "items in 显示器 on two monitors" 3 "$(((nh - 2 * border) / item))"
e2e_expect_eq "height of 显示器" "$((3 * item + 2 * border))" "$nh"

# Check marks at start: "1000" of the periods, "1∶1" of the modes, "全部显示" of the monitors.
checks() { # screen x y rows: prints 1 for a checked row, 0 for another
    local screen=$1 x=$2 y=$3 rows=$4 r
    for ((r = 0; r < rows; ++r)); do
        if e2e_row_checked "$screen" "$x" $((y + border + r * item)) "$item"; then
            printf 1
        else
            printf 0
        fi
    done
}
e2e_expect_eq "checked periods 500 1000 1500 2000" 0100 "$(checks "$E2E_ART/sub-period.png" "$px" "$py" 4)"
e2e_expect_eq "checked modes 1∶1 按比例调整 自由调整" 100 "$(checks "$E2E_ART/sub-mode.png" "$dx" "$dy" 3)"
e2e_expect_eq "checked 全部显示 显示器[1] 显示器[2]" 100 "$(checks "$E2E_ART/sub-monitors.png" "$nx" "$ny" 3)"
# "开始" and "暂停", the first two rows of the menu.
e2e_shot root "$E2E_ART/menu.png"
e2e_expect_eq "checked 开始 暂停" 01 "$(checks "$E2E_ART/menu.png" "$mx" "$my" 2)"

e2e_close_menu
# The hint never returns, neither after the menu closed nor after another right-click.
e2e_open_menu 600 40
read -r _ mx2 my2 _ _ <<<"$(e2e_menu 1)"
e2e_expect_eq "menu position on the canvas" "$((X + 603)),$((Y + 43))" "$mx2,$my2"
e2e_close_menu
e2e_shot "$win" "$E2E_ART/after-menu.png"
e2e_expect_eq "red pixels after the menu" 0 "$(e2e_count_colour "$E2E_ART/after-menu.png" ff0000)"

# "隐藏窗口" changes nothing.
e2e_choose 隐藏窗口
e2e_shot "$win" "$E2E_ART/after-hide-item.png"
e2e_viewable "$win" || e2e_fail "the window went away after 隐藏窗口"
e2e_expect_eq "title after 隐藏窗口" "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" \
    "$(e2e_title "$win")"
cmp -s <(convert "$E2E_ART/after-menu.png" rgb:-) <(convert "$E2E_ART/after-hide-item.png" rgb:-) ||
    e2e_fail "the window changed after 隐藏窗口"

# Alt+F4 closes the window and ends the program.
e2e_close_app
e2e_finish
