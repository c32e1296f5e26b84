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

qv_begin --layout one --depth "${QV_DEPTH:-24}"

# On a colour-mapped display `import -window` reads a Wine window's pixels through another
# colour map than the one the screen shows them with: what a person sees there is the
# root window's picture at the window's place.
colour_mapped=0
((${QV_DEPTH:-24} > 8)) || colour_mapped=1
if ((colour_mapped)); then
    qv_window_pixel() {
        local x=$2 y=$3
        if [ "$1" != root ]; then
            [[ $(qv_geometry "$1") =~ \+(-?[0-9]+)\+(-?[0-9]+)$ ]] || return 1
            x=$((BASH_REMATCH[1] + x)) y=$((BASH_REMATCH[2] + y))
        fi
        qv_x import -window root -crop "1x1+$x+$y" +repage -depth 8 -format '%[hex:p{0,0}]' \
            info: 2>/dev/null | cut -c1-6 | tr 'A-F' 'a-f'
    }
fi

# Colours that the 8-bit default colour table holds exactly, so the checks are the same at
# every depth.
BLUE=0000ff RED=ff0000 GREEN=00ff00
xsetroot -solid "#$BLUE"
qv_wait 10 "the desktop to turn blue" qv_root_pixel_is 5 5 $BLUE

# A short folder: every path is typed into the dialog key by key.
out=$(mktemp -d /tmp/qv-bad.XXXXXX)
QV_CLEANUP+=("chattr -R -i '$out' 2>/dev/null; rm -rf '$out'")
# chattr +i: a file or folder that even root cannot change; undone on every path.
immutable() {
    chattr +i "$1" || qv_fail "chattr +i $1"
    local undo="chattr -i '$1'"
    [[ " ${QV_CLEANUP[*]} " == *" $undo "* ]] || QV_CLEANUP+=("$undo")
}
if ! chattr +i "$out" 2>/dev/null; then
    qv_log "chattr +i does not work on this file system: nothing here can be made unwritable"
    exit 77
fi
chattr -i "$out"

qv_start_app main
win=$(qv_wait_main_window)
app_pid=$QV_APP_PID
qv_choose "$win" "$QV_ITEM_MANUAL"
qv_wait 20 "the refreshed canvas" qv_window_pixel_is "$win" 5 5 $BLUE
# 1∶1 on one 1920 x 1080 monitor: the canvas picture is the desktop's size.
canvas_w=1920 canvas_h=1080

temp_folder=$WINEPREFIX/drive_c/users/$(id -un)/Temp
[ -d "$temp_folder" ] || qv_fail "no temporary folder at $temp_folder"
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
QV_CLEANUP+=("kill $! 2>/dev/null")
messages=0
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
alive() { kill -0 "$app_pid" 2>/dev/null || qv_fail "the program ended"; }
expect_message() { # TEXT
    messages=$((messages + 1))
    if ((colour_mapped)); then
        # Wine draws its message boxes there through a colour map of its own (the text comes
        # out as a black bar on the screen's picture): the text is read from Wine's trace
        # alone, and the box closed as a person would.
        qv_wait 30 "message box $messages" qv_messages_at_least main "$messages"
        qv_expect_eq "text of message box $messages" "$1" \
            "$(qv_message_texts main | sed -n "${messages}p")"
        qv_wait 10 "the message box window" qv_message_box_open
        local box
        box=$(qv_message_box_window)
        xdotool windowactivate "$box" 2>/dev/null
        qv_wait 10 "the message box to take the focus" qv_has_focus "$box"
        xdotool key Return
        qv_wait 10 "the message box to close" qv_gone "$box"
        return
    fi
    qv_expect_message main "$messages" "$1"
}

