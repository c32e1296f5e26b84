#!/usr/bin/env bash
# The portable zip: the program and a read-me in one folder named with the version; the
# program carries that version in its version information and, unpacked, starts under Wine
# and shows its window.
# Argument: the .zip. Environment (cmake/Packaging.cmake): QV_VERSION, QV_E2E_WORK.
source "$(dirname "$0")/../e2e/wine/lib.sh"
readonly ZIP=$QV_EXE
[ -f "$ZIP" ] || qv_fail "no zip at $ZIP: make it first with scripts/package"

qv_begin --layout one
unpacked=$QV_ART/unpacked
mkdir -p "$unpacked"
unzip -q "$ZIP" -d "$unpacked" || qv_fail "unzip $ZIP failed"
folder=quenvale-$QV_VERSION
qv_expect_eq "the zip's files" "$folder/README.txt $folder/quenvale.exe" \
    "$(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort | xargs)"
grep -q "Quenvale $QV_VERSION" "$unpacked/$folder/README.txt" ||
    qv_fail "the read-me does not name version $QV_VERSION"
grep -q $'\r$' "$unpacked/$folder/README.txt" || qv_fail "the read-me has no Windows line ends"
# The version information that Explorer shows (UTF-16 strings of the VERSIONINFO resource).
for field in FileVersion ProductVersion; do
    qv_expect_eq "the program's $field" "$QV_VERSION.0" \
        "$(strings -el "$unpacked/$folder/quenvale.exe" | grep -A1 -x "$field" | sed -n 2p)"
done

QV_EXE=$unpacked/$folder/quenvale.exe
qv_start_app portable
win=$(qv_wait_main_window)
qv_expect_eq "title of the portable program" "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" \
    "$(qv_title "$win")"
qv_close_window "$win"
qv_wait_exit "$QV_APP_PID"
qv_log "passed"
