#!/usr/bin/env bash
# The GNOME end-to-end tests' side of the harness: a private headless gnome-shell with the
# real desktop portal (tests/harness/gnome.sh), clients run as the session's user, windows
# found through the shell (org.gnome.Shell.Eval), keys and pointer through mutter's
# remote-desktop API (tests/desktop/mutter_input.py), the portal's "Screen Share" dialog
# answered through the accessibility bus (tests/desktop/gnome_dialog.py). Everything else
# (steps, waits, failures, the cleanup, the program's echoed menus and message boxes, the
# menu's keys) is the Linux program's harness (../linux/lib.sh over ../common.sh); only what
# differs on GNOME is replaced here.
#
# Environment (set by tests/e2e/gnome/CMakeLists.txt): those of ../linux/lib.sh, and
# QV_GNOME (tests/harness/gnome.sh), QV_DESKTOP_TOOLS (tests/desktop).
source "$(dirname "${BASH_SOURCE[0]}")/../linux/lib.sh"
source "$QV_GNOME"

# The session ends with the test, pass or fail: its clients first, then the desktop.
e2e_on_exit qv_gnome_stop
E2E_INPUT_FD=
E2E_INPUT_COMMANDS=0
E2E_INPUT_OUT=

# e2e_session [--root NAME] [--no-desktop-file | --through-run] [--inside-root]: the private
# GNOME desktop (this machine's, or that of a root: tests/harness/gnome.sh), the input tool,
# and the program's places: a home and an output folder the session's user owns, a browser
# that only records the address it is given. The program is installed for the desktop's
# portal (e2e_desktop_entry) unless told otherwise: --no-desktop-file runs it as from the
# build tree, without one; --through-run starts it with scripts/run, which gives it one while
# it runs. --inside-root runs the program in the desktop's root, with that Debian's Qt.
# A root that is not made skips the test (status 77).
E2E_THROUGH_RUN=0
E2E_INSIDE_ROOT=0
e2e_session() {
    local options=() entry=1
    while [ $# -gt 0 ]; do
        case $1 in
        --root)
            options+=("$1" "$2")
            shift 2
            ;;
        --no-desktop-file)
            entry=0
            shift
            ;;
        --through-run)
            entry=0 E2E_THROUGH_RUN=1
            shift
            ;;
        --inside-root)
            E2E_INSIDE_ROOT=1
            shift
            ;;
        *) e2e_fail "e2e_session: unknown option $1" ;;
        esac
    done
    e2e_step "the GNOME session ${options[*]}"
    chmod 755 "$E2E_DIR"
    QV_GNOME_LOG_DIR=$E2E_ART e2e_start_desktop "the GNOME session" qv_gnome_start "${options[@]}"
    e2e_step "GNOME $QV_GNOME_VERSION"
    if ((entry)); then
        e2e_desktop_entry "$QV_GNOME_DIR/home/.local/share" "$QV_GNOME_USER"
    elif ((E2E_THROUGH_RUN || E2E_INSIDE_ROOT)); then
        # A program the desktop's root can see too (its Exec must exist there).
        mkdir -p "$E2E_DIR/bin" && cp "$QV_APP" "$E2E_DIR/bin/quenvale" && chmod 755 "$E2E_DIR/bin" ||
            e2e_fail "could not copy $QV_APP"
        QV_APP=$E2E_DIR/bin/quenvale
    fi
    unset DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE QT_QPA_PLATFORMTHEME
    qv_gnome_user_dir "$E2E_DIR/home" "$E2E_DIR/out"
    # The restore token in the default place, ~/.local/state of the test's home.
    # From GNOME 48 on, the program's message boxes are answered through the accessibility
    # bus (e2e_close_message).
    if ((QV_GNOME_VERSION >= 48)); then
        e2e_wayland_clients QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    else
        e2e_wayland_clients
    fi
    # The sanitizer build's reports are written by the session's user; leaks are traced with
    # the slow unwinder (the Wayland and D-Bus libraries have no frame pointers, and only a
    # whole stack tells their own leaks, tests/sanitizers/lsan.supp, from ours).
    if [ -d "$E2E_ART/sanitizer" ]; then
        chmod 1777 "$E2E_ART/sanitizer"
        E2E_CLIENT_ENV+=("ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0"
            "UBSAN_OPTIONS=${UBSAN_OPTIONS:-}" "LSAN_OPTIONS=${LSAN_OPTIONS:-}")
    fi
    e2e_start_input
    # How the desktop looked at the end, pass or fail (before the session goes).
    e2e_on_exit qv_gnome_shot "$E2E_ART/desktop-at-end.png" 0 0 3200 1080
}

