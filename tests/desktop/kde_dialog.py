#!/usr/bin/env python3
"""Answers KDE Plasma's screen-sharing and shortcut dialogs (xdg-desktop-portal-kde 5.27 to 6.7)
as a person would.

Run as a client of the desktop (tests/harness/kde.sh: qv_kde_run), on its session bus:

    kde_dialog.py --monitors N --fake-input PROGRAM [--timeout S]
        waits for the screen-sharing dialog, ticks each of the N monitor entries (clicked with
        KWin's fake input: the entries of 5.27 have no label or action of their own, and 6.3
        takes no toggle from AT-SPI), checks that each is ticked, presses Share and waits for
        the dialog to close
    kde_dialog.py --cancel [--timeout S]
        waits for the screen-sharing dialog and presses Cancel
    kde_dialog.py --expect-none S
        fails if the screen-sharing dialog shows up within S seconds
    kde_dialog.py --shortcuts KEYS [--refuse] [--timeout S]
        waits for the "Global Shortcuts Requested" dialog (Plasma 6.4 and later, on a
        program's first bind), checks that it offers the key sequence KEYS (Ctrl+Alt+J),
        presses OK (Cancel with --refuse) and waits for the dialog to close
    kde_dialog.py --window-titles PID
        prints the exact title of each window of the process PID, one a line (KWin tidies
        the blanks in the titles it reports; the toolkit's accessible names keep them)

The dialogs are found over AT-SPI (the toolkit's accessibility bridge, on with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). Coordinates there are relative to the dialog's own window
(Wayland tells no client where its window is): KWin says where the window lies, through a
script loaded over its D-Bus scripting API that prints into KWin's log ($QV_KDE_KWIN_LOG).
Prints one line per step on stderr; exits 0 when done, 1 on failure.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

PORTAL_APP = "xdg-desktop-portal-kde"
# The screen-sharing dialog's title: "Screen Sharing" up to Plasma 6.3, then "Share screen
# with APP" (APP the program's name from its desktop file, or nothing).
SCREEN_DIALOG_NAME = "Screen Sharing"
SCREEN_DIALOG_PREFIX = "Share screen with"
SHORTCUTS_DIALOG_NAME = "Global Shortcuts Requested"
# Entries of the Screens page that are not monitors: 5.27's list items, 6.3's and 6.7's cards.
NOT_MONITORS = {
    "Full Workspace", "New Virtual Output", "Rectangular Region",
    "Share full Workspace", "Share virtual screen", "Share region",
}


def say(text):
    print(f"kde_dialog.py: {text}", file=sys.stderr, flush=True)


def children(acc):
    try:
        count = acc.get_child_count()
    except GLib.Error:
        return []
    out = []
    for i in range(count):
        try:
            child = acc.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            out.append(child)
    return out


def walk(acc):
    yield acc
    for child in children(acc):
        yield from walk(child)


def role(acc):
    try:
        return acc.get_role_name()
    except GLib.Error:
        return ""


def name(acc):
    try:
        return acc.get_name() or ""
    except GLib.Error:
        return ""


def has_state(acc, state):
    try:
        return acc.get_state_set().contains(state)
    except GLib.Error:
        return False


def apps():
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for app in children(desktop):
        # Nothing is cached: the dialog's entries change state while this runs.
        app.set_cache_mask(Atspi.Cache.NONE)
        yield app


def is_screen_dialog(title):
    return title == SCREEN_DIALOG_NAME or title.startswith(SCREEN_DIALOG_PREFIX)


def find_frame(is_it):
    """The portal's frame whose title is_it(title), while it is on the screen; else None."""
    for app in apps():
        if name(app) != PORTAL_APP:
            continue
        for frame in children(app):
            if (role(frame) == "frame" and is_it(name(frame))
                    and has_state(frame, Atspi.StateType.SHOWING)):
                return frame
    return None


def find_dialog():
    """The screen-sharing dialog's frame, while it is on the screen; else None."""
    return find_frame(is_screen_dialog)


def find_shortcuts_dialog():
    return find_frame(lambda title: title == SHORTCUTS_DIALOG_NAME)


def button(dialog, text):
    for acc in walk(dialog):
        if role(acc) == "push button" and name(acc) == text:
            return acc
    return None


def entry_names(acc):
    """What an entry of the Screens page is called, or None where acc is no such entry: 5.27
    lists them as list items with labels; 6.x as cards, check boxes with a heading (6.7's
    filter chips above them are check boxes with a label only)."""
    kind = role(acc)
    if kind == "list item":
        return [name(c) for c in children(acc) if role(c) == "label"]
    if kind == "check box" and any(role(c) == "heading" for c in children(acc)):
        return [name(acc)]
    return None


