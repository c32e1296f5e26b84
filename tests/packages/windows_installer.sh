#!/usr/bin/env bash
# The Windows installer run silently under Wine in a fresh prefix, once per machine (the
# default for an administrator) and once for the current user (/CurrentUser): the program
# lands in its folder and starts from there with its window; the Start-menu shortcut and
# the "Apps & features" entry (with the version) are there; the silent uninstaller that the
# entry names takes the program, the shortcut, the folder and the entry away again.
# Argument: the setup .exe. Environment (cmake/Packaging.cmake): QV_VERSION, E2E_WORK.
source "$(dirname "$0")/../e2e/wine/lib.sh"
readonly SETUP=$QV_EXE
[ -f "$SETUP" ] || e2e_fail "no installer at $SETUP: make it first with scripts/package"
readonly TITLE="Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图"
readonly KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenvale'

e2e_begin --layout one
# Shortcuts stay inside the prefix: no menu entries in the home folder of the machine.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
drive_c=$WINEPREFIX/drive_c

# reg_value ROOT NAME: a value of the entry ("" when there is none).
reg_value() {
    wine reg query "$1\\$KEY" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
entry_exists() { wine reg query "$1\\$KEY" >/dev/null 2>&1; }
entry_gone() { ! entry_exists "$1"; }

# switch | registry root | folder (under C:) | Start-menu folder (under C:)
cases=(
    "|HKLM|Program Files/Quenvale|ProgramData/Microsoft/Windows/Start Menu/Programs"
    "/CurrentUser|HKCU|users/$user/AppData/Local/Programs/Quenvale|users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
)
for case in "${cases[@]}"; do
    IFS='|' read -r switch root folder menu <<<"$case"
    mode=${switch:-default}
    e2e_log "--- install, $mode"
    timeout 120 wine "$SETUP" /S ${switch:+"$switch"} >"$E2E_ART/setup-$root.log" 2>&1 ||
        e2e_fail "$mode: the installer ended with status $?"
    exe=$drive_c/$folder/quenvale.exe
    link=$drive_c/$menu/Quenvale.lnk
    [ -f "$exe" ] || e2e_fail "$mode: no program at $exe"
    [ -f "$drive_c/$folder/uninstall.exe" ] || e2e_fail "$mode: no uninstaller in $folder"
    [ -f "$link" ] || e2e_fail "$mode: no Start-menu shortcut at $link"
    grep -qa 'quenvale.exe' "$link" || e2e_fail "$mode: the shortcut does not name quenvale.exe"

    entry_exists "$root" || e2e_fail "$mode: no entry $root\\$KEY"
    other=HKCU
    [ "$root" = HKCU ] && other=HKLM
    entry_gone "$other" || e2e_fail "$mode: an entry under $other as well"
    e2e_expect_eq "$mode: DisplayName" Quenvale "$(reg_value "$root" DisplayName)"
    e2e_expect_eq "$mode: DisplayVersion" "$QV_VERSION" "$(reg_value "$root" DisplayVersion)"
    e2e_expect_eq "$mode: Publisher" Quenvale "$(reg_value "$root" Publisher)"
    windows_folder="C:\\${folder//\//\\}"
    e2e_expect_eq "$mode: InstallLocation" "$windows_folder" "$(reg_value "$root" InstallLocation)"
    uninstall=$(reg_value "$root" UninstallString)
    quiet=$(reg_value "$root" QuietUninstallString)
    [[ $uninstall == "\"$windows_folder\\uninstall.exe\""* ]] ||
        e2e_fail "$mode: UninstallString is '$uninstall'"
    [[ $quiet == "$uninstall /S" ]] || e2e_fail "$mode: QuietUninstallString is '$quiet'"

    # The installed program starts and shows its window.
    QV_EXE=$exe
    e2e_start_app "installed-$root"
    e2e_wait_main_window 120
    win=$E2E_WIN
    e2e_expect_eq "$mode: title of the installed program" "$TITLE" "$(e2e_title "$win")"
    e2e_close_window "$win"
    e2e_wait_exit "$E2E_APP_PID"

    # The entry's own silent uninstall command, as "Apps & features" runs it. The
    # uninstaller goes on in a copy of itself in the temporary folder: wait for its work.
    e2e_log "--- uninstall, $mode: $quiet"
    [[ $quiet =~ ^\"([^\"]+)\"(.*)$ ]] || e2e_fail "$mode: cannot read '$quiet'"
    read -ra arguments <<<"${BASH_REMATCH[2]}"
    timeout 60 wine "${BASH_REMATCH[1]}" "${arguments[@]}" >"$E2E_ART/uninstall-$root.log" 2>&1
    e2e_wait 60 "$mode: the program's folder removed" e2e_not [ -e "$drive_c/$folder" ]
    e2e_wait 30 "$mode: the shortcut removed" e2e_not [ -e "$link" ]
    e2e_wait 30 "$mode: the entry removed" entry_gone "$root"
done
e2e_log "passed"
