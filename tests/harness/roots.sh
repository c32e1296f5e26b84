#!/usr/bin/env bash
# Roots of today's Debian for the real-desktop tests: Debian 13 "trixie" (GNOME 48, Plasma 6.3)
# and Debian testing "forky" (GNOME 50, Plasma 6.7, sway 1.12, labwc), made with
# `debootstrap --variant=minbase` from the Debian mirror of this machine's own apt sources,
# with each desktop's packages installed without their recommends. A desktop runs from such a
# root on this machine and the programs built here reach it through a shared runtime folder
# under /tmp (the same path inside and outside).
#
# Made once and reused: a root whose suite, mirror and recipe are unchanged keeps its base; a
# root whose package lists changed gets them installed anew. A root is made in a folder of its
# own and moved into place only when whole, so a failed or cut-short run never leaves half a
# root to be reused.
#
# Run as root:
#     tests/harness/roots.sh make trixie|forky      # make (or check) the root; prints its path
#     tests/harness/roots.sh path trixie|forky      # the root's path (made or not)
#     tests/harness/roots.sh ready trixie|forky     # status 0 when the root is made and current
#     tests/harness/roots.sh enter NAME [--bind FOLDER]... -- CMD...
#                                                   # CMD inside the root (see qv_root_enter)
# Sourced: the same as the functions qv_root_make, qv_root_path, qv_root_ready, qv_root_enter,
# qv_root_user.
#
# The roots live in $QUENVALE_ROOTS (default /var/cache/quenvale/roots): outside the source
# tree, so a clean clone on the same machine finds them. About 3 GB each.

QV_ROOTS_SELF=$(realpath "${BASH_SOURCE[0]}")
QV_ROOTS_LISTS=$(dirname "$QV_ROOTS_SELF")/roots
QV_ROOTS=${QUENVALE_ROOTS:-/var/cache/quenvale/roots}
# Raised whenever the way a root is made changes (its base is then made again).
QV_ROOTS_RECIPE=1

qv_roots_log() { printf 'roots.sh: %s\n' "$*" >&2; }

# The suite a root is made of, and the debootstrap script for it (Debian 12's debootstrap has
# none for forky: testing is made as sid is).
qv_root_suite() {
    case $1 in
    trixie) echo "trixie trixie" ;;
    forky) echo "forky sid" ;;
    *) return 1 ;;
    esac
}

# The package lists of a root (tests/harness/roots/*.txt).
qv_root_lists() {
    case $1 in
    trixie) echo "$QV_ROOTS_LISTS/common.txt $QV_ROOTS_LISTS/gnome.txt $QV_ROOTS_LISTS/kde.txt" ;;
    forky)
        echo "$QV_ROOTS_LISTS/common.txt $QV_ROOTS_LISTS/gnome.txt $QV_ROOTS_LISTS/kde.txt" \
            "$QV_ROOTS_LISTS/sway.txt"
        ;;
    *) return 1 ;;
    esac
}

qv_root_path() { echo "$QV_ROOTS/$1"; }

# The Debian mirror of this machine's apt sources: the URI of the entry for its own release
# (deb822 .sources files first, then sources.list). Read each time: no host is written down.
qv_root_mirror() {
    local release mirror
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v release="$release" '
        function flush() {
            if (deb && uri != "" && (" " suites " ") ~ (" " release " ")) { print uri; found = 1; exit }
            deb = 0; uri = ""; suites = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ { deb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/) }
        /^URIs:/ { uri = $2 }
        /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
        END { if (!found) flush() }')
    if [ -z "$mirror" ]; then
        mirror=$(cat /etc/apt/sources.list 2>/dev/null | sed -e 's/\[[^]]*\]//' |
            awk -v release="$release" '$1 == "deb" && $3 == release { print $2; exit }')
    fi
    [ -n "$mirror" ] || return 1
    echo "${mirror%/}"
}

# The packages of the lists (one per line, # for comments).
qv_root_packages() {
    # shellcheck disable=SC2046 # the lists are paths without blanks
    sed -e 's/#.*//' -e 's/[[:space:]]//g' $(qv_root_lists "$1") | grep -v '^$' | sort -u
}

