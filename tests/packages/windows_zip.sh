#!/usr/bin/env bash
# The portable zip: the program and a read-me in one folder named with the version; the
# program carries that version in its version information and, unpacked, starts under Wine
# and shows its window.
# Argument: the .zip. Environment (cmake/Packaging.cmake): QV_VERSION, E2E_WORK.
source "$(dirname "$0")/../e2e/wine/lib.sh"
readonly ZIP=$QV_EXE
[ -f "$ZIP" ] || e2e_fail "no zip at $ZIP: make it first with scripts/package"

e2e_begin --layout one
unpacked=$E2E_ART/unpacked
mkdir -p "$unpacked"
unzip -q "$ZIP" -d "$unpacked" || e2e_fail "unzip $ZIP failed"
folder=quenvale-$QV_VERSION
e2e_expect_eq "the zip's files" "$folder/README.txt $folder/quenvale.exe" \
    "$(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort | xargs)"
grep -q "Quenvale $QV_VERSION" "$unpacked/$folder/README.txt" ||
    e2e_fail "the read-me does not name version $QV_VERSION"
grep -q $'\r$' "$unpacked/$folder/README.txt" || e2e_fail "the read-me has no Windows line ends"
# The version information that Explorer shows (UTF-16 strings of the VERSIONINFO resource).
for field in FileVersion ProductVersion; do
    e2e_expect_eq "the program's $field" "$QV_VERSION.0" \
        "$(strings -el "$unpacked/$folder/quenvale.exe" | grep -A1 -x "$field" | sed -n 2p)"
done

QV_EXE=$unpacked/$folder/quenvale.exe
e2e_start_app portable
e2e_wait_main_window 120
win=$E2E_WIN
e2e_expect_eq "title of the portable program" "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" \
    "$(e2e_title "$win")"
e2e_close_window "$win"
e2e_wait_exit "$E2E_APP_PID"
e2e_log "passed"
