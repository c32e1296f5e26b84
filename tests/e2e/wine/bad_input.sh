#!/usr/bin/env bash
# What the Windows program does with input it cannot use, and that nothing is lost by it: an
# intermediate file that holds no picture (garbage, empty, truncated, dimensions of
# gigabytes) when the converter reads it; targets that cannot be replaced, the file there
# kept byte for byte; Chinese folder and file names; the clipboard kept open by another
# program; the hotkey held down during a capture. After each the program runs on and a plain
# save, copy or capture still works. QV_DEPTH is the display's depth (24, or 8 for a
# colour-mapped display).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../bad_bmps.sh"
QV_CLIPBOARD_HOLDER=${QV_CLIPBOARD_HOLDER:?qv_clipboard_holder.exe, set by ctest}

e2e_begin --layout one --depth "${QV_DEPTH:-24}"

# On a colour-mapped display `import -window` reads a Wine window's pixels through another
# colour map than the one the screen shows them with: what a person sees there is the
# root window's picture at the window's place.
colour_mapped=0
((${QV_DEPTH:-24} > 8)) || colour_mapped=1
if ((colour_mapped)); then
    e2e_window_pixel() {
        local x=$2 y=$3
        if [ "$1" != root ]; then
            [[ $(e2e_geometry "$1") =~ \+(-?[0-9]+)\+(-?[0-9]+)$ ]] || return 1
            x=$((BASH_REMATCH[1] + x)) y=$((BASH_REMATCH[2] + y))
        fi
        e2e_x import -window root -crop "1x1+$x+$y" +repage -depth 8 -format '%[hex:p{0,0}]' \
            info: 2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
    }
fi

# Colours that the 8-bit default colour table holds exactly, so the checks are the same at
# every depth.
BLUE=0000ff RED=ff0000 GREEN=00ff00
e2e_set_desktop_colour $BLUE

# A short folder: every path is typed into the dialog key by key.
out=$(mktemp -d /tmp/qv-bad.XXXXXX)
e2e_on_exit rm -rf "$out"
e2e_on_exit chattr -R -i "$out"
# chattr +i: a file or folder that even root cannot change; undone on every path.
immutable() {
    chattr +i "$1" || e2e_fail "chattr +i $1"
    e2e_on_exit chattr -i "$1"
}
if ! chattr +i "$out" 2>/dev/null; then
    e2e_log "chattr +i does not work on this file system: nothing here can be made unwritable"
    exit 77
fi
chattr -i "$out"

e2e_start_app main
e2e_wait_main_window 120
win=$E2E_WIN
app_pid=$E2E_APP_PID
e2e_choose 手动刷新
e2e_wait "$E2E_DEADLINE" "the refreshed canvas" e2e_window_pixel_is "$win" 5 5 $BLUE
# 1∶1 on one 1920 x 1080 monitor: the canvas picture is the desktop's size.
canvas_w=1920 canvas_h=1080

temp_folder=$WINEPREFIX/drive_c/users/$(id -un)/Temp
[ -d "$temp_folder" ] || e2e_fail "no temporary folder at $temp_folder"
intermediate=$temp_folder/dorrimcap.bmp
# Killed outright (a test runner's timeout sends SIGKILL, which runs no trap), the test would
# leave files behind that even root cannot delete: this watchdog makes them deletable again
# once the test's shell is gone (the prefix itself goes with tests/harness/wine-display.sh's).
(
    trap - EXIT INT TERM
    while kill -0 $$ 2>/dev/null; do sleep 1; done
    chattr -i "$intermediate" 2>/dev/null
    chattr -R -i "$out" 2>/dev/null
    rm -rf "$out"
) </dev/null >/dev/null 2>&1 &
e2e_own $!
failed() { printf '图片保存失败,错误信息: %s' "$1"; }
describe() { identify -format '%m %w %h' "$1" 2>/dev/null; }
digest() { sha256sum <"$1" | cut -d' ' -f1; }
code_for() { # EXTENSION RESULT: the converter's result shifted into the format's range
    case $1 in
    jpg) echo "$2" ;;
    bmp) echo $(($2 + 10)) ;;
    png) echo $(($2 + 100)) ;;
    esac
}
alive() { kill -0 "$app_pid" 2>/dev/null || e2e_fail "the program ended"; }
# Wine draws its message boxes on a colour-mapped display through a colour map of its own
# (the text comes out as a black bar on the screen's picture): there the text is read from
# Wine's trace alone, and the icon not looked at.
expect_message() { # TEXT
    if ((colour_mapped)); then
        e2e_expect_message "$1" noicon
    else
        e2e_expect_message "$1"
    fi
}

