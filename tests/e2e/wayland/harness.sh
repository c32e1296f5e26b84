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
    e2e_finish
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
e2e_check "a single layout pixel (first output's top-left marker)" [ "$(e2e_screen_pixel 5 5)" = FF0000 ]

# --- a Qt client: clicks, keys, its menu and its message box
qv_sway_client "$E2E_DIR/probe.log" "${E2E_CLIENT_ENV[@]}" "$QV_PROBE" "Quenvale probe"
# probe_said LINE: the probe has written the line since the last probe_mark (the log is
# never truncated: the probe keeps writing at its own offset).
probe_mark() { probe_seen=$(wc -l <"$E2E_DIR/probe.log"); }
probe_said() { tail -n +$((probe_seen + 1)) "$E2E_DIR/probe.log" | grep -qxF -- "$1"; }
probe_seen=0
e2e_check "the probe shows its window" e2e_wait "$E2E_DEADLINE" probe_said "shown 400 300"
e2e_wait_window '^Quenvale probe$' || e2e_fail "the probe's window is not in sway's tree"
probe=$E2E_FOUND
e2e_check "the window is floating at 400x300 (for_window rule)" \
    eval '[ "$(qv_sway_run swaymsg -r -t get_tree | jq -r --argjson id "$probe" ".. | objects | select(.id? == \$id) | \"\(.type) \(.window_rect.width) \(.window_rect.height)\"")" = "floating_con 400 300" ]'

# A click on every output, the window moved there first: the window point arrives.
while IFS=, read -r name x y w h; do
    qv_sway_run swaymsg "[con_id=$probe] move absolute position $((x + 60)) $((y + 50))" >/dev/null
    e2e_wait "$E2E_DEADLINE" eval '[ "$(e2e_rect "$probe" | cut -d" " -f1,2)" = "$((x + 60)) $((y + 50))" ]' ||
        e2e_fail "the probe did not move onto $name"
    probe_mark
    e2e_click_window "$probe" 30 40
    e2e_check "a click on $name reaches the window point 30,40" \
        e2e_wait "$E2E_DEADLINE" probe_said "press left 30 40"
done <<<"$outputs"
qv_sway_run swaymsg "[con_id=$probe] move absolute position 100 100" >/dev/null
e2e_wait "$E2E_DEADLINE" eval '[ "$(e2e_rect "$probe" | cut -d" " -f1,2)" = "100 100" ]'

# Keys go to the focused window, in order.
e2e_focus "$probe"
probe_mark
e2e_type "abc"
e2e_check "wtype's keys reach the window in order" \
    e2e_wait "$E2E_DEADLINE" eval '[ "$(tail -n +$((probe_seen + 1)) "$E2E_DIR/probe.log" | grep "^text " | tr "\n" " ")" = "text a text b text c " ]'

# A right click opens the pop-up menu; the keys choose its first item.
probe_mark
e2e_click_window "$probe" 50 60 right
e2e_check "a right click arrives as such" e2e_wait "$E2E_DEADLINE" probe_said "press right 50 60"
e2e_check "... and opens the menu" e2e_wait "$E2E_DEADLINE" probe_said "menu"
e2e_keys -k Down -k Return
e2e_check "Down, Return in the menu choose its first item" \
    e2e_wait "$E2E_DEADLINE" probe_said "chosen one"

# A click into the pop-up menu chooses the item under the pointer.
probe_mark
e2e_click_window "$probe" 50 60 right
e2e_wait "$E2E_DEADLINE" probe_said menu || e2e_fail "the menu did not open again"
e2e_click_window "$probe" 90 $((60 + 35))
e2e_check "a click on the menu's second item chooses it" \
    e2e_wait "$E2E_DEADLINE" probe_said "chosen two"

# Return opens a message box; a click on its button closes it.
e2e_focus "$probe"
probe_mark
e2e_keys -k Return
e2e_wait_window '^probe box$' || e2e_fail "the message box did not open"
box=$E2E_FOUND
read -r bx by bw bh <<<"$(e2e_rect "$box")"
e2e_park_pointer
# The OK button: the box's only button, in its bottom-right corner.
e2e_click_window "$box" $((bw - 50)) $((bh - 25))
e2e_check "a click on the box's OK button closes it" e2e_wait "$E2E_DEADLINE" probe_said "box closed"
e2e_check "the box is gone" e2e_wait "$E2E_DEADLINE" e2e_window_gone '^probe box$'
e2e_finish