# --- An intermediate file that holds no picture. It is put there before the save and made
# immutable, so the program's write of it fails and the converter reads it as it is.
bad_intermediate() { # KIND EXTENSION
    local kind=$1 extension=$2 target=$out/$1.$2 before
    chattr -i "$intermediate" 2>/dev/null
    bad_bmp "$kind" "$intermediate"
    immutable "$intermediate"
    before=$(digest "$intermediate")
    qv_save_as "$win" "$target"
    expect_message "$(failed "$(code_for "$extension" -3)")"
    [ ! -e "$target" ] || qv_fail "$kind .$extension: $target was made"
    alive
    qv_expect_eq "$kind .$extension: the intermediate file" "$before" "$(digest "$intermediate")"
}
unreadable_intermediates() {
    grep -q 'quenvale\.exe' "/proc/$app_pid/cmdline" || qv_fail "process $app_pid is not the program"
    local peak_before peak_after case
    peak_before=$(qv_peak_rss_kib "$app_pid")
    # Each kind once, and each format's code (the decoder is the same for all three formats).
    for case in garbage.jpg garbage.bmp garbage.png empty.png truncated.bmp wide.jpg huge.png; do
        bad_intermediate "${case%.*}" "${case#*.}"
    done
    chattr -i "$intermediate"
    peak_after=$(qv_peak_rss_kib "$app_pid")
    qv_log "peak memory ${peak_before} KiB before the bad files, ${peak_after} KiB after"
    # A picture of 2^31 - 1 or 10^10 pixels would need gigabytes: none may be allocated.
    (((peak_after - peak_before) < 65536)) ||
        qv_fail "the bad files made the program hold $((peak_after - peak_before)) KiB more"

    # With the file writable again the next save goes through.
    qv_save_as "$win" "$out/after.png"
    expect_message "图片保存成功"
    qv_expect_eq "a save after the bad files" "PNG $canvas_w $canvas_h" "$(describe "$out/after.png")"
    qv_expect_eq "bits per pixel of the fresh intermediate file" 24 \
        "$(od -An -tu2 -j28 -N2 "$intermediate" | tr -d ' ')"
}

# --- Targets that cannot be replaced: files in a folder where nothing can be made, and an
# immutable file in a writable folder. The dialog asks before replacing; then the failure
# code, and the file there keeps every byte; nothing is left beside it.
# The dialog's question is a message box of Wine's, captioned "Error".
question_window() { qv_x xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1; }
unreplaceable() { # FOLDER EXTENSION
    local target=$1/old.$2 before entries question
    before=$(digest "$target")
    entries=$(ls -A "$1" | wc -l)
    qv_save_as "$win" "$target"
    messages=$((messages + 1))
    qv_wait 10 "the question whether to replace $target" qv_messages_at_least main "$messages"
    [[ $(qv_message_texts main | sed -n "${messages}p") == *"already exists"* ]] ||
        qv_fail "not the question whether to replace: $(qv_message_texts main | sed -n "${messages}p")"
    qv_wait 10 "the question's window" eval '[ -n "$(question_window)" ]'
    question=$(question_window)
    xdotool windowactivate "$question" 2>/dev/null
    qv_wait 10 "the question to have the focus" qv_has_focus "$question"
    # Its Yes button answers to Y.
    xdotool key y
    expect_message "$(failed "$(code_for "$2" -4)")"
    qv_expect_eq "$target: its bytes" "$before" "$(digest "$target")"
    qv_expect_eq "$target: entries of its folder" "$entries" "$(ls -A "$1" | wc -l)"
}

# --- Chinese folder and file names. The BMP holds the grab as the canvas shows it: at 8
# bits the desktop's blue went through the default colour table.
chinese_names() {
    local chinese="$out/截图 文件夹" extension
    mkdir -p "$chinese"
    for extension in jpg bmp; do
        qv_save_as "$win" "$chinese/屏幕截图.$extension"
        expect_message "图片保存成功"
    done
    qv_expect_eq "the JPEG under its Chinese name" "JPEG $canvas_w $canvas_h" \
        "$(describe "$chinese/屏幕截图.jpg")"
    qv_expect_eq "the BMP under its Chinese name, at 5,5" $BLUE \
        "$(qv_pixel "$chinese/屏幕截图.bmp" 5 5)"
    qv_expect_eq "entries of the Chinese folder" 2 "$(ls -A "$chinese" | wc -l)"
}

