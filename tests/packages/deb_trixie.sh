#!/usr/bin/env bash
# The Debian package installed with apt-get into Debian 13 ("trixie"), and the program started
# there, as a Debian 13 user would: apt resolves the package's Depends (made on this machine's
# older Debian) against Debian 13's libraries, the program, its desktop entry and its AppStream
# metainfo land where they belong, `quenvale --version` answers, and the program started by
# its desktop entry's name shows its window on an X display and ends with status 0 when it is
# closed.
#
# Debian 13 is the root tests/harness/roots.sh makes (GNOME 48, Plasma 6.3, Qt 6.8), shared by
# the desktop tests, and left as it is: every step runs chrooted into an overlay of it (the
# root below, the changes above in the test's temporary folder), mounted in a private mount
# namespace of each step's own, which takes its mounts with it when its last process ends,
# however it ends. What apt and the program changed goes with the temporary folder.
#
# Environment (cmake/Packaging.cmake): QV_DEB (the package), QV_VERSION, QV_APP_ID (the
# application id, QUENVALE_APP_ID), QV_SOURCE_DIR, QV_XVFB (tests/harness/xvfb.sh).
#
# Of this machine's folders the root sees /tmp (roots.sh binds it in, with /proc, /sys and
# /dev): the test's temporary folder, with the package and the overlay's changes, and the X
# server's socket lie there, whatever TMPDIR said.
export TMPDIR=/tmp
source "$QV_SOURCE_DIR/tests/harness/roots.sh"

QV_SUITE=trixie
make_root="tests/harness/roots.sh make $QV_SUITE"

# Whether the test can run here is settled before the harness is loaded, whose ending would
# report a skip as a failure.
skip() {
    printf '%s: skipped: %s\n' "${E2E_NAME:-$(basename "$0" .sh)}" "$*" >&2
    # scripts/test made the roots: their absence is a failure there.
    [ "${QUENVALE_ROOTS_REQUIRED:-0}" = 1 ] && exit 1
    exit 77
}
if [ "$(id -u)" != 0 ]; then
    skip "chroot and mounts into the Debian 13 root need root"
fi
qv_root_ready "$QV_SUITE" || skip "the Debian 13 root is not made ($make_root, as root)"
ROOT=$(qv_root_path "$QV_SUITE")
# The root may not change under the overlay: roots.sh makes or updates a root only while it
# holds the root's lock alone, and the test shares that lock until it ends.
exec {root_lock}>>"$QV_ROOTS/.$QV_SUITE.lock"
flock -s -w "${E2E_DEADLINE:-30}" "$root_lock" ||
    skip "the Debian 13 root is being made right now ($make_root)"
qv_root_ready "$QV_SUITE" || skip "the Debian 13 root is not made ($make_root, as root)"

source "$QV_SOURCE_DIR/tests/e2e/linux/lib.sh"

if [ ! -f "$QV_DEB" ]; then
    e2e_fail "no package at $QV_DEB: make it first with scripts/package"
fi
e2e_check "the shared root has no quenvale of its own" [ ! -e "$ROOT/usr/bin/quenvale" ]
root_status=$(sha256sum <"$ROOT/var/lib/dpkg/status")

# The overlay's folders, and the package where a user who downloaded it keeps it. apt reads a
# local package as its own unprivileged user (_apt), so the folders on the way are readable.
OVERLAY=$E2E_DIR/overlay
mkdir -p "$OVERLAY/upper" "$OVERLAY/work" "$OVERLAY/root" "$E2E_DIR/sessions" "$E2E_DIR/download"
chmod 755 "$E2E_DIR" "$E2E_DIR/download"
deb_name=$(basename "$QV_DEB")
install -m 644 "$QV_DEB" "$E2E_DIR/download/$deb_name" || e2e_fail "could not copy $QV_DEB"

# in_root_start NAME COMMAND...: starts COMMAND in the background, chrooted into the overlay
# of the root, with what roots.sh binds into a root (/proc, /sys, /dev, /dev/pts, /dev/shm,
# /tmp) and this machine's resolv.conf; its stdout in $E2E_ART/NAME.out, its stderr in
# $E2E_ART/NAME.stderr. It runs in a mount namespace and a session of its own; the session's
# id is kept in $E2E_DIR/sessions/NAME, by which its processes are ended. IN_ROOT_PID: the
# process, whose exit status is COMMAND's (125 when the overlay could not be set up).
in_root_start() {
    local name=$1
    shift
    # --wait: should setsid have to fork, the status is still the command's.
    setsid --wait unshare --mount --propagation private -- bash -c '
        dir=$1 name=$2 roots=$3 lower=$4
        shift 4
        echo $$ >"$dir/sessions/$name" || exit 125
        source "$roots" || exit 125
        overlay=$dir/overlay
        if ! mount -t overlay overlay \
            -o "lowerdir=$lower,upperdir=$overlay/upper,workdir=$overlay/work" "$overlay/root"; then
            echo "in-root: could not mount the overlay of $lower" >&2
            exit 125
        fi
        if ! qv_root_mounts "$overlay/root"; then
            echo "in-root: could not bind the machine'"'"'s folders into the overlay" >&2
            exit 125
        fi
        exec chroot "$overlay/root" "$@"' in-root "$E2E_DIR" "$name" "$QV_ROOTS_SELF" "$ROOT" "$@" \
        >"$E2E_ART/$name.out" 2>"$E2E_ART/$name.stderr" </dev/null &
    IN_ROOT_PID=$!
}