def list_entries(dialog, monitors):
    """The Screens page's entries that are monitors (monitors=True), or the others."""
    found = []
    for acc in walk(dialog):
        names = entry_names(acc)
        if names is None:
            continue
        if any(n in NOT_MONITORS for n in names) != monitors:
            found.append(acc)
    return found


def monitor_entries(dialog):
    return list_entries(dialog, True)


def extents(acc):
    # Screen coordinates: Qt's bridge gets window coordinates wrong (the x for the y). On
    # Wayland a client's window is at 0,0 for it; the difference to the dialog's frame holds
    # wherever the window is.
    e = acc.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def clickable_point(dialog, entry):
    """The middle of what the dialog shows of the entry (its scrolled list may cut it off),
    in the dialog window."""
    fx, fy, _, _ = extents(dialog)
    x, y, w, h = extents(entry)
    parent = entry.get_parent()
    while parent is not None and parent != dialog:
        px, py, pw, ph = extents(parent)
        left, top = max(x, px), max(y, py)
        right, bottom = min(x + w, px + pw), min(y + h, py + ph)
        # Containers without a place of their own (0 x 0) cut nothing.
        if pw > 0 and ph > 0 and right > left and bottom > top:
            x, y, w, h = left, top, right - left, bottom - top
        parent = parent.get_parent()
    return x - fx + w // 2, y - fy + h // 2


def settled(entries):
    """The entries are shown, with a size, and stay where they are for 0.3 s."""
    before = [extents(e) for e in entries]
    if any(w <= 0 or h <= 0 for _, _, w, h in before):
        return False
    if not all(has_state(e, Atspi.StateType.SHOWING) for e in entries):
        return False
    time.sleep(0.3)
    return [extents(e) for e in entries] == before


def wait_for(what, seconds, probe):
    end = time.monotonic() + seconds
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() >= end:
            say(f"waited {seconds}s for {what}")
            return None
        time.sleep(0.1)


# --- KWin: where the dialog's window is -------------------------------------------------


def kwin_call(bus, path, interface, method, args):
    return bus.call_sync("org.kde.KWin", path, interface, method, args, None,
                         Gio.DBusCallFlags.NONE, 20000, None)


def kwin_script(body):
    """Runs JavaScript in KWin (it prints with out(TEXT)); its lines."""
    log = os.environ["QV_KDE_KWIN_LOG"]
    mark = f"qv-dialog-{os.getpid()}-{time.monotonic_ns()}"
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False,
                                     dir=os.environ.get("XDG_RUNTIME_DIR")) as f:
        f.write(f'function out(t) {{ print("{mark} " + t); }}\n{body}\nout("end");\n')
        path = f.name
    os.chmod(path, 0o644)
    try:
        reply = kwin_call(bus, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                          GLib.Variant("(ss)", (path, mark)))
        script = reply.unpack()[0]
        try:
            # KWin 5.27 serves a loaded script at /ID, later versions at /Scripting/ScriptID.
            try:
                kwin_call(bus, f"/{script}", "org.kde.kwin.Script", "run", None)
            except GLib.Error:
                kwin_call(bus, f"/Scripting/Script{script}", "org.kde.kwin.Script", "run", None)

            def lines():
                with open(log, encoding="utf-8", errors="replace") as f:
                    found = [l.split(mark + " ", 1)[1].rstrip("\n") for l in f if mark + " " in l]
                return found if "end" in found else None

            found = wait_for("KWin's script to run", 20, lines) or []
            return [l for l in found if l != "end"]
        finally:
            kwin_call(bus, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                      GLib.Variant("(s)", (mark,)))
    finally:
        os.unlink(path)


def dialog_window_origin(pid, title):
    """The desktop coordinates of the top-left corner of the dialog's client area."""
    # KWin 6 renamed clientList to windowList.
    lines = kwin_script(f"""
const all = typeof workspace.windowList === "function" ? workspace.windowList()
                                                       : workspace.clientList();
for (const w of all)
    if (w.pid == {pid} && w.caption.startsWith({json.dumps(title)}))
        out(Math.round(w.bufferGeometry.x) + " " + Math.round(w.bufferGeometry.y));""")
    if len(lines) != 1:
        say(f"KWin reports {len(lines)} windows '{title}' of process {pid}")
        return None
    x, y = (int(v) for v in lines[0].split())
    return x, y


# --- fake input -------------------------------------------------------------------------


class FakeInput:
    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         text=True)
        self.count = 0
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("the fake input device did not get ready")

    def send(self, command):
        self.count += 1
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != f"done {self.count}":
            raise RuntimeError(f"the fake input device answered '{answer}' to '{command}'")

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# --- the modes --------------------------------------------------------------------------


