#!/usr/bin/env bash
# The program on a scaled display: the window's furniture at the scale Qt reports, the
# picture one captured pixel per screen pixel. Argument: how the scale is set, "factor:F"
# (QT_SCALE_FACTOR=F) or "xft:DPI" (the X resource Xft.dpi). On a 3840 x 2160 screen whose
# desktop is blue with two 40 x 40 markers, red at (0, 0) and green at (300, 200): the
# outer size is 822 x 676 times the scale, the hint is written at the scaled size, 1∶1 shows
# each marker 40 screen pixels wide at its own place, and the saved and the copied pictures
# have the desktop's 3840 x 2160 pixels.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
readonly BLUE=0000ff RED=ff0000 GREEN=00ff00
how=${1%%:*} value=${1#*:}

e2e_display uhd 24
case $how in
factor)
    export QT_SCALE_FACTOR=$value
    scale=$value
    ;;
xft)
    printf 'Xft.dpi: %s\n' "$value" | e2e_x xrdb -merge - || e2e_fail "xrdb"
    scale=$(awk -v d="$value" 'BEGIN { print d / 96 }')
    ;;
*) e2e_fail "unknown scale setting $1" ;;
esac
# value × scale, truncated.
scaled() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d\n", v * s + 1e-9 }'; }

e2e_set_desktop_colour $BLUE
e2e_helper markers paint "0,0,40,40,$RED" "300,200,40,40,$GREEN"
e2e_start_app
e2e_wait_main_window

read -r cw ch <<<"$(e2e_size "$E2E_WIN")"
IFS=', ' read -r fl fr ft fb < <(xprop -id "$E2E_WIN" _NET_FRAME_EXTENTS | sed 's/.*= //')
ow=$(scaled 822) oh=$(scaled 676)
# Qt sizes a window in whole scaled units: at scale 2 a client area is an even number of
# pixels, so the outer size may miss the scaled one by less than one scaled unit.
outer_near() { # W H: each within one scaled unit of the scaled outer size
    awk -v w="$1" -v h="$2" -v W="$ow" -v H="$oh" -v s="$scale" \
        'BEGIN { dw = w - W; dh = h - H; exit !(dw < s && -dw < s && dh < s && -dh < s) }'
}
e2e_check "outer size ${ow} x ${oh} at scale $scale (client ${cw}x${ch}, frame $fl $fr $ft $fb)" \
    outer_near $((cw + fl + fr)) $((ch + ft + fb))
cx=$(xwininfo -id "$E2E_WIN" | awk '/Absolute upper-left X/ {print $NF}')
cy=$(xwininfo -id "$E2E_WIN" | awk '/Absolute upper-left Y/ {print $NF}')
# Centred: twice the corner plus the size is the screen's size, give or take the halving's
# truncation and a scaled unit of rounding on each side.
centred() { # X Y
    awk -v x="$1" -v y="$2" -v W="$ow" -v H="$oh" -v s="$scale" \
        'BEGIN { dx = 2 * x + W - 3840; dy = 2 * y + H - 2160; t = 2 * s + 1
                 exit !(dx <= t && -dx <= t && dy <= t && -dy <= t) }'
}
e2e_check "centred on the screen (outer corner $((cx - fl)),$((cy - ft)))" centred $((cx - fl)) $((cy - ft))

# The hint at the scaled size: the red text fills the scaled label box as it fills the
# unscaled one (more than 300 pixels there), and nothing red lies outside it.
e2e_shot "$E2E_WIN" "$E2E_ART/start.png"
box="$(scaled 408)x$(scaled 56)+$(scaled 144)+$(scaled 200)"
red=$(e2e_count_colour "$E2E_ART/start.png" FF0000 "$box")
least=$(awk -v s="$scale" 'BEGIN { printf "%d\n", 300 * s * s }')
e2e_check "the hint is written in red in $box ($red red pixels, more than $least)" [ "$red" -gt "$least" ]
e2e_check "nothing red outside the label" [ "$(e2e_count_colour "$E2E_ART/start.png" FF0000)" = "$red" ]