e2e_monitor_count() { tr ';' '\n' <<<"$QV_GNOME_MONITORS" | grep -c .; }

# The monitor n's background colour.
e2e_monitor_colour() { cut -d, -f"$1" <<<"$QV_GNOME_COLOURS" | tr 'A-F' 'a-f'; }

# --- input: mutter_input.py, fed through a FIFO for the whole test

e2e_start_input() {
    local fifo=$E2E_DIR/input.in
    E2E_INPUT_OUT=$E2E_ART/input.out
    mkfifo -m 600 "$fifo"
    chown "$QV_GNOME_USER:" "$fifo"
    "${QV_GNOME_ENV[@]}" /usr/bin/python3 "$QV_DESKTOP_TOOLS/mutter_input.py" <"$fifo" >"$E2E_INPUT_OUT" 2>&1 &
    qv_gnome_own $!
    # Held open for writing by this shell until the end (opening it also lets the tool's own
    # open of the FIFO return).
    exec {E2E_INPUT_FD}>"$fifo"
    e2e_on_exit e2e_close_input
    e2e_wait "$E2E_DEADLINE" "mutter's remote-desktop input" grep -qx ready "$E2E_INPUT_OUT"
    # The pointer starts in the middle of monitor 1, where the program's window and dialogs
    # open: it waits off them, in monitor 1's bottom-right corner (the shell opens windows
    # on the pointer's monitor), until a click moves it.
    e2e_input "move 1900 1060"
    # GNOME 50 opens its Overview at the session's first pointer motion: closed again.
    e2e_wait "$E2E_DEADLINE" "the Overview closed" qv_gnome_overview_closed
}
e2e_close_input() {
    if [ -n "$E2E_INPUT_FD" ]; then
        exec {E2E_INPUT_FD}>&-
        E2E_INPUT_FD=
    fi
}

# e2e_input COMMAND: one command to mutter_input.py; waits until mutter has taken it.
e2e_input() {
    E2E_INPUT_COMMANDS=$((E2E_INPUT_COMMANDS + 1))
    local n=$E2E_INPUT_COMMANDS
    printf '%s\n' "$1" >&"$E2E_INPUT_FD"
    e2e_wait "$E2E_DEADLINE" "input \"$1\" taken" grep -q -E "^(done|error) $n\b" "$E2E_INPUT_OUT"
    if grep -q "^error $n:" "$E2E_INPUT_OUT"; then
        e2e_fail "input \"$1\": $(grep "^error $n:" "$E2E_INPUT_OUT")"
    fi
}

# e2e_keys COMBO...: keys to the focused window, e.g. e2e_keys ctrl+a Down Return.
e2e_keys() { e2e_input "key $*"; }
e2e_type() { e2e_input "type $1"; }

e2e_press_in() {
    e2e_focus "$1"
    e2e_keys "$2"
}

# --- the program

# e2e_start_app [NAME]: the program as a client of the session, its stderr in
# $E2E_ART/NAME.stderr; E2E_APP_PID and E2E_APP_LOG are the new program's (with
# --through-run: scripts/run's, which ends with the program). It runs in the output folder,
# where its save dialog first opens (see e2e_save_as).
e2e_start_app() {
    e2e_app_starting "${1:-app}"
    cd "$E2E_DIR/out" || e2e_fail "no output folder"
    local start=("$QV_APP")
    if ((E2E_THROUGH_RUN)); then
        qv_gnome_user_dir "$E2E_DIR/run-logs"
        # The user's data folder is the desktop's (the program's home is the test's own).
        start=("QUENVALE_LOGS=$E2E_DIR/run-logs" "XDG_DATA_HOME=$QV_GNOME_DIR/home/.local/share"
            "$QV_SOURCE_DIR/scripts/run" --program "$QV_APP")
    fi
    if ((E2E_INSIDE_ROOT)); then
        # chroot starts in the root's /: back to the output folder.
        "${QV_GNOME_INSIDE[@]}" "${QV_GNOME_ENV[@]}" "${E2E_CLIENT_ENV[@]}" QUENVALE_ECHO_DIALOGS=1 \
            env --chdir="$E2E_DIR/out" "${start[@]}" >"$E2E_APP_LOG" 2>&1 </dev/null &
        QV_GNOME_CLIENT_PID=$!
        qv_gnome_own "$QV_GNOME_CLIENT_PID"
    else
        qv_gnome_client "$E2E_APP_LOG" "${E2E_CLIENT_ENV[@]}" QUENVALE_ECHO_DIALOGS=1 "${start[@]}"
    fi
    E2E_APP_PID=$QV_GNOME_CLIENT_PID
    cd - >/dev/null || e2e_fail "no way back from the output folder"
}