def press(dialog, text):
    b = button(dialog, text)
    if b is None:
        say(f"the dialog has no '{text}' button")
        return False
    if not b.do_action(0):
        say(f"the '{text}' button did not take its action")
        return False
    say(f"pressed {text}")
    return True


def share(args):
    dialog = wait_for("the screen-sharing dialog", args.timeout, find_dialog)
    if dialog is None:
        return 1
    pid = dialog.get_process_id()
    say(f"the dialog is up (process {pid})")
    def all_monitors():
        found = monitor_entries(dialog)
        return found if len(found) == args.monitors else None

    entries = wait_for(f"{args.monitors} monitor entries", args.timeout, all_monitors)
    if entries is None:
        say(f"the dialog lists {len(monitor_entries(dialog))} monitors, not {args.monitors}")
        return 1
    # The cards are laid out as the dialog fills in: their places are taken once they hold.
    if not wait_for("the dialog's layout to settle", args.timeout, lambda: settled(entries)):
        return 1
    origin = dialog_window_origin(pid, name(dialog))
    if origin is None:
        return 1
    device = FakeInput(args.fake_input)
    try:
        for n, entry in enumerate(entries, 1):
            x, y = clickable_point(dialog, entry)
            say(f"clicking monitor entry {n} at {origin[0] + x},{origin[1] + y}")
            device.send(f"move {origin[0] + x} {origin[1] + y}")
            device.send("click left")
            if not wait_for(f"monitor entry {n} to be ticked", args.timeout,
                            lambda: has_state(entry, Atspi.StateType.CHECKED)):
                return 1
            say(f"monitor entry {n} is ticked")
    finally:
        device.close()
    others = [e for e in list_entries(dialog, False) if has_state(e, Atspi.StateType.CHECKED)]
    if others:
        say(f"{len(others)} entries that are not monitors are ticked as well")
        return 1
    if not press(dialog, "Share"):
        return 1
    if not wait_for("the dialog to close", args.timeout, lambda: find_dialog() is None):
        return 1
    return 0


def cancel(args):
    dialog = wait_for("the screen-sharing dialog", args.timeout, find_dialog)
    if dialog is None or not press(dialog, "Cancel"):
        return 1
    return 0 if wait_for("the dialog to close", args.timeout, lambda: find_dialog() is None) else 1


def shortcuts(args):
    dialog = wait_for("the shortcut dialog", args.timeout, find_shortcuts_dialog)
    if dialog is None:
        return 1
    say("the shortcut dialog is up")
    # The key sequence shows on a button that records a new one when pressed.
    offered = [name(acc).strip() for acc in walk(dialog) if role(acc) == "push button"]
    if args.shortcuts not in offered:
        say(f"the dialog does not offer {args.shortcuts}: its buttons are {offered}")
        return 1
    if not press(dialog, "Cancel" if args.refuse else "OK"):
        return 1
    if not wait_for("the shortcut dialog to close", args.timeout,
                    lambda: find_shortcuts_dialog() is None):
        return 1
    return 0


def expect_none(args):
    end = time.monotonic() + args.expect_none
    while time.monotonic() < end:
        if find_dialog() is not None:
            say("the screen-sharing dialog is up, and none was expected")
            return 1
        time.sleep(0.2)
    return 0


def window_titles(args):
    for app in apps():
        try:
            if app.get_process_id() != args.window_titles:
                continue
        except GLib.Error:
            continue
        for window in children(app):
            if has_state(window, Atspi.StateType.SHOWING):
                print(name(window))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--monitors", type=int, help="tick this many monitors and share them")
    mode.add_argument("--cancel", action="store_true", help="press Cancel")
    mode.add_argument("--expect-none", type=float, metavar="SECONDS",
                      help="fail if the dialog shows up within SECONDS")
    mode.add_argument("--shortcuts", metavar="KEYS",
                      help="accept the shortcut dialog, which must offer KEYS")
    mode.add_argument("--window-titles", type=int, metavar="PID",
                      help="print the titles of the windows of process PID")
    parser.add_argument("--refuse", action="store_true",
                        help="with --shortcuts: press Cancel instead of OK")
    parser.add_argument("--fake-input", help="the fake input program (qv_kde_fake_input)")
    parser.add_argument("--timeout", type=float, default=60,
                        help="seconds each step may take (default 60)")
    args = parser.parse_args()
    if args.monitors is not None and not args.fake_input:
        parser.error("--monitors needs --fake-input")
    if args.refuse and args.shortcuts is None:
        parser.error("--refuse goes with --shortcuts")
    if args.window_titles is not None:
        return window_titles(args)
    if args.expect_none is not None:
        return expect_none(args)
    if args.shortcuts is not None:
        return shortcuts(args)
    if args.cancel:
        return cancel(args)
    return share(args)


if __name__ == "__main__":
    sys.exit(main())
