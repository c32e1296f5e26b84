#!/usr/bin/env bash
# What the program does with input it cannot use, and that nothing is lost by it: an
# intermediate file that holds no picture (garbage, empty, truncated, dimensions of
# gigabytes) when the converter reads it; targets that cannot be replaced, the file there
# kept byte for byte; Chinese folder and file names, for the temporary folder as well; a
# clipboard owned by a client that answers nothing; the hotkey held down during a capture.
# After each the program runs on and a plain save, copy or capture still works.
# Arguments: LAYOUT DEPTH SECTION... (the sections below run in the order given, in one run
# of the program; each kind is a test of its own, so that each has the whole time limit).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../bad_bmps.sh"
e2e_display "$1" "$2"
readonly BLUE=0000ff RED=ff0000 GREEN=00ff00
desktop_w=$QV_XVFB_WIDTH desktop_h=$QV_XVFB_HEIGHT

# The temporary folder (the session's runtime folder) has a Chinese name with a blank: the
# intermediate file of every save below goes there.
export XDG_RUNTIME_DIR="$E2E_DIR/运行 时"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
intermediate=$XDG_RUNTIME_DIR/dorrimcap.bmp
out=$E2E_DIR/out
mkdir -p "$out"

failed() { printf '图片保存失败,错误信息: %s' "$1"; }
describe() { identify -format '%m %w %h' "$1" 2>/dev/null; }
digest() { sha256sum <"$1" | cut -d' ' -f1; }
# The converter's failure result for a format, shifted into that format's range.
code_for() { # EXTENSION RESULT
    case $1 in
    jpg) echo "$2" ;;
    bmp) echo $(($2 + 10)) ;;
    png) echo $(($2 + 100)) ;;
    esac
}
alive() { kill -0 "$E2E_APP_PID" 2>/dev/null; }

# Killed outright (a test runner's timeout sends SIGKILL, which runs no trap), the test would
# leave files behind that even root cannot delete: this watchdog makes them deletable again
# and removes the test's folder once the test's shell is gone.
(
    trap - EXIT INT TERM
    while kill -0 $$ 2>/dev/null; do sleep 1; done
    chattr -R -i "$E2E_DIR" 2>/dev/null
    rm -rf "$E2E_DIR"
) </dev/null >/dev/null 2>&1 &
e2e_own $!

# chattr +i: a file or folder that even root cannot change. Undone on every path.
immutable() {
    chattr +i "$1" || e2e_fail "chattr +i $1"
    e2e_on_exit chattr -i "$1"
}
if ! chattr +i "$out" 2>/dev/null; then
    e2e_log "chattr +i does not work on this file system: nothing here can be made unwritable"
    exit 77
fi
chattr -i "$out"

e2e_set_desktop_colour $BLUE
e2e_start_app
e2e_wait_main_window
e2e_choose 手动刷新
e2e_expect_pixel "the canvas shows the desktop" "$E2E_WIN" 10 10 $BLUE

# --- An intermediate file that holds no picture. The file is put there before the save and
# made immutable, so the program's write of it fails and the converter reads it as it is.
bad_intermediate() { # KIND EXTENSION
    local kind=$1 extension=$2 target=$out/$1.$2 before
    chattr -i "$intermediate" 2>/dev/null
    bad_bmp "$kind" "$intermediate"
    immutable "$intermediate"
    before=$(digest "$intermediate")
    e2e_save_as "$target"
    e2e_expect_message "$(failed "$(code_for "$extension" -3)")"
    e2e_check "$kind .$extension: no file made" [ ! -e "$target" ]
    e2e_check "$kind .$extension: the program still runs" alive
    e2e_check "$kind .$extension: the intermediate file as it was" \
        [ "$(digest "$intermediate")" = "$before" ]
}
unreadable_intermediates() {
    local peak_before peak_after case
    peak_before=$(e2e_peak_rss_kib "$E2E_APP_PID")
    # Each kind once, and each format's code (the decoder is the same for all three formats).
    for case in garbage.jpg garbage.bmp garbage.png empty.png truncated.bmp wide.jpg huge.png; do
        bad_intermediate "${case%.*}" "${case#*.}"
    done
    chattr -i "$intermediate"
    peak_after=$(e2e_peak_rss_kib "$E2E_APP_PID")
    e2e_log "peak memory ${peak_before} KiB before the bad files, ${peak_after} KiB after"
    # A picture of 2^31 - 1 or 10^10 pixels would need gigabytes: none may be allocated.
    # AddressSanitizer's quarantine and red zones hold hundreds of MiB of their own, so the
    # figure means nothing in the sanitizer build; the plain build checks it.
    if [ -z "${ASAN_OPTIONS:-}" ]; then
        e2e_check "the bad files made the program hold at most 64 MiB more" \
            [ $((peak_after - peak_before)) -lt 65536 ]
    fi

    # With the file writable again the next save goes through.
    e2e_save_as "$out/after.png"
    e2e_expect_message "图片保存成功"
    e2e_check "a save after the bad files writes the picture" \
        [ "$(describe "$out/after.png")" = "PNG $desktop_w $desktop_h" ]
    e2e_check "... through a fresh 24-bit intermediate file" \
        [ "$(identify -format '%m %w %h %z' "$intermediate" 2>/dev/null)" = "BMP3 $desktop_w $desktop_h 8" ]
}