# e2e_run_app ARGS...: the program run once as a client, in the foreground (--capture).
e2e_run_app() {
    timeout 30 "${QV_GNOME_ENV[@]}" "${E2E_CLIENT_ENV[@]}" "$QV_APP" "$@" >>"$E2E_ART/run.stderr" 2>&1
}

# --- windows, from the shell: "ID X,Y,W,H TITLE" per normal or dialog window, X,Y,W,H its
# frame in desktop coordinates (the program draws its own title bar inside it)

e2e_window_list() {
    qv_gnome_eval 'global.get_window_actors().map(a => a.meta_window)
        .filter(w => !w.is_override_redirect())
        .map(w => { const r = w.get_frame_rect();
            return [w.get_id(), [r.x, r.y, r.width, r.height].join(","), w.get_window_type(),
                    w.get_title() || ""].join(" "); }).join("\n")' |
        python3 -c 'import json, sys; print(json.load(sys.stdin))'
}

# Windows other than menus, tooltips and the like (Meta.WindowType 6 and 9 to 14; the pop-up
# menus: e2e_menu_count).
e2e_windows() {
    e2e_window_list | awk -v re="$1" '
        { title = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ ?/, "", title) }
        $3 != 6 && ($3 < 9 || $3 > 14) && title ~ re { print $1, $2, title }'
}

e2e_find_window() { e2e_windows "$1" | awk 'NR == 1 { print $1 }'; }
e2e_main_windows() { e2e_windows '^Quenvale - ' | awk '{ print $1 }' | sort; }
e2e_viewable() { [ -n "$(e2e_windows . | awk -v id="$1" '$1 == id')" ]; }
e2e_title() {
    qv_gnome_eval "(global.get_window_actors().map(a => a.meta_window).find(w => w.get_id() == ${1:-$E2E_WIN}) || {get_title: () => null}).get_title()" |
        python3 -c 'import json, sys; t = json.load(sys.stdin); t is None or print(t)'
}
e2e_has_focus() { [ "$(qv_gnome_eval 'global.display.focus_window ? global.display.focus_window.get_id() : 0')" = "$1" ]; }

# e2e_rect ID: "X Y W H" of the window's frame.
e2e_rect() {
    local id
    id=$(e2e_current "$1") || return 1
    e2e_windows . | awk -v id="$id" '$1 == id { split($2, r, ","); print r[1], r[2], r[3], r[4] }'
}

e2e_focus() {
    qv_gnome_eval "global.get_window_actors().map(a => a.meta_window).find(w => w.get_id() == $1).activate(global.get_current_time())" >/dev/null
    e2e_wait "$E2E_DEADLINE" "window $1 to take the focus" e2e_has_focus "$1"
}

# e2e_move_window ID X Y: the shell moves the window's frame to (X, Y), as a person dragging
# it would; waits until it is there.
e2e_move_window() {
    qv_gnome_eval "global.get_window_actors().map(a => a.meta_window).find(w => w.get_id() == $1).move_frame(true, $2, $3)" >/dev/null ||
        e2e_fail "the shell did not move window $1"
    e2e_wait "$E2E_DEADLINE" "window $1 at ($2, $3)" e2e_window_at "$1" "$2" "$3"
}
e2e_window_at() { [ "$(e2e_rect "$1" | cut -d' ' -f1,2)" = "$2 $3" ]; }

# e2e_close_window ID: the shell asks the window to close, as its close button or Alt+F4 do.
e2e_close_window() {
    local id
    id=$(e2e_current "$1") || e2e_fail "no window $1 to close"
    qv_gnome_eval "global.get_window_actors().map(a => a.meta_window).find(w => w.get_id() == $id).delete(global.get_current_time())" >/dev/null ||
        e2e_fail "the shell did not close window $id"
}

