#!/usr/bin/python3
"""GNOME's dialogs, answered through the accessibility bus as a person would answer them: the
screen-sharing dialog of xdg-desktop-portal-gnome ("Screen Share" in GNOME 43, "Share Screen"
in 48 and later), the dialog in which GNOME 48 and later ask whether a program may have a
global shortcut ("Add Keyboard Shortcuts"), and a button of any window.

    gnome_dialog.py [--deadline S]              wait for the dialog, select every monitor, Share
    gnome_dialog.py [--deadline S] --cancel     wait for the dialog, Cancel
    gnome_dialog.py --expect-none S             fail if such a dialog shows up within S seconds
    gnome_dialog.py --shown [--deadline S]      wait for the dialog, answer nothing
    gnome_dialog.py --gone [--deadline S]       wait until no such dialog is shown
    gnome_dialog.py --shortcuts [...]           the same for the shortcut dialog: "Add" (or
                                                --cancel, --expect-none, --shown, --gone)
    gnome_dialog.py --press BUTTON --window TITLE [--deadline S]
                                                click the button of the shown window of that
                                                title, of whatever program (a message box's
                                                OK: GNOME 48 and later give a program's message
                                                box no keyboard focus)

Run as the desktop session's user, with its DBUS_SESSION_BUS_ADDRESS (the accessibility bus is
found through it). Prints one line per thing done ("dialog", "selected N monitors", "shared",
"added", "cancelled", "pressed", "none", "gone"); exits 1 with a reason on stderr when it
cannot.

The dialogs are GTK 4. GNOME 43's monitor list answers the Selection interface (one row per
monitor); later ones show a toggle button per monitor, and Share is insensitive until one is
toggled. Buttons answer the "click" action. The list of windows is in the same dialog but
hidden when only monitors are asked for; only visible lists are used.
"""

import argparse
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Atspi 2.46 marks the action's name getter deprecated, with no other to use in its place.
warnings.filterwarnings("ignore", category=DeprecationWarning)

# What each kind of dialog is: the window titles it has had, the programs that show it, and
# the button that says yes.
SCREENCAST = {"titles": ("Screen Share", "Share Screen"),
              "programs": ("xdg-desktop-portal-gnome",), "yes": "Share"}
SHORTCUTS = {"titles": ("Add Keyboard Shortcuts",),
             "programs": ("xdg-desktop-portal-gnome",
                          "gnome-control-center-global-shortcuts-provider"), "yes": "Add"}


def children(node):
    try:
        count = node.get_child_count()
    except Exception:  # the application went away while being looked at
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        if child is not None:
            yield child


def walk(node, depth=0):
    yield node
    if depth < 40:
        for child in children(node):
            yield from walk(child, depth + 1)


def has_state(node, state):
    try:
        return node.get_state_set().contains(state)
    except Exception:
        return False


def windows(titles, programs=None):
    """The windows of those titles (of those programs, or any) that are shown now."""
    found = []
    for app in children(Atspi.get_desktop(0)):
        try:
            if programs is not None and app.get_name() not in programs:
                continue
        except Exception:
            continue
        for window in children(app):
            try:
                if window.get_name() in titles and has_state(window, Atspi.StateType.SHOWING):
                    found.append(window)
            except Exception:
                continue
    return found


KIND = SCREENCAST


def dialogs():
    return windows(KIND["titles"], KIND["programs"])


def wait_for(what, predicate, deadline):
    end = time.monotonic() + deadline
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            sys.exit(f"gnome_dialog.py: no {what} within {deadline} s")
        time.sleep(0.2)


def has_interface(node, name):
    try:
        return name in node.get_interfaces()
    except Exception:
        return False


# Push buttons: the role's name is "push button" here; Debian 13 and later may report the
# role "button", which Debian 12's library has no name for.
BUTTON_ROLES = {Atspi.Role.PUSH_BUTTON} | (
    {Atspi.Role.BUTTON} if hasattr(Atspi.Role, "BUTTON") else set())


def button(dialog, label):
    """The push button showing the label (GTK 4 names a button with a mnemonic "_Share Share")."""
    for node in walk(dialog):
        try:
            if node.get_role() not in BUTTON_ROLES and node.get_role_name() not in (
                    "push button", "button"):
                continue
            if node.get_name() == label or any(
                    c.get_role() == Atspi.Role.LABEL and c.get_name() == label
                    for c in children(node)):
                return node
        except Exception:
            continue
    return None


def click(node):
    """GTK names a button's action "click", Qt "Press"."""
    if has_interface(node, "Action"):
        for i in range(Atspi.Action.get_n_actions(node)):
            if Atspi.Action.get_action_name(node, i).lower() in ("click", "press"):
                Atspi.Action.do_action(node, i)
                return
    sys.exit(f"gnome_dialog.py: the button {node.get_name()!r} has no click action")


