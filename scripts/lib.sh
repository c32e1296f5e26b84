# shellcheck shell=bash
# Shared by scripts/run, scripts/test and the demos: installing what is missing, and running a
# step whose full output goes to a log file while one line says what is happening, how long it
# usually takes and, once it is over, how long it took. A step that fails ends with one line
# "FAILED: what. What to do. Full log: path", after at most a few lines of its first error.
set -euo pipefail

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# QUENVALE_LOGS: another folder for the logs (the tests keep theirs apart).
QV_LOGS=${QUENVALE_LOGS:-$QV_ROOT/build/logs}
mkdir -p "$QV_LOGS"

qv_say() { printf '%s\n' "$*" >&2; }

# qv_fail WHAT TODO [LOG]: the one line that ends a failed set-up, then exit status 1.
qv_fail() {
    local line="FAILED: $1. $2."
    [ -n "${3:-}" ] && line+=" Full log: $3"
    qv_say "$line"
    exit 1
}

qv_sudo() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# "42 s", "3 min 05 s"
qv_duration() {
    local s=$1
    if ((s < 60)); then
        printf '%d s' "$s"
    else
        printf '%d min %02d s' $((s / 60)) $((s % 60))
    fi
}

# The first error of a log and the two lines after it (a compiler's code line and caret,
# CMake's message), indented; status 1 when no line looks like one.
qv_first_error() {
    local lines
    lines=$(grep -m1 -A2 -E \
        '(^|: )(fatal )?error:|^E: |CMake Error|undefined reference|^windows-deps: |^xvfb.sh: |^wine-display.sh: |^FAILED:' \
        "$1" 2>/dev/null | cut -c1-300)
    [ -n "$lines" ] || return 1
    printf '%s\n' "$lines" | sed 's/^/    /' >&2
}

# While a step runs: on a terminal the step's line shows the time so far, renewed every 5 s;
# elsewhere (a CI log) a line every minute says that it is still going.
qv_ticker() {
    local start=$1 terminal=$2 owner=$3 line=$4 nap every=60
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    ((terminal)) && every=5
    while kill -0 "$owner" 2>/dev/null; do
        sleep "$every" &
        nap=$!
        wait "$nap"
        if ((terminal)); then
            printf '\r%s ... %s' "$line" "$(qv_duration $(($(date +%s) - start)))" >&2
        else
            printf '   ... still going after %s\n' "$(qv_duration $(($(date +%s) - start)))" >&2
        fi
    done
}

# qv_step [--takes HOW-LONG] [--fix WHAT-TO-DO] WHAT LOG-NAME COMMAND...: runs the command
# (a program or a shell function) with its whole output in $QV_LOGS/LOG-NAME.log. Returns 1
# after the FAILED line when it fails (under `set -e` that ends the script).
qv_step() {
    local takes= fix=
    while [ $# -gt 0 ]; do
        case $1 in
        --takes) takes=$2; shift 2 ;;
        --fix) fix=$2; shift 2 ;;
        *) break ;;
        esac
    done
    local what=$1 name=$2
    shift 2
    local log=$QV_LOGS/$name.log terminal=0 start ticker status=0
    [ -t 2 ] && terminal=1
    local line="== $what${takes:+ ($takes)}"
    start=$(date +%s)
    if ((terminal)); then
        printf '%s ...' "$line" >&2
    else
        qv_say "$line"
    fi
    qv_ticker "$start" "$terminal" $$ "$line" </dev/null &
    ticker=$!
    "$@" </dev/null >"$log" 2>&1 || status=$?
    kill "$ticker" 2>/dev/null || true
    wait "$ticker" 2>/dev/null || true
    local took
    took=$(qv_duration $(($(date +%s) - start)))
    if ((status == 0)); then
        if ((terminal)); then
            printf '\r%s ... done in %s\033[K\n' "$line" "$took" >&2
        else
            qv_say "   done in $took"
        fi
        return 0
    fi
    if ((terminal)); then
        printf '\r%s ... failed after %s\033[K\n' "$line" "$took" >&2
    fi
    if qv_first_error "$log"; then
        fix=${fix:-Look at the first error above, fix it, then run again}
    else
        fix=${fix:-Look at the log, fix what failed, then run again}
    fi
    qv_say "FAILED: $what. $fix. Full log: $log"
    return 1
}

# The packages of the lists (one per line, # for comments) that are not installed.
qv_missing_packages() {
    local wanted=() installed p
    mapfile -t wanted < <(cat "$@" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$')
    [ ${#wanted[@]} -gt 0 ] || return 0
    # One query for all: dpkg-query names each package it knows, with its state.
    installed=$(dpkg-query -W -f='${Package}\t${Status}\n' "${wanted[@]}" 2>/dev/null |
        awk -F '\t' '$2 ~ /install ok installed/ { print $1 }') || true
    for p in "${wanted[@]}"; do
        grep -q -x -F -- "$p" <<<"$installed" || echo "$p"
    done
}

# qv_apt_install [--no-install-recommends] PACKAGE...
qv_apt_install() {
    qv_sudo apt-get update -q -o DPkg::Lock::Timeout=120 &&
        qv_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
            -o DPkg::Lock::Timeout=120 "$@"
}

# qv_install_packages [--no-recommends] [LIST...]: installs every package of the lists
# (scripts/packages.txt when none is given) that is not installed yet, with apt-get, as root
# or through sudo; with --no-recommends without the packages they only recommend (a whole
# desktop's worth for the desktops the tests run).
qv_install_packages() {
    local apt_options=()
    if [ "${1:-}" = --no-recommends ]; then
        apt_options=(--no-install-recommends)
        shift
    fi
    [ $# -gt 0 ] || set -- "$QV_ROOT/scripts/packages.txt"
    local missing=()
    mapfile -t missing < <(qv_missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    local n=${#missing[@]} by_hand="apt-get install ${missing[*]}"
    if ! command -v apt-get >/dev/null; then
        qv_fail "installing $n packages: apt-get is not available (the set-up is made for Debian 12)" \
            "Install them with your system's package manager, then run again: ${missing[*]}"
    fi
    if [ "$(id -u)" != 0 ]; then
        if ! command -v sudo >/dev/null; then
            qv_fail "installing $n Debian packages needs root, and sudo is not installed" \
                "Run this once as root, or have them installed: $by_hand"
        fi
        if ! sudo -n true 2>/dev/null; then
            if [ ! -t 0 ]; then
                qv_fail "installing $n Debian packages needs root, and sudo asks for a password (no terminal to type it)" \
                    "Run this once as root or from a terminal, or have them installed: $by_hand"
            fi
            qv_say "Installing $n Debian packages needs root: sudo asks for your password."
            sudo -v || qv_fail "sudo did not give root rights for installing $n Debian packages" \
                "Run this once as root, or have them installed: $by_hand"
        fi
    fi
    local takes="usually under a minute"
    if ((n > 5)); then takes="usually 1-3 minutes"; fi
    if printf '%s\n' "${missing[@]}" | grep -q -x -E 'wine|wine64|qt6-base-dev'; then
        takes="usually 3-6 minutes, about 1 GB to download"
    fi
    local what="Installing $n Debian packages of ${*#"$QV_ROOT/"}"
    ((n > 3)) || what="Installing $n Debian packages: ${missing[*]}"
    qv_step --takes "$takes" \
        --fix "Check the network and the apt sources (apt-get update must work), then run again" \
        "$what" apt qv_apt_install "${apt_options[@]}" "${missing[@]}"
}
