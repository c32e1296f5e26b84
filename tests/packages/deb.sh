#!/usr/bin/env bash
# The Debian package installed for real on this machine (as root, with apt-get), then used as a
# person would: the program at /usr/bin starts from any folder, shows its window and saves a
# screenshot; its desktop entry, icons and AppStream metainfo carry the application id and
# validate; lintian finds no error; removing the package takes every file it brought. The
# machine is left as it was on every path: the package is purged when the test ends, and the
# test does not run where quenvale is installed already.
#
# Environment (cmake/Packaging.cmake): QV_DEB (the package), QV_VERSION, QV_APP_ID (the
# application id, QUENVALE_APP_ID), QV_SOURCE_DIR, QV_XVFB (tests/harness/xvfb.sh).
export QV_APP=/usr/bin/quenvale
source "$QV_SOURCE_DIR/tests/e2e/linux/lib.sh"

if [ ! -f "$QV_DEB" ]; then
    e2e_fail "no package at $QV_DEB: make it first with scripts/package"
fi
if [ "$(id -u)" != 0 ]; then
    e2e_log "skipped: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' quenvale 2>/dev/null | grep -q 'install ok installed'; then
    e2e_log "skipped: quenvale is installed on this machine already; the test would remove it"
    exit 77
fi

apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@" \
        >>"$E2E_DIR/apt.log" 2>&1
}
# From here on, whatever happens, the package goes again.
E2E_CLEANUPS+=("apt_get purge quenvale")

e2e_check "the package's version is the program's ($QV_VERSION)" \
    [ "$(dpkg-deb -f "$QV_DEB" Version)" = "$QV_VERSION" ]
depends=$(dpkg-deb -f "$QV_DEB" Depends)
e2e_check "Depends names the libraries the program links ($depends)" \
    eval '[[ $depends == *libc6* && $depends == *libqt6widgets6* && $depends == *libxcb-shm0* ]]'

# lintian: errors fail, warnings are listed.
lintian --tag-display-limit 0 "$QV_DEB" >"$E2E_DIR/lintian.log" 2>&1
grep -E '^[WI]: ' "$E2E_DIR/lintian.log" | sed 's/^/    lintian: /' >&2
e2e_check "lintian reports no error" eval '! grep -q "^E: " "$E2E_DIR/lintian.log"'
grep '^E: ' "$E2E_DIR/lintian.log" >&2

if ! apt_get install "$QV_DEB"; then
    sed 's/^/    /' "$E2E_DIR/apt.log" >&2
    e2e_fail "apt-get install $QV_DEB failed (its output above)"
fi
e2e_log "ok: installed with apt-get"
dpkg -L quenvale | sort >"$E2E_DIR/files"
desktop_file=/usr/share/applications/$QV_APP_ID.desktop
metainfo=/usr/share/metainfo/$QV_APP_ID.metainfo.xml
for path in /usr/bin/quenvale "$desktop_file" "$metainfo" \
    "/usr/share/icons/hicolor/scalable/apps/$QV_APP_ID.svg" \
    "/usr/share/icons/hicolor/64x64/apps/$QV_APP_ID.png" /usr/share/doc/quenvale/copyright \
    /usr/share/doc/quenvale/changelog.Debian.gz /usr/share/man/man1/quenvale.1.gz; do
    e2e_check "installed: $path" eval "grep -qxF '$path' '$E2E_DIR/files' && [ -f '$path' ]"
done

# Nothing of the build tree: no run path, no path of the sources in the program.
e2e_check "the program has no RPATH or RUNPATH" \
    eval '! readelf -d /usr/bin/quenvale | grep -qE "RPATH|RUNPATH"'
e2e_check "the program names no path of the build tree ($QV_SOURCE_DIR)" \
    eval '! grep -qaF "$QV_SOURCE_DIR" /usr/bin/quenvale'

# The options, from another folder.
cd "$E2E_DIR" || exit 1
e2e_check "quenvale --version prints $QV_VERSION" \
    [ "$(/usr/bin/quenvale --version)" = "quenvale $QV_VERSION" ]
