#!/usr/bin/env bash
# Start-up and the commands that need no screen content: the window's title, place, size
# and first picture; the menu and its states; where right clicks open it; the product
# information commands; closing. Arguments: LAYOUT DEPTH.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
layout=$1 depth=$2

e2e_display "$layout" "$depth"
e2e_start_app
e2e_wait_main_window

e2e_check "the title names Ctrl+Alt+J" \
    [ "$(e2e_title)" = "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" ]

# Outer size 822 x 676, centred on the primary monitor.
IFS=, read -r px py pw ph <<<"$(e2e_primary)"
read -r cw ch <<<"$(e2e_size "$E2E_WIN")"
IFS=', ' read -r fl fr ft fb < <(xprop -id "$E2E_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //')
cx=$(xwininfo -id "$E2E_WIN" | awk '/Absolute upper-left X/ {print $NF}')
cy=$(xwininfo -id "$E2E_WIN" | awk '/Absolute upper-left Y/ {print $NF}')
e2e_check "outer size 822 x 676 (client ${cw}x${ch}, frame $fl $fr $ft $fb)" \
    [ $((cw + fl + fr)) -eq 822 -a $((ch + ft + fb)) -eq 676 ]
ox=$((cx - fl)) oy=$((cy - ft))
e2e_check "centred on the primary monitor (outer corner $ox,$oy)" \
    [ $ox -eq $((px + (pw - 822) / 2)) -a $oy -eq $((py + (ph - 676) / 2)) ]

# The first picture: a white canvas with the red hint, the bars and the corner box.
e2e_shot "$E2E_WIN" "$E2E_DIR/start.png"
e2e_check "the canvas is white" [ "$(e2e_pixel "$E2E_DIR/start.png" 20 20)" = ffffff ]
red=$(e2e_count_colour "$E2E_DIR/start.png" FF0000 "408x56+144+200")
e2e_check "the hint is written in red where the label lies ($red red pixels)" [ "$red" -gt 300 ]
e2e_check "nothing red outside the label" \
    [ "$(e2e_count_colour "$E2E_DIR/start.png" FF0000)" = "$red" ]
bar=$(e2e_pixel "$E2E_DIR/start.png" $((cw / 2)) $((ch - 8)))
e2e_check "a horizontal scroll bar along the bottom ($bar)" [ "$bar" != ffffff ]
bar=$(e2e_pixel "$E2E_DIR/start.png" $((cw - 8)) $((ch / 2)))
e2e_check "a vertical scroll bar along the right ($bar)" [ "$bar" != ffffff ]

# A right click on a scroll bar opens nothing: the next menu is the canvas's own.
menus=$(e2e_count "end of menu")
e2e_x xdotool mousemove --window "$E2E_WIN" $((cw / 2)) $((ch - 8)) click 3
e2e_x xdotool mousemove --window "$E2E_WIN" $((cw - 8)) $((ch - 8)) click 3
e2e_open_menu 200 150
e2e_check "right clicks on the bars and the corner box opened no menu" \
    [ "$(e2e_count "end of menu")" -eq $((menus + 1)) ]

# The menu opens 3 pixels right of and below the pointer, with its states at start.
read -r X Y < <(e2e_x xdotool getmouselocation | sed -n 's/^x:\([0-9-]*\) y:\([0-9-]*\) .*/\1 \2/p')
e2e_check "the menu's corner is 3 pixels from the pointer ($X,$Y)" \
    [ "$(grep -F "menu at " "$E2E_APP_LOG" | tail -n 1)" = "menu at $((X + 3)),$((Y + 3))" ]
monitors=$(tr ';' '\n' <<<"$QV_XVFB_MONITORS" | wc -l)
e2e_expect_start_menu "$monitors"
e2e_close_menu

# The right click hid the hint for good.
e2e_wait "$E2E_DEADLINE" "the hint to be gone after the right click" e2e_no_colour_in_window "$E2E_WIN" ff0000

# "隐藏窗口" changes nothing.
e2e_choose 隐藏窗口
e2e_check "隐藏窗口 leaves the window on the screen" e2e_viewable "$E2E_WIN"

# The product information commands.
e2e_expect_product_info "$E2E_DIR/browser.log"

# Closing the window ends the program.
e2e_close_app
e2e_finish