# e2e_close_app: closes the main window; the program must end with status 0.
e2e_close_app() {
    e2e_close_window "$E2E_WIN"
    # A program that outlives its window: where it is stuck goes with the failure.
    if ! e2e_wait_until "$E2E_DEADLINE" e2e_pid_gone "$E2E_APP_PID"; then
        local app children=$E2E_APP_PID all=
        while [ -n "$children" ]; do
            all+=" $children"
            children=$(for app in $children; do pgrep -P "$app"; done)
        done
        for app in $all; do
            [ "$(cat "/proc/$app/comm" 2>/dev/null)" = quenvale ] || continue
            timeout 60 gdb -p "$app" -batch -ex "thread apply all bt" 2>&1 |
                grep -E '^(Thread|#)' >>"$E2E_ART/stuck-program-stacks.stderr"
        done
    fi
    e2e_wait_exit "$E2E_APP_PID"
    local status=$?
    e2e_expect_eq "the program's exit status after closing its window" 0 "$status"
}

# --- the pointer, in frame coordinates

# e2e_click_window ID X Y [BUTTON]: clicks the window's point (from its frame's corner).
e2e_click_window() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$1")"
    [ -n "$h" ] || e2e_fail "no window $1 to click"
    e2e_input "click $((x + $2)) $((y + $3)) ${4:-left}"
}

# --- the pop-up menu: a pop-up surface of the program, a menu window for the shell

e2e_menu_count() {
    qv_gnome_eval 'global.get_window_actors().map(a => a.meta_window).filter(w =>
        [Meta.WindowType.DROPDOWN_MENU, Meta.WindowType.POPUP_MENU, Meta.WindowType.MENU]
            .includes(w.get_window_type())).length'
}
e2e_menu_count_above() {
    local n
    n=$(e2e_menu_count)
    ((${n:-0} > $1))
}
e2e_menu_shown() { e2e_menu_count_above 0; }
e2e_menu_closed() { ! e2e_menu_count_above 0; }

# Where the shell has the pointer, and which windows are under it and focused (for a click
# that went astray).
e2e_pointer_report() {
    qv_gnome_eval '(() => { const [x, y] = global.get_pointer();
        const under = global.get_window_actors().map(a => a.meta_window).filter(w => {
            const r = w.get_frame_rect();
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; })
            .map(w => w.get_id() + " " + w.get_title());
        const f = global.display.focus_window;
        return `pointer ${x},${y}; under it: ${under.join(", ")}; focus: ${f ? f.get_id() + " " + f.get_title() : "none"}`; })()'
}

# The frame "X Y W H" of the menu on the screen (the first one).
e2e_menu_rect() {
    qv_gnome_eval '(() => { const w = global.get_window_actors().map(a => a.meta_window)
        .find(w => [Meta.WindowType.DROPDOWN_MENU, Meta.WindowType.POPUP_MENU, Meta.WindowType.MENU]
            .includes(w.get_window_type()));
        const r = w.get_frame_rect(); return [r.x, r.y, r.width, r.height].join(" "); })()' | tr -d '"'
}

# e2e_open_menu [X Y]: right-clicks the main window's point (default 100, 100 from the
# frame's corner: on the canvas in every mode) and waits until the program has echoed the
# menu and the menu is on the screen. With E2E_MENU_SHOT set, the menu's picture goes to
# that file and its frame to E2E_MENU_RECT.
e2e_open_menu() {
    local x=${1:-100} y=${2:-100} menus
    menus=$(e2e_count "end of menu")
    e2e_click_window "$E2E_WIN" "$x" "$y" right
    e2e_step "wait for: a menu after a right click at ($x, $y)"
    if ! e2e_wait_until "$E2E_DEADLINE" e2e_more_than "end of menu" "$menus"; then
        e2e_fail "no menu after a right click at ($x, $y) of window $E2E_WIN; the shell: $(e2e_pointer_report)"
    fi
    e2e_wait "$E2E_DEADLINE" "the menu on the screen" e2e_menu_shown
    if [ -n "${E2E_MENU_SHOT:-}" ]; then
        E2E_MENU_RECT=$(e2e_menu_rect)
        # shellcheck disable=SC2086 # X Y W H
        qv_gnome_shot "$E2E_MENU_SHOT" $E2E_MENU_RECT || e2e_fail "no picture of the menu"
    fi
}