# in_root_end NAME: ends what is left of the session of in_root_start NAME, by its id (with a
# deadline before it is killed outright), and forgets it.
in_root_end() {
    local file=$E2E_DIR/sessions/$1 sid
    [ -f "$file" ] || return 0
    sid=$(cat "$file")
    if [[ $sid =~ ^[0-9]+$ ]] && ((sid > 1)); then
        pkill -TERM -s "$sid" 2>/dev/null
        e2e_wait_until 5 session_gone "$sid" || pkill -KILL -s "$sid" 2>/dev/null
        e2e_wait_until 5 session_gone "$sid"
    fi
    rm -f "$file"
}
session_gone() { ! pgrep -s "$1" >/dev/null; }

in_root_end_all() {
    local file
    for file in "$E2E_DIR"/sessions/*; do
        [ -f "$file" ] && in_root_end "$(basename "$file")"
    done
    return 0
}
# Run before the test's own processes are ended and its folder removed: with the last process
# of each namespace its mounts go, and the overlay's folders are plain folders again.
E2E_CLEANUPS+=(in_root_end_all)
# Should the test's shell be killed outright (the test runner's SIGKILL runs no trap), a
# watcher ends what runs in the root all the same, and removes the folder with the overlay's
# changes.
in_root_orphaned() {
    in_root_end_all
    rm -rf "$E2E_DIR"
}
qv_watchdog in_root_orphaned
E2E_CLEANUPS+=("qv_watchdog_cancel $QV_WATCHDOG_PID")

# in_root NAME COMMAND...: the same, waited for; the status is COMMAND's.
in_root() {
    local status
    in_root_start "$@"
    wait "$IN_ROOT_PID"
    status=$?
    in_root_end "$1"
    return $status
}

# in_root_failed NAME WHAT: the step's output, then the failure.
in_root_failed() {
    e2e_log "$1 in the root, its output:"
    tail -n 40 "$E2E_ART/$1.out" | sed 's/^/    /' >&2
    e2e_fail "$2"
}

# Commands inside get the environment a root shell there has, and nothing of the test's.
root_vars=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
    HOME=/root)
# apt-get as root inside, never asking, in the folder that holds the package.
apt_in_root() {
    local name=$1
    shift
    in_root "$name" env -i --chdir="$E2E_DIR/download" "${root_vars[@]}" \
        DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"
}

e2e_step "the root: Debian $(cat "$ROOT/etc/debian_version") at $ROOT"
e2e_check "the overlay of the root is mounted and entered" \
    in_root debian-version cat /etc/debian_version
e2e_expect_eq "the root seen through the overlay" "$(cat "$ROOT/etc/debian_version")" \
    "$(cat "$E2E_ART/debian-version.out")"

e2e_step "apt-get update in the root"
apt_in_root apt-update update || in_root_failed apt-update "apt-get update in the root failed"
e2e_log "ok: apt-get update in the root"

e2e_step "apt-get install ./$deb_name in the root"
apt_in_root apt-install install "./$deb_name" ||
    in_root_failed apt-install "apt-get install ./$deb_name in the root failed"
# What apt did to resolve the Depends, for the log.
sed -n '/^The following\|^  \|^[0-9]* upgraded/p' "$E2E_ART/apt-install.out" |
    sed 's/^/    apt: /' >&2
e2e_check "apt removed no package of Debian 13 for it" \
    eval '! grep -q "^The following packages will be REMOVED" "$E2E_ART/apt-install.out"'
e2e_log "ok: installed with apt-get in Debian 13"

in_root installed dpkg-query -W -f='${Status} ${Version}' quenvale
e2e_expect_eq "dpkg in the root knows it as installed" "install ok installed $QV_VERSION" \
    "$(cat "$E2E_ART/installed.out")"
e2e_check "apt finds no broken dependency in the root" \
    in_root apt-check env -i "${root_vars[@]}" apt-get check
# Each of the package's Depends and, for a name Debian 13 has only as a virtual package (in
# <>), the packages that provide it (its t64 libraries provide the names of this machine's),
# for the log.
in_root depends env -i "${root_vars[@]}" apt-cache depends quenvale
sed -n 's/^ \{2\}/    /p' "$E2E_ART/depends.out" >&2

desktop_file=/usr/share/applications/$QV_APP_ID.desktop
metainfo=/usr/share/metainfo/$QV_APP_ID.metainfo.xml
in_root files dpkg -L quenvale
for path in /usr/bin/quenvale "$desktop_file" "$metainfo"; do
    e2e_check "installed in the root: $path" grep -qxF "$path" "$E2E_ART/files.out"
done
# The files themselves, seen from inside (the listing is only dpkg's word).
e2e_check "the program, the desktop entry and the metainfo are files in the root" \
    in_root present sh -c 'test -x "$1" && test -f "$2" && test -f "$3"' sh /usr/bin/quenvale \
    "$desktop_file" "$metainfo"
e2e_check "Debian 13's desktop-file-validate accepts the entry" \
    in_root desktop-file-validate desktop-file-validate "$desktop_file"
e2e_expect_eq "... and says nothing about it" "" \
    "$(cat "$E2E_ART/desktop-file-validate.out" "$E2E_ART/desktop-file-validate.stderr")"
in_root entry cat "$desktop_file"
exec_line=$(grep -m1 '^Exec=' "$E2E_ART/entry.out")
program=${exec_line#Exec=}
in_root which env -i "${root_vars[@]}" sh -c 'command -v "$1"' sh "$program"
e2e_expect_eq "the entry's program ($exec_line) on the root's PATH" /usr/bin/quenvale \
    "$(cat "$E2E_ART/which.out")"

in_root version env -i "${root_vars[@]}" "$program" --version
e2e_expect_eq "quenvale --version in the root" "quenvale $QV_VERSION" \
    "$(cat "$E2E_ART/version.out")"

# The program on a display: the X server and its window manager run on this machine, the
# program in the root reaches them through the socket in /tmp. It runs as root there, with a
# home and a runtime folder in the test's folder (also under /tmp).
e2e_display two 24
e2e_step "start the program in the root"
E2E_APP_LOG=$E2E_ART/program.stderr
in_root_start program env -i "${root_vars[@]}" "HOME=$HOME" "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" \
    "DISPLAY=$DISPLAY" QT_QPA_PLATFORM=xcb USER=root LOGNAME=root "$program"
E2E_APP_PID=$IN_ROOT_PID
e2e_own "$E2E_APP_PID"
e2e_wait 60 "the program's window \"Quenvale - 多显示器截屏…\"" \
    e2e_window_shown '^Quenvale - 多显示器截屏'
E2E_FOUND=$(e2e_find_window '^Quenvale - 多显示器截屏')
E2E_WIN=$E2E_FOUND
e2e_wait "$E2E_DEADLINE" "the window to be viewable" e2e_viewable "$E2E_WIN"
e2e_log "ok: the window \"$(e2e_title)\""

# The window is the one of the program started in the root, and that program runs on Debian
# 13's libraries, not on this machine's.
pid=$(cat "$E2E_DIR/sessions/program")
e2e_expect_eq "the window's process is the program started in the root" "$pid" \
    "$(e2e_x xdotool getwindowpid "$E2E_WIN" 2>/dev/null)"
e2e_expect_eq "the program's root is Debian 13" "$(cat "$ROOT/etc/debian_version")" \
    "$(cat "/proc/$pid/root/etc/debian_version" 2>/dev/null)"
root_qt=$(basename "$(readlink -f "$ROOT/usr/lib/x86_64-linux-gnu/libQt6Core.so.6")")
e2e_check "the program runs on the root's Qt ($root_qt)" \
    grep -q "/usr/lib/x86_64-linux-gnu/$root_qt\$" "/proc/$pid/maps"

e2e_close_app
in_root_end program
if [ -s "$E2E_APP_LOG" ]; then
    e2e_log "what the program wrote on stderr in the root:"
    sed 's/^/    /' "$E2E_APP_LOG" >&2
else
    e2e_log "the program wrote nothing on stderr in the root"
fi

# The shared root is as it was: nothing of the package, its own packages unchanged.
e2e_check "the shared root has no quenvale after the test" [ ! -e "$ROOT/usr/bin/quenvale" ]
e2e_check "the shared root has no desktop entry of it" [ ! -e "$ROOT$desktop_file" ]
e2e_expect_eq "the shared root's dpkg status is unchanged" "$root_status" \
    "$(sha256sum <"$ROOT/var/lib/dpkg/status")"
e2e_finish
