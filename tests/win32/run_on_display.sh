#!/usr/bin/env bash
# Runs a Windows test program under Wine on a private Xvfb (one 1920x1080 monitor) with a
# Wine prefix of its own; both are ended by PID when it ends. Its exit status is the test's.
#     run_on_display.sh PROGRAM.exe ARGS...
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/harness/xvfb.sh"
source "$root/tests/harness/wine-display.sh"
trap 'qv_wine_display_stop; qv_xvfb_stop' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
qv_xvfb_start --layout one || exit 1
qv_wine_display_start || exit 1
wine "$@"
