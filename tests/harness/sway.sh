#!/usr/bin/env bash
# A private Wayland desktop for one test: sway running headless (no GPU, no input devices)
# with outputs of known sizes at known places, each showing a known picture, and optionally
# a virtual pointer for clicking; every process it starts is recorded and ended by its PID.
# The same with labwc, the other wlroots compositor the program is proven on.
#
# Sourced, in a test script:
#     source tests/harness/sway.sh
#     trap qv_sway_stop EXIT
#     qv_sway_start --layout three [--scale 2] [--transform 90] [--pointer PROGRAM]
#                   [--root NAME] [--compositor sway|labwc]
#     qv_sway_client LOG some-client        # a client of the session (as its user)
#     qv_sway_click X Y [right]             # needs --pointer (qv_virtual_pointer)
#     qv_sway_stop                          # also safe to call twice, and from a trap
# One session at a time per shell; works under `set -euo pipefail`.
#
# Run, around one command (its exit status is the script's; it runs as the session's user):
#     tests/harness/sway.sh --layout two -- some-test --its-args
#
# Which compositor: this machine's sway (Debian 12: sway 1.7, wlroots 0.15), or with --root
# NAME the one of a root of today's Debian made by tests/harness/roots.sh (forky: sway 1.12
# and labwc 0.20, wlroots 0.20), run chrooted into it under `setsid` (its session id ends
# it and everything it started); the runtime folder lies under /tmp, the same path inside
# and outside, so that the clients on this machine reach its sockets. The start fails with
# status 77 where that root is not made, or where the compositor is not installed.
#
# --compositor labwc (from a root: Debian 12 has none) runs labwc's headless backend with a
# config of its own: its outputs are the backend's, 1280x720 each, side by side (layout
# "twin"; labwc sets no modes or places from its config), and swaybg, started by its
# autostart, shows the pictures. labwc has no IPC: SWAYSOCK is empty, the outputs are not
# read back, and the pictures are seen through QV_DESKTOP_PIXELS (a program printing the
# colours of desktop points, tests/wayland's qv_desktop_pixels). A window titled
# "Quenvale..." is placed without decorations at QV_SWAY_WINDOW_AT, as sway floats it.
#
# sway refuses to run as root. Run as root (CI, containers), the session belongs to the
# unprivileged user $QV_SWAY_USER (default qvsway, created when missing), and every client
# must run as that user too: QV_SWAY_ENV starts a command so (runuser ... env VARS), with
# the session's XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK. Run as anyone else, the
# session is that user's own and QV_SWAY_ENV only sets the variables. Files a client must
# write go to folders made with qv_sway_user_dir.
#
# Layouts, in layout coordinates (sway's; negative where an output lies left of or above
# the first), outputs in sway's order:
#     one     HEADLESS-1 1920x1080 at 0,0
#     two     HEADLESS-1 1920x1080 at 0,0;  HEADLESS-2 1280x1024 right of it, at 1920,0
#     three   HEADLESS-1 1920x1080 at 0,0;  HEADLESS-2 1280x1024 left of it, at -1280,0;
#             HEADLESS-3 1024x768 above it, at 448,-768
#     twin    HEADLESS-1 1280x720 at 0,0;   HEADLESS-2 1280x720 right of it, at 1280,0
#             (on labwc HEADLESS-2 is the first, at 0,0, and HEADLESS-1 the second)
# --scale F and --transform T (90, 180, 270, flipped...) apply to HEADLESS-2: its mode stays
# the size above (its own pixels); its place in the layout then has the logical size
# (turned for 90 and 270, divided by F), and its neighbour's position follows from that.
#
# The pictures: output n is filled with the colour qv_sway_background n (every pixel of the
# same value at every scale), with 40 x 40 pixel squares in its corners: top-left red
# FF0000, top-right green 00FF00, bottom-left yellow FFFF00, bottom-right magenta FF00FF.
# Corners and sizes are in the output's own pixels, as the output shows the picture: upright
# for a turned output, 40 device pixels on a scaled one.
#
# Exported after qv_sway_start:
#     WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR (the session's, 0700, the user's own),
#     QV_SWAY_LAYOUT, QV_SWAY_USER (empty when not run as root),
#     QV_SWAY_COMPOSITOR ("sway 1.12", "labwc 0.20.2": the compositor and its version),
#     QV_SWAY_ROOT (the root's name, empty for this machine's sway),
#     QV_SWAY_WINDOW_AT ("X,Y" where labwc puts the program's window; empty on sway),
#     QV_SWAY_OUTPUTS ("NAME,X,Y,W,H;..." logical rectangles in sway's order),
#     QV_SWAY_PIXELS ("NAME,W,H;..." each output's own pixel size, upright),
#     QV_SWAY_BOX ("X,Y,W,H": the rectangle around all outputs)
#     QV_SWAY_COLOURS ("BACKGROUND-1,BACKGROUND-2,BACKGROUND-3;TOP-LEFT,TOP-RIGHT,
#     BOTTOM-LEFT,BOTTOM-RIGHT;MARKER-SIZE": the pictures, for test programs to check)
#     QV_SWAY_ENV (array, not exported): the prefix that runs a command as a session client
#     QV_SWAY_PIDS (array, not exported): the PIDs qv_sway_stop ends.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/roots.sh"