# --- An intermediate file that holds no picture. It is put there before the save and made
# immutable, so the program's write of it fails and the converter reads it as it is.
bad_intermediate() { # KIND EXTENSION
    local kind=$1 extension=$2 target=$out/$1.$2 before
    chattr -i "$intermediate" 2>/dev/null
    bad_bmp "$kind" "$intermediate"
    immutable "$intermediate"
    before=$(digest "$intermediate")
    e2e_save_as "$target"
    expect_message "$(failed "$(code_for "$extension" -3)")"
    [ ! -e "$target" ] || e2e_fail "$kind .$extension: $target was made"
    alive
    e2e_expect_eq "$kind .$extension: the intermediate file" "$before" "$(digest "$intermediate")"
}
unreadable_intermediates() {
    grep -q 'quenvale\.exe' "/proc/$app_pid/cmdline" || e2e_fail "process $app_pid is not the program"
    local peak_before peak_after case
    peak_before=$(e2e_peak_rss_kib "$app_pid")
    # Each kind once, and each format's code (the decoder is the same for all three formats).
    for case in garbage.jpg garbage.bmp garbage.png empty.png truncated.bmp wide.jpg huge.png; do
        bad_intermediate "${case%.*}" "${case#*.}"
    done
    chattr -i "$intermediate"
    peak_after=$(e2e_peak_rss_kib "$app_pid")
    e2e_log "peak memory ${peak_before} KiB before the bad files, ${peak_after} KiB after"
    # A picture of 2^31 - 1 or 10^10 pixels would need gigabytes: none may be allocated.
    (((peak_after - peak_before) < 65536)) ||
        e2e_fail "the bad files made the program hold $((peak_after - peak_before)) KiB more"

    # With the file writable again the next save goes through.
    e2e_save_as "$out/after.png"
    expect_message "图片保存成功"
    e2e_expect_eq "a save after the bad files" "PNG $canvas_w $canvas_h" "$(describe "$out/after.png")"
    e2e_expect_eq "bits per pixel of the fresh intermediate file" 24 \
        "$(od -An -tu2 -j28 -N2 "$intermediate" | tr -d ' ')"
}

# --- Targets that cannot be replaced: files in a folder where nothing can be made, and an
# immutable file in a writable folder. The dialog asks before replacing; then the failure
# code, and the file there keeps every byte; nothing is left beside it.
# The dialog's question is a message box of Wine's, captioned "Error".
unreplaceable() { # FOLDER EXTENSION
    local target=$1/old.$2 before entries question
    before=$(digest "$target")
    entries=$(ls -A "$1" | wc -l)
    e2e_save_as "$target"
    e2e_next_message
    [[ $E2E_MESSAGE == *"already exists"* ]] ||
        e2e_fail "not the question whether to replace: $E2E_MESSAGE"
    e2e_wait_window "the question's window" '^Error$'
    question=$E2E_FOUND
    e2e_focus "$question"
    # Its Yes button answers to Y.
    e2e_x xdotool key y
    expect_message "$(failed "$(code_for "$2" -4)")"
    e2e_expect_eq "$target: its bytes" "$before" "$(digest "$target")"
    e2e_expect_eq "$target: entries of its folder" "$entries" "$(ls -A "$1" | wc -l)"
}