def shown_lists(dialog):
    """The visible lists that answer Selection, with their rows (GTK 4.8 marks only the
    window itself "showing")."""
    lists = []
    for node in walk(dialog):
        try:
            if node.get_role() not in (Atspi.Role.LIST, Atspi.Role.LIST_BOX):
                continue
        except Exception:
            continue
        if not has_state(node, Atspi.StateType.VISIBLE) or not has_interface(node, "Selection"):
            continue
        rows = [r for r in children(node) if has_state(r, Atspi.StateType.VISIBLE)]
        if rows:
            lists.append((node, rows))
    return lists


def monitor_toggles(dialog):
    """The visible toggle buttons of the dialog (GNOME 48 and later: one per monitor)."""
    return [node for node in walk(dialog)
            if node.get_role() == Atspi.Role.TOGGLE_BUTTON
            and has_state(node, Atspi.StateType.VISIBLE)]


def select_every_monitor(dialog):
    found = wait_for("monitor list or buttons in the dialog",
                     lambda: shown_lists(dialog) or monitor_toggles(dialog), 10)
    if not isinstance(found[0], tuple):
        def pressed(toggle):
            return (has_state(toggle, Atspi.StateType.PRESSED) or
                    has_state(toggle, Atspi.StateType.CHECKED))
        for toggle in found:
            if not pressed(toggle):
                click(toggle)
        wait_for("every monitor's button pressed", lambda: all(pressed(t) for t in found), 10)
        names = [t.get_name() or "/".join(c.get_name() for c in walk(t) if c is not t and
                                          c.get_name()) for t in found]
        print(f"selected {len(found)} monitors: {', '.join(names)}", flush=True)
        return
    lists = found
    if len(lists) != 1:
        sys.exit(f"gnome_dialog.py: {len(lists)} shown lists in the dialog, one expected")
    node, rows = lists[0]
    for i in range(len(rows)):
        if not Atspi.Selection.is_child_selected(node, i):
            Atspi.Selection.select_child(node, i)
    wait_for("selection of every row",
             lambda: Atspi.Selection.get_n_selected_children(node) == len(rows), 10)
    names = []
    for row in rows:
        names.append(row.get_name() or "/".join(
            c.get_name() for c in walk(row) if c is not row and c.get_name()))
    print(f"selected {len(rows)} monitors: {', '.join(names)}", flush=True)


def main():
    global KIND
    parser = argparse.ArgumentParser()
    parser.add_argument("--deadline", type=float, default=60)
    parser.add_argument("--shortcuts", action="store_true")
    parser.add_argument("--window")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--press", metavar="BUTTON")
    mode.add_argument("--cancel", action="store_true")
    mode.add_argument("--expect-none", type=float, metavar="SECONDS")
    mode.add_argument("--shown", action="store_true")
    mode.add_argument("--gone", action="store_true")
    args = parser.parse_args()

    Atspi.init()
    # A call to an application that does not answer fails after 5 s instead of 25.
    Atspi.set_timeout(5000, 15000)
    if args.shortcuts:
        KIND = SHORTCUTS

    if args.press is not None:
        if not args.window:
            sys.exit("gnome_dialog.py: --press needs --window TITLE")
        target = wait_for(f"window {args.window!r} with a button {args.press!r}",
                          lambda: next((b for w in windows((args.window,))
                                        for b in [button(w, args.press)] if b), None),
                          args.deadline)
        click(target)
        print("pressed", flush=True)
        return

    if args.expect_none is not None:
        end = time.monotonic() + args.expect_none
        while time.monotonic() < end:
            if dialogs():
                sys.exit(f"gnome_dialog.py: a dialog {KIND['titles'][0]!r} is shown")
            time.sleep(0.2)
        print("none", flush=True)
        return
    if args.gone:
        wait_for("end of every screen-sharing dialog", lambda: not dialogs(), args.deadline)
        print("gone", flush=True)
        return

    found = wait_for("screen-sharing dialog", dialogs, args.deadline)
    if len(found) != 1:
        sys.exit(f"gnome_dialog.py: {len(found)} screen-sharing dialogs shown, one expected")
    dialog = found[0]
    print("dialog", flush=True)
    if args.shown:
        return
    if args.cancel:
        click(wait_for("Cancel button", lambda: button(dialog, "Cancel"), 10))
        print("cancelled", flush=True)
        return
    if KIND is SCREENCAST:
        select_every_monitor(dialog)
    yes = KIND["yes"]
    ok = wait_for(f"{yes} button", lambda: button(dialog, yes), 10)
    wait_for(f"{yes} button to be enabled", lambda: has_state(ok, Atspi.StateType.SENSITIVE), 10)
    click(ok)
    print("shared" if KIND is SCREENCAST else "added", flush=True)


if __name__ == "__main__":
    main()