QV_SWAY_PIDS=()
QV_SWAY_SID=
QV_SWAY_DIR=
QV_SWAY_WATCHDOG=
QV_SWAY_ENV=()
QV_SWAY_INSIDE=()
QV_SWAY_POINTER_FD=
QV_SWAY_POINTER_COMMANDS=0
# Seconds each step of the start may take (sockets, outputs, pictures, pointer): on a
# machine running many tests at once, sway and swaybg need far more than usual.
QV_SWAY_DEADLINE_S=${QV_SWAY_DEADLINE_S:-60}
readonly QV_SWAY_MARKER=40
readonly QV_SWAY_CORNER_COLOURS=(FF0000 00FF00 FFFF00 FF00FF)
# Where labwc puts the program's main window (its content's top-left corner), on output 1.
readonly QV_SWAY_LABWC_WINDOW=240,40

qv_sway_log() { printf 'sway.sh: %s\n' "$*" >&2; }

# The background colour of output n (1, 2, 3): pure values, the same after any scaling.
qv_sway_background() {
    case $1 in
    1) echo 0000FF ;;
    2) echo 00FFFF ;;
    3) echo 808000 ;;
    *) return 1 ;;
    esac
}

# The outputs of a layout, one "MODE-WIDTH MODE-HEIGHT PLACE" per line; PLACE says where
# the output lies against the first one (origin, right, left, above).
qv_sway_layout() {
    case $1 in
    one) echo "1920 1080 origin" ;;
    two) printf '%s\n' "1920 1080 origin" "1280 1024 right" ;;
    three) printf '%s\n' "1920 1080 origin" "1280 1024 left" "1024 768 above" ;;
    twin) printf '%s\n' "1280 720 origin" "1280 720 right" ;;
    *) return 1 ;;
    esac
}

# qv_sway_user_dir DIR...: makes folders a client of the session can write to (and the
# test, as root, still reads).
qv_sway_user_dir() { qv_user_dirs "${QV_SWAY_USER:-}" "$@"; }

# The picture of one output: FILE WIDTH HEIGHT BACKGROUND.
qv_sway_picture() {
    local file=$1 w=$2 h=$3 bg=$4 m=$QV_SWAY_MARKER
    convert -size "${w}x$h" "xc:#$bg" \
        -fill "#${QV_SWAY_CORNER_COLOURS[0]}" -draw "rectangle 0,0 $((m - 1)),$((m - 1))" \
        -fill "#${QV_SWAY_CORNER_COLOURS[1]}" -draw "rectangle $((w - m)),0 $((w - 1)),$((m - 1))" \
        -fill "#${QV_SWAY_CORNER_COLOURS[2]}" -draw "rectangle 0,$((h - m)) $((m - 1)),$((h - 1))" \
        -fill "#${QV_SWAY_CORNER_COLOURS[3]}" \
        -draw "rectangle $((w - m)),$((h - m)) $((w - 1)),$((h - 1))" \
        -depth 8 "PNG24:$file"
}

