#!/usr/bin/env bash
# The Wayland test desktop itself, before any test of the program relies on it: sway runs
# as its unprivileged user with the outputs of the layout at their places; grim sees each
# output's picture with its corner markers where they belong (also on a scaled and on a
# turned output, upright and in the output's own pixels); the virtual pointer's clicks
# reach a Qt client at the right window point on every output, its pop-up menu and its
# message box; wtype's keys reach it. Arguments: sway.sh's options (--layout, --scale,
# --transform).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_session "$@"

# The layouts as they must come out: logical rectangles, and each output's own pixels.
case "$*" in
"--layout three")
    outputs=$'HEADLESS-1,0,0,1920,1080\nHEADLESS-2,-1280,0,1280,1024\nHEADLESS-3,448,-768,1024,768'
    pixels="HEADLESS-1,1920,1080;HEADLESS-2,1280,1024;HEADLESS-3,1024,768"
    ;;
"--layout two --scale 2")
    outputs=$'HEADLESS-1,0,0,1920,1080\nHEADLESS-2,1920,0,640,512'
    pixels="HEADLESS-1,1920,1080;HEADLESS-2,1280,1024"
    ;;
"--layout two --transform 90")
    outputs=$'HEADLESS-1,0,0,1920,1080\nHEADLESS-2,1920,0,1024,1280'
    pixels="HEADLESS-1,1920,1080;HEADLESS-2,1024,1280"
    ;;
*)
    e2e_fail "no expectations for the options $*"
    ;;
esac

# --- the compositor and its outputs
if [ "$(id -u)" = 0 ]; then
    e2e_check "sway runs as $QV_SWAY_USER, not as root" \
        [ "$(stat -c %U "$SWAYSOCK")" = "$QV_SWAY_USER" ]
fi
e2e_check "the runtime folder is the session user's alone (0700)" \
    [ "$(stat -c '%a %U' "$XDG_RUNTIME_DIR")" = "700 ${QV_SWAY_USER:-$(id -un)}" ]
e2e_check "the outputs have the layout's places and sizes" \
    [ "$(qv_sway_reported_outputs)" = "$outputs" ]
settings=$(qv_sway_run swaymsg -r -t get_outputs | jq -r '.[] | "\(.name) \(.scale) \(.transform)"' | tr '\n' ';')
case "$*" in
*--scale*) expected="HEADLESS-1 1 normal;HEADLESS-2 2 normal;" ;;
*--transform*) expected="HEADLESS-1 1 normal;HEADLESS-2 1 90;" ;;
*) expected="HEADLESS-1 1 normal;HEADLESS-2 1 normal;HEADLESS-3 1 normal;" ;;
esac
e2e_check "scale and transform as asked ($settings)" [ "$settings" = "$expected" ]

# Each output on its own: upright, its own pixel size, the corners in place.
IFS=';' read -ra entries <<<"$pixels"
n=0
for entry in "${entries[@]}"; do
    n=$((n + 1))
    IFS=, read -r name w h <<<"$entry"
    qv_sway_shot "$E2E_DIR/$name.png" -o "$name"
    e2e_check "grim -o $name is ${w}x$h" \
        [ "$(identify -format '%w %h' "$E2E_DIR/$name.png")" = "$w $h" ]
    e2e_check "grim -o $name shows its picture with every corner marker in place" \
        qv_sway_picture_at "$E2E_DIR/$name.png" 0 0 "$w" "$h" "$n"
done

# The whole layout at one pixel per layout pixel: every output at its place.
IFS=, read -r bx by bw bh <<<"$QV_SWAY_BOX"
qv_sway_shot "$E2E_DIR/all.ppm" -t ppm
e2e_check "grim of the whole layout is ${bw}x$bh" \
    [ "$(identify -format '%w %h' "$E2E_DIR/all.ppm")" = "$bw $bh" ]
e2e_check "the whole layout shows every output's picture at its place" \
    qv_sway_layout_in "$E2E_DIR/all.ppm"
