#!/usr/bin/env bash
# `quenvale --capture` on a headless wlroots compositor (no global-shortcut service): the
# program starts with the hotkey failure message and title, offers a 0600 socket in its
# runtime folder, and a second start with --capture makes it capture as its hotkey does (the
# window hides, the desktop is grabbed without it, the window comes back showing the grab),
# then ends at once; the grab went through the protocol QV_CAPTURE_PROTOCOL names.
#     capture_trigger.sh QUENVALE [HARNESS-OPTIONS...]   (default: --layout two, this sway)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
shift
[ $# -gt 0 ] || set -- --layout two
exec bash "$here/../harness/sway.sh" "$@" -- bash "$here/capture_trigger_client.sh" "$program"