qv_sway_answers() { "${QV_SWAY_ENV[@]}" swaymsg -t get_version >/dev/null 2>&1; }

# "NAME,X,Y,W,H" per line, as sway reports the outputs now.
qv_sway_reported_outputs() {
    "${QV_SWAY_ENV[@]}" swaymsg -r -t get_outputs 2>/dev/null |
        jq -r '.[] | select(.active) | "\(.name),\(.rect.x),\(.rect.y),\(.rect.width),\(.rect.height)"'
}

qv_sway_outputs_are() { [ "$(qv_sway_reported_outputs)" = "$1" ]; }
qv_sway_output_count_is() { [ "$(qv_sway_reported_outputs | grep -c .)" = "$1" ]; }

# qv_sway_run COMMAND...: runs COMMAND as a client of the session, in the foreground.
qv_sway_run() { "${QV_SWAY_ENV[@]}" "$@"; }

# qv_sway_client LOG COMMAND...: starts COMMAND in the background as a client of the session,
# stdout and stderr into LOG; its PID (ended by qv_sway_stop, before sway) in
# QV_SWAY_CLIENT_PID. Variables go first as NAME=VALUE words: `qv_sway_client log A=1 prog`.
qv_sway_client() {
    local log=$1
    shift
    "${QV_SWAY_ENV[@]}" "$@" >"$log" 2>&1 </dev/null &
    QV_SWAY_CLIENT_PID=$!
    QV_SWAY_PIDS+=("$QV_SWAY_CLIENT_PID")
}

# qv_sway_shot FILE [GRIM-OPTIONS...]: a screenshot by grim (PNG; -t ppm is quicker), at one device pixel per
# layout pixel unless the options say otherwise (grim's own default follows the largest
# output scale).
qv_sway_shot() {
    local file=$1
    shift
    local one_to_one=(-s 1)
    [[ " $* " == *" -o "* || " $* " == *" -s "* ]] && one_to_one=()
    timeout 30 "${QV_SWAY_ENV[@]}" grim "${one_to_one[@]}" "$@" - >"$file" 2>/dev/null
}

# qv_sway_pixel FILE X Y: "RRGGBB" of one pixel of an image file.
qv_sway_pixel() { convert "$1" -depth 8 -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6; }

# Whether every output shows its picture: its corners at their places (grim -o, upright
# and in the output's own pixels) and its background in the middle.
qv_sway_pictures_shown() {
    local i=0 entry name w h file
    IFS=';' read -ra entries <<<"$QV_SWAY_PIXELS"
    for entry in "${entries[@]}"; do
        i=$((i + 1))
        IFS=, read -r name w h <<<"$entry"
        file=$QV_SWAY_DIR/check-$name.ppm
        qv_sway_shot "$file" -t ppm -o "$name" || return 1
        qv_sway_picture_at "$file" 0 0 "$w" "$h" "$i" || return 1
    done
}

# The same on labwc, through QV_DESKTOP_PIXELS: the points qv_sway_picture_at looks at, of
# every output at its place in the desktop.
qv_sway_points_shown() {
    local n=0 name x y w h m=$((QV_SWAY_MARKER / 2)) points=() expected=()
    while IFS=, read -r name x y w h; do
        n=$((n + 1))
        points+=("$((x + m)),$((y + m))" "$((x + w - m)),$((y + m))" "$((x + m)),$((y + h - m))"
            "$((x + w - m)),$((y + h - m))" "$((x + w / 2)),$((y + h / 2))")
        expected+=("${QV_SWAY_CORNER_COLOURS[@]}" "$(qv_sway_background "$n")")
    done < <(tr ';' '\n' <<<"$QV_SWAY_OUTPUTS")
    [ "$(timeout 30 "${QV_SWAY_ENV[@]}" "$QV_DESKTOP_PIXELS" "${points[@]}" 2>/dev/null)" = \
        "${expected[*]}" ]
}