# --- Chinese folder and file names. The BMP holds the grab as the canvas shows it: at 8
# bits the desktop's blue went through the default colour table.
chinese_names() {
    local chinese="$out/截图 文件夹" extension
    mkdir -p "$chinese"
    for extension in jpg bmp; do
        e2e_save_as "$chinese/屏幕截图.$extension"
        expect_message "图片保存成功"
    done
    e2e_expect_eq "the JPEG under its Chinese name" "JPEG $canvas_w $canvas_h" \
        "$(describe "$chinese/屏幕截图.jpg")"
    e2e_expect_eq "the BMP under its Chinese name, at 5,5" $BLUE \
        "$(e2e_pixel "$chinese/屏幕截图.bmp" 5 5)"
    e2e_expect_eq "entries of the Chinese folder" 2 "$(ls -A "$chinese" | wc -l)"
}

# --- The clipboard kept open by another program. The copy fails silently, the clipboard
# keeps what the other program put there, and once it is closed a copy goes through.
held_clipboard() {
    local release=$E2E_ART/release-clipboard holder_pid
    e2e_on_exit touch "$release"
    e2e_spawn "$E2E_ART/holder.out" "$QV_CLIPBOARD_HOLDER" hold "text of another program" \
        "$(e2e_windows_path "$release")"
    holder_pid=$E2E_SPAWNED
    e2e_wait 30 "the other program to hold the clipboard" grep -q '^ready' "$E2E_ART/holder.out"
    e2e_choose 复制到剪辑版
    # The About box comes after the copy has ended (one thread, commands in order): no
    # message box came before it.
    e2e_choose 关于
    expect_message "版本信息: V1.0\\r\\n作者:Quenvale\\r\\nQQ：$QV_SUPPORT_NUMBER\\r\\n网站:$QV_WEB_ADDRESS"
    alive
    touch "$release"
    e2e_wait "$E2E_DEADLINE" "the other program to close the clipboard" grep -q '^released' "$E2E_ART/holder.out"
    e2e_wait_exit "$holder_pid"
    e2e_expect_eq "qv_clipboard_holder hold's exit status" 0 "$?"
    e2e_expect_eq "the clipboard after the copy while it was held" "text text of another program" \
        "$(e2e_windows_clipboard)"
    e2e_choose 复制到剪辑版
    e2e_wait "$E2E_DEADLINE" "the canvas picture on the clipboard" \
        e2e_windows_clipboard_is "bitmap $canvas_w $canvas_h"
}

# --- The hotkey held down: Ctrl and Alt kept down while J repeats forty times as fast as the
# keyboard can send it, into the program's own window, so that presses wait while a capture
# runs. Every press runs a whole capture; at the end the window is shown with the grab,
# paused, and answers at once.
shown_with_grab() { # COLOUR: the one main window on the screen, with the grab
    [ "$(e2e_main_windows)" = "$win" ] && e2e_window_pixel_is "$win" 5 5 "$1"
}
held_hotkey() {
    e2e_set_desktop_colour $RED
    e2e_focus "$win"
    e2e_on_exit e2e_x xdotool keyup Control_L Alt_L
    e2e_x xdotool keydown Control_L Alt_L
    e2e_x xdotool key --delay 0 --repeat 40 j
    e2e_x xdotool keyup Control_L Alt_L
    # The window comes back between captures, too, while presses are still waiting: only a
    # window that stays on the screen shows that every press has been handled.
    e2e_wait 60 "the window back for good after the held hotkey, with the grab" \
        e2e_stays 2 shown_with_grab $RED
    alive
    e2e_expect_running_checks after-held-hotkey 0 1
    # One more press captures once more.
    e2e_set_desktop_colour $GREEN
    e2e_focus "$win"
    e2e_x xdotool key ctrl+alt+j
    e2e_wait 30 "a single press afterwards to capture again" e2e_window_pixel_is "$win" 5 5 $GREEN
}

# The kinds of case, and the depths each runs at: what the converter and the file system
# do does not depend on the display, the grabs and the windows do.
sections=(
    "unreadable_intermediates|24"
    "unreplaceable_targets|24"
    "chinese_names|24 8"
    "held_clipboard|24 8"
    "held_hotkey|24 8"
)
for section in "${sections[@]}"; do
    [[ " ${section#*|} " == *" ${QV_DEPTH:-24} "* ]] || continue
    e2e_step "${section%|*}"
    e2e_log "${section%|*}"
    "${section%|*}"
done

e2e_close_app
e2e_finish