e2e_check "a single layout pixel (first output's top-left marker)" e2e_screen_pixel_is 5 5 ff0000

# --- a Qt client: clicks, keys, its menu and its message box
qv_sway_client "$E2E_DIR/probe.log" "${E2E_CLIENT_ENV[@]}" "$QV_PROBE" "Quenvale probe"
# probe_said LINE: the probe has written the line since the last probe_mark (the log is
# never truncated: the probe keeps writing at its own offset).
probe_mark() { probe_seen=$(wc -l <"$E2E_DIR/probe.log"); }
probe_said() { tail -n +$((probe_seen + 1)) "$E2E_DIR/probe.log" | grep -qxF -- "$1"; }
probe_seen=0
e2e_wait "$E2E_DEADLINE" "the probe shows its window" probe_said "shown 400 300"
e2e_wait_window "the probe's window in sway's tree" '^Quenvale probe$'
probe=$E2E_FOUND
e2e_expect_eq "the window is floating at 400x300 (for_window rule)" "floating_con 400 300" \
    "$(e2e_con "$probe" '"\(.type) \(.window_rect.width) \(.window_rect.height)"')"

# A click on every output, the window moved there first: the window point arrives.
while IFS=, read -r name x y w h; do
    qv_sway_run swaymsg "[con_id=$probe] move absolute position $((x + 60)) $((y + 50))" >/dev/null
    e2e_wait "$E2E_DEADLINE" "the probe to move onto $name" e2e_rect_corner_is "$probe" $((x + 60)) $((y + 50))
    probe_mark
    e2e_click_window "$probe" 30 40
    e2e_wait "$E2E_DEADLINE" "a click on $name reaches the window point 30,40" probe_said "press left 30 40"
done <<<"$outputs"
qv_sway_run swaymsg "[con_id=$probe] move absolute position 100 100" >/dev/null
e2e_wait "$E2E_DEADLINE" "the probe to move to 100,100" e2e_rect_corner_is "$probe" 100 100

# Keys go to the focused window, in order.
e2e_focus "$probe"
probe_mark
e2e_type "abc"
probe_typed() { [ "$(tail -n +$((probe_seen + 1)) "$E2E_DIR/probe.log" | grep "^text " | tr "\n" " ")" = "$1" ]; }
e2e_wait "$E2E_DEADLINE" "wtype's keys to reach the window in order" probe_typed "text a text b text c "

# A right click opens the pop-up menu; the keys choose its first item.
probe_mark
e2e_click_window "$probe" 50 60 right
e2e_wait "$E2E_DEADLINE" "a right click arrives as such" probe_said "press right 50 60"
e2e_wait "$E2E_DEADLINE" "... and opens the menu" probe_said "menu"
e2e_keys -k Down -k Return
e2e_wait "$E2E_DEADLINE" "Down, Return in the menu choose its first item" probe_said "chosen one"

# A click into the pop-up menu chooses the item under the pointer.
probe_mark
e2e_click_window "$probe" 50 60 right
e2e_wait "$E2E_DEADLINE" "the menu to open again" probe_said menu
e2e_click_window "$probe" 90 $((60 + 35))
e2e_wait "$E2E_DEADLINE" "a click on the menu's second item chooses it" probe_said "chosen two"

# Return opens a message box; a click on its button closes it.
e2e_focus "$probe"
probe_mark
e2e_keys -k Return
e2e_wait_window "the message box" '^probe box$'
box=$E2E_FOUND
read -r bx by bw bh <<<"$(e2e_rect "$box")"
e2e_park_pointer
# The OK button: the box's only button, in its bottom-right corner.
e2e_click_window "$box" $((bw - 50)) $((bh - 25))
e2e_wait "$E2E_DEADLINE" "a click on the box's OK button closes it" probe_said "box closed"
e2e_wait "$E2E_DEADLINE" "the box is gone" e2e_window_gone '^probe box$'
e2e_finish