# e2e_choose TEXT [X Y]: opens the menu and chooses the item with the keyboard; a sub-menu
# is waited for once Right has opened it (keys sent before it takes the keyboard would go to
# the menu below).
e2e_choose() {
    e2e_step "choose $1"
    local top sub presses=() i
    read -r top sub <<<"$(e2e_menu_keys "$1")"
    e2e_open_menu "${@:2}"
    for ((i = 0; i < top; ++i)); do presses+=(Down); done
    if [ -n "$sub" ]; then
        e2e_keys "${presses[@]}" Right
        e2e_wait "$E2E_DEADLINE" "the sub-menu" e2e_menu_count_above 1
        presses=()
        for ((i = 1; i < sub; ++i)); do presses+=(Down); done
    fi
    e2e_keys "${presses[@]}" Return
    e2e_wait "$E2E_DEADLINE" "the menu to close after choosing $1" e2e_menu_closed
}

e2e_close_menu() {
    e2e_keys Escape
    e2e_wait "$E2E_DEADLINE" "the menu to close" e2e_menu_closed
}

# --- the save dialog

# e2e_save_as NAME: chooses 保存到文件, types NAME (a file of the output folder $E2E_DIR/out,
# where the dialog opens: the program started there, and later the dialog opens in the
# folder of the last save) into the dialog's name box and presses Return. The name box pops
# up a list of the folder's names that start as the typed text does; keys sent while the
# list takes the keyboard go astray (a full path gives a list at its first "/"): each name
# saved must start unlike every name in the folder.
e2e_save_as() {
    local name=$1 other
    for other in "$E2E_DIR"/out/*; do
        [ -e "$other" ] || continue
        [[ ${other##*/} != "${name:0:1}"* ]] ||
            e2e_fail "the name $name starts as ${other##*/} does: the name box would pop up its list"
    done
    e2e_choose 保存到文件
    e2e_wait_window "the save dialog" '^Save As$'
    e2e_focus "$E2E_FOUND"
    e2e_keys ctrl+a
    e2e_type "$name"
    if e2e_wait_until 1 e2e_menu_shown; then
        e2e_keys Escape
        e2e_wait "$E2E_DEADLINE" "the name box's list to close" e2e_menu_closed
    fi
    qv_gnome_shot "$E2E_ART/save-$name" 0 0 1920 1080
    e2e_keys Return
}

# --- pictures ("rrggbb")

e2e_shot() {
    local x y w h
    read -r x y w h <<<"$(e2e_rect "$1")"
    if [ -z "$h" ] || ! qv_gnome_shot "$2" "$x" "$y" "$w" "$h"; then
        e2e_fail "no screenshot of window $1"
    fi
}

# e2e_count_not_colour FILE RRGGBB [GEOMETRY]: how many pixels of the image (or of its WxH+X+Y
# part) are not that colour (in full digits, however many).
e2e_count_not_colour() {
    local crop=()
    [ $# -ge 3 ] && crop=(-crop "$3" +repage)
    convert "$1" "${crop[@]}" -depth 8 -fill white +opaque "#$2" -fill black -opaque "#$2" \
        -precision 16 -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# e2e_close_message WINDOW: GNOME 48 and later give a program's message box no keyboard focus
# (a Return reaches the main window): its OK is pressed through the accessibility bus.
e2e_close_message() {
    if ((QV_GNOME_VERSION < 48)); then
        e2e_press_in "$1" Return
        return
    fi
    e2e_dialog --press OK --window 信息： || e2e_fail "no OK in the message box: $(tail -n 1 "$E2E_ART/dialog.out")"
}

# e2e_portal_offers INTERFACE: the desktop's portal offers the interface (it has a version).
e2e_portal_offers() {
    qv_gnome_run gdbus call --session --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop \
        --method org.freedesktop.DBus.Properties.Get "$1" version >/dev/null 2>&1
}

# --- the desktop's dialog and PipeWire

# e2e_dialog [ARGS...]: gnome_dialog.py as the session's user (its output in the test's
# artifacts); its exit status is the function's.
e2e_dialog() {
    timeout $((E2E_DEADLINE * 3)) "${QV_GNOME_ENV[@]}" /usr/bin/python3 "$QV_DESKTOP_TOOLS/gnome_dialog.py" \
        --deadline "$E2E_DEADLINE" "$@" >>"$E2E_ART/dialog.out" 2>&1
}

# The video streams in the session's PipeWire: "CLASS NAME PID" per node.
e2e_video_nodes() {
    timeout 20 "${QV_GNOME_INSIDE[@]}" "${QV_GNOME_ENV[@]}" pw-dump 2>/dev/null | jq -r '.[] |
        select(.type == "PipeWire:Interface:Node") | .info.props |
        select((."media.class" // "") | test("Video")) |
        "\(."media.class") \(."node.name") \(."application.process.id" // "-")"'
}
