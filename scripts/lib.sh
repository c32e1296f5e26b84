# Shared by scripts/run and scripts/test: installing what is missing, and running a step
# whose full output goes to a log file while one line says what is happening.
set -euo pipefail

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_LOGS=$QV_ROOT/build/logs
mkdir -p "$QV_LOGS"

qv_say() { printf '%s\n' "$*" >&2; }

qv_sudo() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# qv_install_packages [LIST...]: installs every package of the lists (one package per line,
# # for comments; scripts/packages.txt when none is given) that is not installed yet.
qv_install_packages() {
    local wanted=() missing=()
    [ $# -gt 0 ] || set -- "$QV_ROOT/scripts/packages.txt"
    mapfile -t wanted < <(cat "$@" | grep -v -E '^\s*(#|$)')
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local log=$QV_LOGS/apt.log
    qv_say "Installing ${#missing[@]} Debian packages (${missing[*]:0:6} ...); a few minutes on a fresh machine. Log: $log"
    command -v apt-get >/dev/null || { qv_say "FAILED: apt-get is not available; install these packages by hand: ${missing[*]}"; exit 1; }
    if ! { qv_sudo apt-get update -q -o DPkg::Lock::Timeout=120 &&
           DEBIAN_FRONTEND=noninteractive qv_sudo apt-get install -y -q \
               -o DPkg::Lock::Timeout=120 "${missing[@]}"; } >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        qv_say "FAILED: installing packages (see $log). Check the network and apt sources, then run again."
        exit 1
    fi
}

# qv_step "what" log-name command...: runs the command with its output in a log file.
qv_step() {
    local what=$1 name=$2; shift 2
    local log=$QV_LOGS/$name.log
    qv_say "== $what (log: $log)"
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        qv_say "FAILED: $what. Full log: $log"
        return 1
    fi
}
