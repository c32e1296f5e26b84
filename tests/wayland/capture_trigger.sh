#!/usr/bin/env bash
# `quenvale --capture` on a headless sway (no global-shortcut service): the program starts
# with the hotkey failure message and title, offers a 0600 socket in its runtime folder, and
# a second start with --capture makes it capture as its hotkey does (the window hides, the
# desktop is grabbed without it, the window comes back showing the grab), then ends at once.
#     capture_trigger.sh QUENVALE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec bash "$here/../harness/sway.sh" --layout two -- bash "$here/capture_trigger_client.sh" "$1"