help=$(/usr/bin/quenvale --help)
e2e_check "quenvale --help lists --help and --version" \
    eval '[[ $help == *--help* && $help == *--version* ]]'
/usr/bin/quenvale --no-such-option >/dev/null 2>"$E2E_DIR/refused"
e2e_check "an unknown option is refused with status 2" [ $? -eq 2 ]
e2e_check "... and said so" grep -q 'unknown argument: --no-such-option' "$E2E_DIR/refused"

# The desktop finds the program by its application id: the desktop's portals look for the
# desktop file of that name, whose Exec must resolve, and software centres join the metainfo
# to it by the same name. One desktop file, named by the id, and every name in it and in the
# metainfo the id.
entries=$(grep '^/usr/share/applications/.' "$E2E_DIR/files" | tr '\n' ' ')
e2e_expect_eq "the package's desktop files" "$desktop_file " "$entries"
validation=$(desktop-file-validate "$desktop_file" 2>&1)
e2e_check "desktop-file-validate accepts the entry${validation:+: $validation}" [ -z "$validation" ]
exec_line=$(grep -m1 '^Exec=' "$desktop_file")
e2e_check "the entry's program is on PATH ($exec_line)" \
    eval 'command -v "${exec_line#Exec=}" | grep -qx /usr/bin/quenvale'
e2e_expect_eq "the entry's icon" "Icon=$QV_APP_ID" "$(grep -m1 '^Icon=' "$desktop_file")"
e2e_expect_eq "the metainfo's id" "$QV_APP_ID" \
    "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")"
e2e_expect_eq "the metainfo's launchable" "$QV_APP_ID.desktop" \
    "$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
e2e_expect_eq "the metainfo's release" "$QV_VERSION" \
    "$(sed -n 's:.*<release version="\([^"]*\)".*:\1:p' "$metainfo")"
# appstreamcli: errors and warnings fail, infos and pedantic notes are listed.
appstreamcli validate --no-net --pedantic "$metainfo" >"$E2E_DIR/appstream.log" 2>&1
appstream_status=$?
grep -E '^[IP]: ' "$E2E_DIR/appstream.log" | sed 's/^/    appstreamcli: /' >&2
grep -E '^[EW]: ' "$E2E_DIR/appstream.log" >&2
e2e_check "appstreamcli validates the metainfo with no error or warning" \
    eval '[ $appstream_status -eq 0 ] && ! grep -qE "^[EW]: " "$E2E_DIR/appstream.log"'

# The installed program on a display: its window, one refresh, one save.
e2e_display two 24
e2e_start_app installed
e2e_wait_main_window
e2e_expect_eq "the window title" "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图" "$(e2e_title)"
xsetroot -solid '#0000FF'
e2e_choose 手动刷新
e2e_expect_pixel "the canvas shows the desktop" "$E2E_WIN" 10 10 0000ff
mkdir -p "$E2E_DIR/out"
e2e_save_as "$E2E_DIR/out/shot.png"
e2e_expect_message "图片保存成功"
e2e_check "the saved file is a PNG of the desktop" \
    [ "$(identify -format '%m %w %h' "$E2E_DIR/out/shot.png" 2>/dev/null)" = \
        "PNG $QV_XVFB_WIDTH $QV_XVFB_HEIGHT" ]
e2e_close_app

# Removing it takes every file it brought, and the folders that were its own.
if apt_get remove quenvale; then
    e2e_log "ok: removed with apt-get"
else
    e2e_fail "apt-get remove quenvale failed"
fi
left=()
while IFS= read -r path; do
    [ -d "$path" ] && [ ! -L "$path" ] && continue
    [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
done <"$E2E_DIR/files"
e2e_check "no file of the package is left${left[*]:+: ${left[*]}}" [ ${#left[@]} -eq 0 ]
e2e_check "its documentation folder is gone" [ ! -e /usr/share/doc/quenvale ]
e2e_check "dpkg no longer knows it as installed" \
    eval '! dpkg-query -W -f="\${Status}" quenvale 2>/dev/null | grep -q "ok installed"'
e2e_finish