# 1∶1: each marker 40 screen pixels wide and high, at its own place.
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "the desktop in the window" e2e_window_pixel_is "$E2E_WIN" 100 100 $BLUE
e2e_shot "$E2E_WIN" "$E2E_ART/one-to-one.png"
shot=$E2E_ART/one-to-one.png
e2e_expect_eq "the red marker's row is 40 pixels red" 40 "$(e2e_count_colour "$shot" FF0000 200x1+0+20)"
e2e_expect_eq "the red marker's column is 40 pixels red" 40 "$(e2e_count_colour "$shot" FF0000 1x200+20+0)"
e2e_expect_eq "the green marker is 40 pixels wide" 40 "$(e2e_count_colour "$shot" 00FF00 200x1+250+220)"
e2e_expect_eq "the green marker is 40 pixels high" 40 "$(e2e_count_colour "$shot" 00FF00 1x200+320+150)"
e2e_check "the green marker starts at (300, 200)" \
    [ "$(e2e_pixel "$shot" 300 200)" = $GREEN -a "$(e2e_pixel "$shot" 299 200)" = $BLUE \
        -a "$(e2e_pixel "$shot" 300 199)" = $BLUE -a "$(e2e_pixel "$shot" 339 239)" = $GREEN \
        -a "$(e2e_pixel "$shot" 340 239)" = $BLUE ]

# The bars are 16 × scale thick: the canvas shows just above them.
bar=$(scaled 16)
e2e_check "the canvas reaches the horizontal bar ($bar thick)" \
    [ "$(e2e_pixel "$shot" 400 $((ch - bar - 2)))" = $BLUE -a "$(e2e_pixel "$shot" 400 $((ch - bar + 2)))" != $BLUE ]
e2e_check "the canvas reaches the vertical bar" \
    [ "$(e2e_pixel "$shot" $((cw - bar - 2)) 400)" = $BLUE -a "$(e2e_pixel "$shot" $((cw - bar + 2)) 400)" != $BLUE ]

# The menu opens 3 screen pixels right of and below the pointer (the pointer as Qt reports
# it is in whole scaled units: within one of them).
e2e_open_menu 200 150
read -r X Y < <(e2e_x xdotool getmouselocation | sed -n 's/^x:\([0-9-]*\) y:\([0-9-]*\) .*/\1 \2/p')
read -r MX MY < <(grep -F "menu at " "$E2E_APP_LOG" | tail -n 1 | sed 's/^menu at \([0-9-]*\),\([0-9-]*\)$/\1 \2/')
e2e_log "pointer $X,$Y; menu at $MX,$MY"
menu_beside_pointer() {
    awk -v x="$MX" -v y="$MY" -v X="$((X + 3))" -v Y="$((Y + 3))" -v s="$scale" \
        'BEGIN { dx = x - X; dy = y - Y; exit !(dx < s && -dx < s && dy < s && -dy < s) }'
}
e2e_check "the menu's corner is 3 pixels from the pointer" menu_beside_pointer
e2e_close_menu

# Saved and copied: the canvas at its device size, the desktop's.
describe() { identify -format '%m %w %h' "$1" 2>/dev/null; }
mkdir -p "$E2E_DIR/out"
e2e_save_as "$E2E_DIR/out/scaled.png"
e2e_expect_message "图片保存成功"
e2e_expect_eq "the saved picture has the desktop's size" "PNG 3840 2160" "$(describe "$E2E_DIR/out/scaled.png")"
e2e_expect_eq "the saved red marker is 40 pixels wide" 40 \
    "$(e2e_count_colour "$E2E_DIR/out/scaled.png" FF0000 200x1+0+20)"
e2e_choose 复制到剪辑版
clip_is() {
    timeout 5 xclip -selection clipboard -o -t image/png >"$E2E_DIR/clip.png" 2>/dev/null &&
        [ "$(describe "$E2E_DIR/clip.png")" = "PNG 3840 2160" ]
}
e2e_wait "$E2E_DEADLINE" "the desktop-sized picture on the clipboard" clip_is
e2e_expect_eq "the copied green marker is 40 pixels wide" 40 \
    "$(e2e_count_colour "$E2E_DIR/clip.png" 00FF00 200x1+250+220)"
e2e_finish