# --- Targets that cannot be replaced: a file in a folder where nothing can be made, and an
# immutable file in a writable folder. The dialog asks before replacing; then the failure
# code, and the file there keeps every byte; no temporary file is left beside it.
unreplaceable() { # FOLDER EXTENSION
    local target=$1/old.$2 before entries
    before=$(digest "$target")
    entries=$(ls -A "$1" | wc -l)
    e2e_save_as "$target" replace
    e2e_expect_message "$(failed "$(code_for "$2" -4)")"
    e2e_check "$target: every byte kept" [ "$(digest "$target")" = "$before" ]
    e2e_check "$target: nothing left beside it" [ "$(ls -A "$1" | wc -l)" -eq "$entries" ]
}

# --- Chinese folder and file names (the temporary folder has one too, above).
chinese_names() {
    local chinese="$out/截图 文件夹" extension
    mkdir -p "$chinese"
    for extension in jpg bmp; do
        e2e_save_as "$chinese/屏幕截图.$extension"
        e2e_expect_message "图片保存成功"
    done
    e2e_check "the JPEG under its Chinese name" \
        [ "$(describe "$chinese/屏幕截图.jpg")" = "JPEG $desktop_w $desktop_h" ]
    e2e_check "the BMP under its Chinese name, with the canvas's pixels" \
        [ "$(e2e_pixel "$chinese/屏幕截图.bmp" 10 10)" = $BLUE ]
    e2e_check "nothing else in the Chinese folder" [ "$(ls -A "$chinese" | wc -l)" -eq 2 ]
}

# --- The clipboard owned by another client that has stopped answering. X has no clipboard
# that a client holds open: whoever sets it last owns it, with no help from the one before.
# So the copy must neither wait for the stopped owner nor fail; the owner learns of it once
# it runs again, and leaves.
clip_is_canvas() {
    # A copy that did not take the clipboard leaves the stopped owner, who never answers.
    timeout 5 xclip -selection clipboard -o -t image/png >"$E2E_DIR/clip.png" 2>/dev/null &&
        [ "$(describe "$E2E_DIR/clip.png")" = "PNG $desktop_w $desktop_h" ]
}
stopped_clipboard_owner() {
    local owner messages
    e2e_take_clipboard "text of another client"
    owner=$E2E_CLIPBOARD_OWNER
    kill -STOP "$owner"
    e2e_on_exit kill -CONT "$owner"
    messages=$(e2e_count "end of message box")
    e2e_choose 复制到剪辑版
    e2e_wait "$E2E_DEADLINE" "the copy to take the clipboard from the stopped owner" clip_is_canvas
    e2e_check "... with the canvas's pixels" [ "$(e2e_pixel "$E2E_DIR/clip.png" 10 10)" = $BLUE ]
    e2e_check "... and showed nothing" [ "$(e2e_count "end of message box")" -eq "$messages" ]
    kill -CONT "$owner"
    e2e_wait "$E2E_DEADLINE" "the other client, running again, to see that it lost the clipboard and leave" \
        e2e_pid_gone "$owner"
}

# --- The hotkey held down: Ctrl and Alt kept down while J repeats forty times as fast as the
# keyboard can send it, so that presses wait while a capture runs. Every press runs a whole
# capture; at the end the window is shown with the grab, paused, and answers at once. Three
# times: a window shown again before the window manager has let go of it can stay hidden.
# The window comes back between captures, too, while presses are still waiting: only a
# window that stays on the screen shows that every press has been handled.
shown_with_grab() { # COLOUR: the one main window on the screen, with the grab
    [ "$(e2e_main_windows)" = "$E2E_WIN" ] && e2e_window_pixel_is "$E2E_WIN" 100 100 "$1"
}
held_hotkey() {
    local colour
    e2e_on_exit e2e_x xdotool keyup Control_L Alt_L
    for colour in $RED ffff00 ff00ff; do
        e2e_set_desktop_colour "$colour"
        e2e_x xdotool keydown Control_L Alt_L
        e2e_x xdotool key --delay 0 --repeat 40 j
        e2e_x xdotool keyup Control_L Alt_L
        e2e_wait "$E2E_DEADLINE" "the window back for good after the held hotkey, with the grab" \
            e2e_stays 2 shown_with_grab "$colour"
    done
    e2e_check "the program still runs" alive
    e2e_open_menu
    e2e_expect_eq "the captures paused live refresh" $'开始\n[x] 暂停' "$(e2e_last_menu | head -n 2)"
    e2e_close_menu
    # One more press captures once more.
    e2e_set_desktop_colour $GREEN
    e2e_x xdotool key ctrl+alt+j
    e2e_expect_pixel "a single press afterwards captures again" "$E2E_WIN" 100 100 $GREEN
}

for section in "${@:3}"; do
    e2e_step "$section"
    e2e_log "$section"
    "$section"
done

e2e_close_app
e2e_finish