# qv_sway_picture_at FILE X Y W H N [MARKER]: whether the W x H area at (X, Y) of the image
# shows output N's picture: the four corner squares (MARKER pixels in this image, 40 unless
# given) and the background in the middle.
qv_sway_picture_at() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 n=$6 m=$((${7:-$QV_SWAY_MARKER} / 2))
    local got
    got=$(convert "$file" -depth 8 -format \
        "%[hex:p{$((x + m)),$((y + m))}] %[hex:p{$((x + w - m)),$((y + m))}] %[hex:p{$((x + m)),$((y + h - m))}] %[hex:p{$((x + w - m)),$((y + h - m))}] %[hex:p{$((x + w / 2)),$((y + h / 2))}]" \
        info: 2>/dev/null | sed 's/\([0-9A-F]\{6\}\)[0-9A-F]*/\1/g')
    [ "$got" = "${QV_SWAY_CORNER_COLOURS[*]} $(qv_sway_background "$n")" ]
}

# qv_sway_layout_in FILE: whether the image, the whole layout at one pixel per layout pixel
# (its top-left corner at QV_SWAY_BOX's), shows every output's picture at its place; a
# scaled output's corner markers are smaller by its scale there. Names the first output
# that is not, on stderr.
qv_sway_layout_in() {
    local file=$1 bx by _ n=0 name x y w h scale
    IFS=, read -r bx by _ <<<"$QV_SWAY_BOX"
    while IFS=, read -r name x y w h; do
        n=$((n + 1))
        scale=$(qv_sway_run swaymsg -r -t get_outputs |
            jq -r --arg n "$name" '.[] | select(.name == $n) | .scale')
        if ! qv_sway_picture_at "$file" $((x - bx)) $((y - by)) "$w" "$h" "$n" \
            "$(awk -v s="$scale" 'BEGIN { printf "%d", 40 / s }')"; then
            qv_sway_log "$file does not show $name's picture at $x,$y"
            return 1
        fi
    done < <(tr ';' '\n' <<<"$QV_SWAY_OUTPUTS")
}

# qv_sway_compositor_version PROGRAM: "sway 1.12", "labwc 0.20.2", from its --version.
qv_sway_compositor_version() {
    "${QV_SWAY_INSIDE[@]}" "$1" --version 2>/dev/null |
        sed -n -e 's/^sway version \([0-9.]*\).*/sway \1/p' -e 's/^labwc \([0-9.]*\).*/labwc \1/p' |
        head -n 1
}

# The config of labwc: the window rule that places the program's main window (undecorated,
# so that its content lies at QV_SWAY_LABWC_WINDOW), and the autostart that shows the pictures.
qv_sway_labwc_config() {
    local dir=$1 x y
    shift
    IFS=, read -r x y <<<"$QV_SWAY_LABWC_WINDOW"
    mkdir -p "$dir"
    cat >"$dir/rc.xml" <<XML
<?xml version="1.0"?>
<labwc_config>
  <windowRules>
    <windowRule title="Quenvale*" serverDecoration="no">
      <action name="MoveTo" x="$x" y="$y" />
    </windowRule>
  </windowRules>
</labwc_config>
XML
    # One swaybg for all outputs, a client of labwc's that ends with it (its messages in
    # labwc's log).
    printf 'exec swaybg %s &\n' "$*" >"$dir/autostart"
    chmod 755 "$dir"
    chmod 644 "$dir/rc.xml" "$dir/autostart"
}