# What the base and the packages of a root are made from: when either changes, that part is
# made again.
qv_root_base_stamp() { printf 'recipe %s\nsuite %s\nmirror %s\n' "$QV_ROOTS_RECIPE" "$(qv_root_suite "$1")" "$2"; }
qv_root_package_stamp() { qv_root_packages "$1" | sha256sum | cut -d' ' -f1; }

# qv_root_ready NAME: the root is made, from this recipe and mirror, with today's lists.
qv_root_ready() {
    local name=$1 root mirror
    root=$(qv_root_path "$name")
    mirror=$(qv_root_mirror) || return 1
    [ "$(cat "$root/.quenvale-base" 2>/dev/null)" = "$(qv_root_base_stamp "$name" "$mirror")" ] &&
        [ "$(cat "$root/.quenvale-packages" 2>/dev/null)" = "$(qv_root_package_stamp "$name")" ]
}

# qv_root_mounts ROOT [FOLDER...]: the bind mounts a root needs to run a desktop, and the
# folders given (at the same path inside), made in the calling process's mount namespace
# (always a private one: see qv_root_enter), so that they go with it.
qv_root_mounts() {
    local root=$1 place
    shift
    for place in /proc /sys /dev /dev/pts /dev/shm /tmp "$@"; do
        mkdir -p "$root$place"
        mount --bind "$place" "$root$place" || return 1
    done
    # The host's name lookup, for apt inside.
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

# qv_root_enter NAME|ROOT [--bind FOLDER]... -- COMMAND...: runs COMMAND chrooted into the
# root, with /proc, /sys, /dev, /dev/pts, /dev/shm, /tmp and each FOLDER bound into it at the
# same path, in a mount namespace of its own: the binds exist only for COMMAND and what it
# starts, and go when the last of them ends, however they end (nothing is left mounted on the
# machine). Run as root. Run as `roots.sh enter`, the script becomes COMMAND (exec): its PID
# is COMMAND's, for the caller to end.
qv_root_enter() {
    local root=$1 binds=()
    [[ $root == /* ]] || root=$(qv_root_path "$root")
    shift
    while [ "${1:-}" = --bind ]; do
        binds+=("$2")
        shift 2
    done
    [ "${1:-}" = -- ] && shift
    local run=()
    [ "${QV_ROOT_EXEC:-0}" = 1 ] && run=(exec)
    "${run[@]}" unshare --mount --propagation private -- bash -c '
        set -e
        source "$1"
        root=$2
        IFS=: read -r -a binds <<<"$3"
        shift 3
        qv_root_mounts "$root" "${binds[@]}"
        exec chroot "$root" "$@"' qv-root-enter "$QV_ROOTS_SELF" "$root" "$(IFS=:; echo "${binds[*]}")" "$@"
}

# qv_root_user NAME USER: the host's user USER exists in the root with the same user and group
# ids (a client on the host enters the session's 0700 runtime folder as that user). The
# harnesses make their users with ids of their own (qv_ensure_user); an id that a user of the
# root holds under another name is refused.
qv_root_user() {
    local root uid gid holder
    root=$(qv_root_path "$1")
    uid=$(id -u "$2") && gid=$(id -g "$2") || return 1
    (
        flock 9
        [ "$(chroot "$root" id -u "$2" 2>/dev/null)" = "$uid" ] &&
            [ "$(chroot "$root" id -g "$2" 2>/dev/null)" = "$gid" ] && exit 0
        chroot "$root" userdel "$2" >/dev/null 2>&1 || true
        chroot "$root" groupdel "$2" >/dev/null 2>&1 || true
        for holder in "$(chroot "$root" getent passwd "$uid" | cut -d: -f1)" \
            "$(chroot "$root" getent group "$gid" | cut -d: -f1)"; do
            if [ -n "$holder" ]; then
                qv_roots_log "the ids $uid/$gid of $2 belong to $holder in the root $1"
                exit 1
            fi
        done
        chroot "$root" groupadd --gid "$gid" "$2" &&
            chroot "$root" useradd --uid "$uid" --gid "$gid" --no-create-home \
                --shell /usr/sbin/nologin "$2"
    ) 9>"$root/.quenvale-users.lock"
}

# Runs apt-get inside the root being made, never asking, never starting a service.
qv_root_apt() {
    local root=$1
    shift
    qv_root_enter "$root" -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        LANG=C.UTF-8 apt-get -y -q -o DPkg::Lock::Timeout=120 "$@"
}

# qv_root_install ROOT NAME: the lists' packages, without recommends, then the downloads
# dropped (half a gigabyte a root).
qv_root_install() {
    local root=$1 name=$2 packages
    mapfile -t packages < <(qv_root_packages "$name")
    qv_root_apt "$root" update &&
        qv_root_apt "$root" install --no-install-recommends "${packages[@]}" &&
        qv_root_apt "$root" clean &&
        qv_root_package_stamp "$name" >"$root/.quenvale-packages"
}

# qv_root_make NAME: makes the root when it is missing or stale; prints its path. Two runs at
# once take turns.
qv_root_make() {
    local name=$1
    if ! qv_root_suite "$name" >/dev/null; then
        qv_roots_log "no such root: $name (trixie or forky)"
        return 2
    fi
    if [ "$(id -u)" != 0 ]; then
        qv_roots_log "run as root: making a root needs debootstrap, chroot and mounts"
        return 2
    fi
    local root mirror
    root=$(qv_root_path "$name")
    if ! mirror=$(qv_root_mirror); then
        qv_roots_log "no Debian mirror found in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"
        return 1
    fi
    mkdir -p "$QV_ROOTS"
    (
        flock 9 || exit 1
        if qv_root_ready "$name"; then
            echo "$root"
            exit 0
        fi
        local suite script start=$SECONDS
        read -r suite script <<<"$(qv_root_suite "$name")"
        if [ "$(cat "$root/.quenvale-base" 2>/dev/null)" != "$(qv_root_base_stamp "$name" "$mirror")" ]; then
            local new=$root.new
            rm -rf "$new"
            qv_roots_log "making the $name root from $mirror (debootstrap, about 2 minutes)"
            if ! debootstrap --variant=minbase "$suite" "$new" "$mirror" \
                "/usr/share/debootstrap/scripts/$script" >"$QV_ROOTS/$name-debootstrap.log" 2>&1; then
                qv_roots_log "debootstrap of $suite failed; see $QV_ROOTS/$name-debootstrap.log"
                tail -n 20 "$QV_ROOTS/$name-debootstrap.log" >&2
                rm -rf "$new"
                exit 1
            fi
            # Testing's Release file may be past its Valid-Until between two of the archive's
            # updates; and no service of a package starts in the root while it is made.
            printf 'Acquire::Check-Valid-Until "false";\n' >"$new/etc/apt/apt.conf.d/99quenvale"
            printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"
            chmod 755 "$new/usr/sbin/policy-rc.d"
            qv_root_base_stamp "$name" "$mirror" >"$new/.quenvale-base"
            qv_roots_log "installing the desktops' packages into the $name root (about 8 minutes)"
            if ! qv_root_install "$new" "$name" >"$QV_ROOTS/$name-packages.log" 2>&1; then
                qv_roots_log "installing the packages of the $name root failed; see $QV_ROOTS/$name-packages.log"
                tail -n 20 "$QV_ROOTS/$name-packages.log" >&2
                rm -rf "$new"
                exit 1
            fi
            rm -rf "$root.old"
            [ ! -e "$root" ] || mv "$root" "$root.old"
            mv "$new" "$root"
            rm -rf "$root.old"
        else
            qv_roots_log "the $name root's package lists changed: installing them"
            if ! qv_root_install "$root" "$name" >"$QV_ROOTS/$name-packages.log" 2>&1; then
                qv_roots_log "installing the packages of the $name root failed; see $QV_ROOTS/$name-packages.log"
                tail -n 20 "$QV_ROOTS/$name-packages.log" >&2
                exit 1
            fi
        fi
        qv_roots_log "the $name root is ready ($((SECONDS - start)) s): $root"
        echo "$root"
    ) 9>"$QV_ROOTS/.$name.lock"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    command=${1:-}
    name=${2:-}
    case $command in
    make) qv_root_make "$name" ;;
    path) qv_root_path "$name" ;;
    ready) qv_root_ready "$name" ;;
    enter)
        shift 2
        QV_ROOT_EXEC=1 qv_root_enter "$name" "$@"
        ;;
    *)
        echo "usage: $0 make|path|ready NAME | enter NAME -- COMMAND..." >&2
        exit 2
        ;;
    esac
fi