# --- The clipboard kept open by another program. The copy fails silently, the clipboard
# keeps what the other program put there, and once it is closed a copy goes through.
clipboard() { timeout 60 wine "$QV_CLIPBOARD_HOLDER" show 2>/dev/null | tr -d '\r'; }
held_clipboard() {
    local release=$QV_ART/release-clipboard holder_pid
    QV_CLEANUP+=("touch '$release'")
    qv_wine_display_spawn "$QV_CLIPBOARD_HOLDER" hold "text of another program" \
        "$(qv_windows_path "$release")" >"$QV_ART/holder.out" 2>&1
    holder_pid=$QV_WINE_DISPLAY_LAST
    qv_wait 30 "the other program to hold the clipboard" grep -q '^ready' "$QV_ART/holder.out"
    qv_choose "$win" "$QV_ITEM_COPY"
    # The About box comes after the copy has ended (one thread, commands in order): no
    # message box came before it.
    qv_choose "$win" "$QV_ITEM_ABOUT"
    expect_message "版本信息: V1.0\\r\\n作者:Quenvale\\r\\nQQ：$QV_SUPPORT_NUMBER\\r\\n网站:$QV_WEB_ADDRESS"
    alive
    touch "$release"
    qv_wait 20 "the other program to close the clipboard" grep -q '^released' "$QV_ART/holder.out"
    qv_wait_exit "$holder_pid" || qv_fail "qv_clipboard_holder hold ended with $?"
    qv_expect_eq "the clipboard after the copy while it was held" "text text of another program" \
        "$(clipboard)"
    qv_choose "$win" "$QV_ITEM_COPY"
    qv_wait 20 "the canvas picture on the clipboard" \
        eval '[ "$(clipboard)" == "bitmap $canvas_w $canvas_h" ]'
}

# --- The hotkey held down: Ctrl and Alt kept down while J repeats forty times as fast as the
# keyboard can send it, into the program's own window, so that presses wait while a capture
# runs. Every press runs a whole capture; at the end the window is shown with the grab,
# paused, and answers at once.
held_hotkey() {
    local mx my
    xsetroot -solid "#$RED"
    qv_wait 10 "the desktop to turn red" qv_root_pixel_is 5 5 $RED
    xdotool windowactivate "$win" 2>/dev/null
    qv_wait 10 "the main window to take the focus" qv_has_focus "$win"
    QV_CLEANUP+=("xdotool keyup Control_L Alt_L 2>/dev/null")
    xdotool keydown Control_L Alt_L
    xdotool key --delay 0 --repeat 40 j
    xdotool keyup Control_L Alt_L
    qv_wait 30 "the grab after the held hotkey" qv_window_pixel_is "$win" 5 5 $RED
    qv_wait 10 "the main window on the screen" qv_viewable "$win"
    alive
    qv_expect_eq "main windows on the screen" "$win" "$(qv_main_windows)"
    qv_open_menu "$win" 600 40
    import -window root "$QV_ART/menu-after-held-hotkey.png"
    read -r _ mx my _ _ <<<"$(qv_menu 1)"
    qv_item_checked "$QV_ART/menu-after-held-hotkey.png" "$mx" "$my" 0 &&
        qv_fail "开始 checked after the captures"
    qv_item_checked "$QV_ART/menu-after-held-hotkey.png" "$mx" "$my" 1 ||
        qv_fail "暂停 not checked after the captures"
    xdotool key Escape
    qv_wait 10 "the menu to close" qv_menu_count_is 0
    # One more press captures once more.
    xsetroot -solid "#$GREEN"
    qv_wait 10 "the desktop to turn green" qv_root_pixel_is 5 5 $GREEN
    xdotool windowactivate "$win" 2>/dev/null
    qv_wait 10 "the main window to take the focus" qv_has_focus "$win"
    xdotool key ctrl+alt+j
    qv_wait 30 "a single press afterwards to capture again" qv_window_pixel_is "$win" 5 5 $GREEN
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
    qv_log "${section%|*}"
    "${section%|*}"
done

qv_close_window "$win"
qv_wait_exit "$app_pid" || qv_fail "the program ended with status $?"
qv_log "passed"