qv_sway_start() {
    local layout=one scale=1 transform=normal pointer= compositor=sway
    QV_SWAY_ROOT=
    while [ $# -gt 0 ]; do
        case $1 in
        --layout) layout=$2; shift 2 ;;
        --scale) scale=$2; shift 2 ;;
        --transform) transform=$2; shift 2 ;;
        --pointer) pointer=$2; shift 2 ;;
        --root) QV_SWAY_ROOT=$2; shift 2 ;;
        --compositor) compositor=$2; shift 2 ;;
        *) qv_sway_log "unknown option $1"; return 2 ;;
        esac
    done
    local lines=()
    mapfile -t lines < <(qv_sway_layout "$layout")
    if [ ${#lines[@]} -eq 0 ]; then
        qv_sway_log "unknown layout '$layout' (one, two, three, twin)"
        return 2
    fi
    if [ ${#lines[@]} -lt 2 ] && [ "$scale$transform" != 1normal ]; then
        qv_sway_log "--scale and --transform apply to the second output: use two or three"
        return 2
    fi
    case $compositor in
    sway) ;;
    labwc)
        if [ "$layout$scale$transform$pointer" != twin1normal ]; then
            qv_sway_log "labwc makes its own outputs: --layout twin only, no --scale," \
                "--transform or --pointer"
            return 2
        fi
        if [ ! -x "${QV_DESKTOP_PIXELS:-}" ]; then
            qv_sway_log "labwc needs QV_DESKTOP_PIXELS (tests/wayland's qv_desktop_pixels)"
            return 2
        fi
        ;;
    *) qv_sway_log "unknown compositor '$compositor' (sway, labwc)"; return 2 ;;
    esac

    QV_SWAY_USER=
    QV_SWAY_INSIDE=()
    if [ -n "$QV_SWAY_ROOT" ]; then
        # chroot and the root's mounts need root; the compositor runs as a user of its own.
        if [ "$(id -u)" != 0 ]; then
            qv_sway_log "the compositor of a root runs as root only (chroot): not run"
            return 77
        fi
        if ! qv_root_ready "$QV_SWAY_ROOT"; then
            qv_sway_log "the $QV_SWAY_ROOT root is not made: tests/harness/roots.sh make $QV_SWAY_ROOT"
            return 77
        fi
        QV_SWAY_INSIDE=("$QV_ROOTS_SELF" enter "$QV_SWAY_ROOT" --)
    fi
    QV_SWAY_COMPOSITOR=$(qv_sway_compositor_version "$compositor")
    if [ -z "$QV_SWAY_COMPOSITOR" ]; then
        qv_sway_log "no $compositor${QV_SWAY_ROOT:+ in the $QV_SWAY_ROOT root}"
        return 77
    fi
    if [ "$(id -u)" = 0 ]; then
        QV_SWAY_USER=${QV_SWAY_USER_NAME:-qvsway}
        if ! qv_ensure_user "$QV_SWAY_USER"; then
            qv_sway_log "could not make the user $QV_SWAY_USER that sway runs as"
            return 1
        fi
        if [ -n "$QV_SWAY_ROOT" ] && ! qv_root_user "$QV_SWAY_ROOT" "$QV_SWAY_USER"; then
            qv_sway_log "could not make the user $QV_SWAY_USER in the $QV_SWAY_ROOT root"
            return 1
        fi
    fi
    # The folder is the test's; the runtime folder in it the session user's alone.
    QV_SWAY_DIR=$(mktemp -d /tmp/quenvale-sway.XXXXXX)
    chmod 755 "$QV_SWAY_DIR"
    local runtime=$QV_SWAY_DIR/runtime
    mkdir -m 700 "$runtime"
    [ -n "$QV_SWAY_USER" ] && chown "$QV_SWAY_USER:" "$runtime"

    # Each output's mode, logical size and place; the pictures in their own pixels.
    local config=$QV_SWAY_DIR/config i mode_w mode_h place lw lh x y pw ph
    local outputs=() pixels=() first_w=0 backgrounds=()
    {
        echo "xwayland disable"
        echo "default_border none"
        echo "default_floating_border none"
        echo "for_window [title=\"^Quenvale\"] floating enable"
        # The compositor draws the pointer into the outputs' pictures (no hardware cursor
        # plane here), so every screenshot and every grab would show it: it is hidden
        # 100 ms after it last moved.
        echo "seat * hide_cursor 100"
    } >"$config"
    for ((i = 0; i < ${#lines[@]}; ++i)); do
        read -r mode_w mode_h place <<<"${lines[i]}"
        local name=HEADLESS-$((i + 1)) s=1 t=normal
        # labwc lists (and places from the left) its headless outputs last made first.
        [ "$compositor" = labwc ] && name=HEADLESS-$((${#lines[@]} - i))
        ((i == 1)) && s=$scale t=$transform
        pw=$mode_w ph=$mode_h
        [[ $t == *90 || $t == *270 ]] && pw=$mode_h ph=$mode_w
        lw=$(awk -v v="$pw" -v s="$s" 'BEGIN { printf "%d", v / s }')
        lh=$(awk -v v="$ph" -v s="$s" 'BEGIN { printf "%d", v / s }')
        case $place in
        origin) x=0 y=0 first_w=$lw ;;
        right) x=$first_w y=0 ;;
        left) x=$((-lw)) y=0 ;;
        above) x=$(((first_w - lw) / 2)) y=$((-lh)) ;;
        esac
        qv_sway_picture "$QV_SWAY_DIR/$name.png" "$pw" "$ph" "$(qv_sway_background $((i + 1)))" ||
            return 1
        echo "output $name mode ${mode_w}x$mode_h position $x $y scale $s transform $t" \
            "bg $QV_SWAY_DIR/$name.png stretch" >>"$config"
        backgrounds+=(-o "$name" -i "$QV_SWAY_DIR/$name.png" -m stretch)
        outputs+=("$name,$x,$y,$lw,$lh")
        pixels+=("$name,$pw,$ph")
    done
    chmod 644 "$config" "$QV_SWAY_DIR"/*.png

    local user_env=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "XDG_RUNTIME_DIR=$runtime"
        "HOME=$runtime" "LANG=C.UTF-8")
    local prefix=() command=(sway --config "$config")
    [ -n "$QV_SWAY_USER" ] && prefix=(runuser -u "$QV_SWAY_USER" --)
    if [ "$compositor" = labwc ]; then
        qv_sway_labwc_config "$QV_SWAY_DIR/labwc" "${backgrounds[@]}"
        command=(labwc --config-dir "$QV_SWAY_DIR/labwc")
    fi
    # A pixman renderer on the headless backend; no libinput devices, the pointer is virtual.
    # From a root, the compositor leads a session of its own, which the stop ends whole.
    local setsid=()
    [ -n "$QV_SWAY_ROOT" ] && setsid=(setsid)
    # sway starts with the first output and makes the others one by one (below): it lists
    # outputs made together in an order of its own (sway 1.12: the last first), and the
    # tests know the outputs in the order of their names.
    local made=${#lines[@]}
    [ "$compositor" = sway ] && made=1
    "${setsid[@]}" "${QV_SWAY_INSIDE[@]}" "${prefix[@]}" "${user_env[@]}" WLR_BACKENDS=headless \
        WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS="$made" WLR_LIBINPUT_NO_DEVICES=1 \
        "${command[@]}" >"$QV_SWAY_DIR/sway.log" 2>&1 </dev/null &
    local sway=$!
    QV_SWAY_PIDS+=("$sway")
    [ -n "$QV_SWAY_ROOT" ] && QV_SWAY_SID=$sway
    qv_watchdog qv_sway_kill_and_remove "$QV_SWAY_DIR" "$QV_SWAY_SID" "$sway"
    QV_SWAY_WATCHDOG=$QV_WATCHDOG_PID

    # The compositor's sockets appear in the runtime folder once it listens (labwc has no IPC).
    local end=$((SECONDS + QV_SWAY_DEADLINE_S)) display='' ipc=
    until [ -n "$display" ] && { [ "$compositor" = labwc ] || [ -n "$ipc" ]; }; do
        if ! kill -0 "$sway" 2>/dev/null || ((SECONDS >= end)); then
            qv_sway_log "$QV_SWAY_COMPOSITOR did not start:"
            tail -n 30 "$QV_SWAY_DIR/sway.log" >&2
            return 1
        fi
        sleep 0.05
        display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
        ipc=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
    done
    export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$display SWAYSOCK=$ipc
    QV_SWAY_ENV=("${prefix[@]}" env "XDG_RUNTIME_DIR=$runtime" "WAYLAND_DISPLAY=$display"
        "SWAYSOCK=$ipc")
    local expected
    expected=$(printf '%s\n' "${outputs[@]}")
    if [ "$compositor" = sway ]; then
        if ! qv_wait "$QV_SWAY_DEADLINE_S" qv_sway_answers; then
            qv_sway_log "sway does not answer on $ipc"
            return 1
        fi
        for ((i = 2; i <= ${#lines[@]}; ++i)); do
            if ! qv_sway_run swaymsg create_output >/dev/null ||
                ! qv_wait "$QV_SWAY_DEADLINE_S" qv_sway_output_count_is "$i"; then
                break
            fi
        done
        if ! qv_wait "$QV_SWAY_DEADLINE_S" qv_sway_outputs_are "$expected"; then
            qv_sway_log "sway's outputs are not the layout's:"
            qv_sway_log "expected: ${outputs[*]}"
            qv_sway_log "reported: $(qv_sway_reported_outputs | tr '\n' ' ')"
            return 1
        fi
    fi
    QV_SWAY_WINDOW_AT=
    [ "$compositor" = labwc ] && QV_SWAY_WINDOW_AT=$QV_SWAY_LABWC_WINDOW
    export QV_SWAY_LAYOUT=$layout QV_SWAY_USER QV_SWAY_COMPOSITOR QV_SWAY_ROOT QV_SWAY_WINDOW_AT
    QV_SWAY_OUTPUTS=$(
        IFS=';'
        echo "${outputs[*]}"
    )
    QV_SWAY_PIXELS=$(
        IFS=';'
        echo "${pixels[*]}"
    )
    QV_SWAY_BOX=$(tr ';' '\n' <<<"$QV_SWAY_OUTPUTS" | awk -F, '
        NR == 1 || $2 < l { l = $2 } NR == 1 || $3 < t { t = $3 }
        NR == 1 || $2 + $4 > r { r = $2 + $4 } NR == 1 || $3 + $5 > b { b = $3 + $5 }
        END { printf "%d,%d,%d,%d\n", l, t, r - l, b - t }')
    QV_SWAY_COLOURS="$(qv_sway_background 1),$(qv_sway_background 2),$(qv_sway_background 3)"
    QV_SWAY_COLOURS+=";$(IFS=,; echo "${QV_SWAY_CORNER_COLOURS[*]}");$QV_SWAY_MARKER"
    export QV_SWAY_OUTPUTS QV_SWAY_PIXELS QV_SWAY_BOX QV_SWAY_COLOURS

    # swaybg paints the pictures a moment after the outputs exist.
    local shown=qv_sway_pictures_shown
    [ "$compositor" = labwc ] && shown=qv_sway_points_shown
    if ! qv_wait "$QV_SWAY_DEADLINE_S" "$shown"; then
        qv_sway_log "the outputs do not show their pictures"
        tail -n 10 "$QV_SWAY_DIR/sway.log" >&2
        return 1
    fi

    if [ -n "$pointer" ]; then
        qv_sway_start_pointer "$pointer" || return 1
    fi
}

# The virtual pointer: made now, before any client under test starts, so every client finds
# the seat's pointer when it binds the seat, and kept for the whole session.
qv_sway_start_pointer() {
    local program=$1 fifo=$QV_SWAY_DIR/pointer.in
    mkfifo -m 600 "$fifo"
    [ -n "$QV_SWAY_USER" ] && chown "$QV_SWAY_USER:" "$fifo"
    "${QV_SWAY_ENV[@]}" "$program" <"$fifo" >"$QV_SWAY_DIR/pointer.out" 2>&1 &
    QV_SWAY_PIDS+=($!)
    # Held open for writing by this shell until the end (opening it also lets the tool's
    # own open of the FIFO return).
    exec {QV_SWAY_POINTER_FD}>"$fifo"
    if ! qv_wait "$QV_SWAY_DEADLINE_S" grep -qx ready "$QV_SWAY_DIR/pointer.out"; then
        qv_sway_log "the virtual pointer did not get ready:"
        cat "$QV_SWAY_DIR/pointer.out" >&2
        return 1
    fi
}

# qv_sway_pointer COMMAND: sends one command to the virtual pointer and waits until the
# compositor has handled it.
qv_sway_pointer() {
    if [ -z "$QV_SWAY_POINTER_FD" ]; then
        qv_sway_log "no virtual pointer: start the session with --pointer"
        return 1
    fi
    QV_SWAY_POINTER_COMMANDS=$((QV_SWAY_POINTER_COMMANDS + 1))
    printf '%s\n' "$1" >&"$QV_SWAY_POINTER_FD"
    local n=$QV_SWAY_POINTER_COMMANDS
    if ! qv_wait "$QV_SWAY_DEADLINE_S" grep -q -E "^(done|error) $n\b" "$QV_SWAY_DIR/pointer.out"; then
        qv_sway_log "the virtual pointer did not answer \"$1\""
        return 1
    fi
    if grep -q "^error $n:" "$QV_SWAY_DIR/pointer.out"; then
        qv_sway_log "the virtual pointer: $(grep "^error $n:" "$QV_SWAY_DIR/pointer.out")"
        return 1
    fi
}

# qv_sway_move X Y: the pointer to the layout point (X, Y). The compositor maps the
# absolute position onto the rectangle around the outputs as they are now.
qv_sway_move() {
    local bx by bw bh
    IFS=, read -r bx by bw bh <<<"$(qv_sway_reported_outputs | awk -F, '
        NR == 1 || $2 < l { l = $2 } NR == 1 || $3 < t { t = $3 }
        NR == 1 || $2 + $4 > r { r = $2 + $4 } NR == 1 || $3 + $5 > b { b = $3 + $5 }
        END { printf "%d,%d,%d,%d\n", l, t, r - l, b - t }')"
    qv_sway_pointer "move $(($1 - bx)) $(($2 - by)) $bw $bh"
}

# qv_sway_click X Y [left|right|middle]: moves there and clicks.
qv_sway_click() {
    qv_sway_move "$1" "$2" && qv_sway_pointer "click ${3:-left}"
}

# qv_sway_kill_session SID: ends every process of the session SID (a compositor started from
# a root, and what it started), with a deadline of five seconds before they are killed
# outright. Nothing for an empty SID, 0 or 1.
qv_sway_kill_session() {
    local sid=${1:-}
    [[ $sid =~ ^[0-9]+$ ]] && ((sid > 1)) || return 0
    pkill -TERM -s "$sid" 2>/dev/null || true
    qv_wait 5 qv_sway_session_gone "$sid" || pkill -KILL -s "$sid" 2>/dev/null || true
    qv_wait 5 qv_sway_session_gone "$sid" || true
}
qv_sway_session_gone() { ! pgrep -s "$1" >/dev/null; }

# qv_sway_kill_and_remove DIR SID PID...: the watchdog's cleanup: every PID, the session SID
# (may be empty), then the folder.
qv_sway_kill_and_remove() {
    local dir=$1 sid=$2
    shift 2
    [ $# -eq 0 ] || kill "$@" 2>/dev/null || true
    qv_sway_kill_session "$sid"
    qv_kill_and_remove "$dir"
}

# Ends every recorded process by PID (clients first, sway last), waiting for each with a
# deadline before it is killed outright, then removes the temporary folder.
qv_sway_stop() {
    qv_watchdog_cancel "${QV_SWAY_WATCHDOG:-}"
    QV_SWAY_WATCHDOG=
    if [ -n "${QV_SWAY_POINTER_FD:-}" ]; then
        exec {QV_SWAY_POINTER_FD}>&-
        QV_SWAY_POINTER_FD=
    fi
    qv_end_all "${QV_SWAY_PIDS[@]}"
    QV_SWAY_PIDS=()
    # A compositor from a root: what is left of its session (swaybg, say).
    qv_sway_kill_session "${QV_SWAY_SID:-}"
    QV_SWAY_SID=
    if [ -n "${QV_SWAY_DIR:-}" ]; then
        rm -rf "$QV_SWAY_DIR"
        QV_SWAY_DIR=
    fi
    return 0
}

# The start as a script's: a compositor that is not there (no root made, not installed)
# skips the command, with status 77.
qv_sway_start_or_skip() {
    local status=0
    qv_sway_start "$@" || status=$?
    ((status != 77)) || exit 77
    return "$status"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -u
    qv_harness_main \
        "$0 [--layout NAME] [--scale F] [--transform T] [--pointer PROGRAM] [--root NAME] [--compositor sway|labwc] -- COMMAND..." \
        qv_sway_start_or_skip qv_sway_stop qv_sway_run "$@"
fi
