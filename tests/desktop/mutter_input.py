#!/usr/bin/python3
"""Keys and pointer for a GNOME session, through mutter's own remote-desktop D-Bus API
(org.gnome.Mutter.RemoteDesktop): the input a person at the desktop would make.

Long-lived: mutter ends a remote-desktop session when the process that made it leaves the
bus, and a session made per key would cost a device each time. Reads one command a line
from stdin and answers each on stdout with "done N" or "error N: WHY" (N counts from 1);
prints "ready" once the session runs.

    key COMBO...        each combination pressed and released in turn: ctrl+alt+j Return Down
    type TEXT           the text, one key (with Shift where needed) per character
    move X Y            the pointer to the desktop point (X, Y)
    click X Y [BUTTON]  moves there, then presses and releases left (default), right or middle
    button BUTTON       presses and releases the button where the pointer is

Keys are X keysym names (xkbcommon's); mutter finds their keys in the session's keymap.
The pointer moves by relative motion from where the shell says it is (its Eval, in unsafe
mode): absolute motion needs a screen-cast stream of mutter's own, which would show up in
PipeWire beside the streams under test. Run as the session's user, on its session bus.
"""

import ctypes
import ctypes.util
import sys
import time

from gi.repository import Gio, GLib

BUTTONS = {"left": 0x110, "right": 0x111, "middle": 0x112}  # evdev BTN_* codes
MODIFIERS = {"ctrl": "Control_L", "control": "Control_L", "alt": "Alt_L", "shift": "Shift_L",
             "super": "Super_L", "meta": "Super_L"}
CALL_TIMEOUT_MS = 20000
MUTTER = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"

xkb = ctypes.CDLL(ctypes.util.find_library("xkbcommon") or "libxkbcommon.so.0")
xkb.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
xkb.xkb_keysym_from_name.restype = ctypes.c_uint32
xkb.xkb_utf32_to_keysym.argtypes = [ctypes.c_uint32]
xkb.xkb_utf32_to_keysym.restype = ctypes.c_uint32
XKB_KEYSYM_CASE_INSENSITIVE = 1


class Failure(Exception):
    pass


def keysym(name):
    value = xkb.xkb_keysym_from_name(name.encode(), 0)
    if value == 0:
        value = xkb.xkb_keysym_from_name(name.encode(), XKB_KEYSYM_CASE_INSENSITIVE)
    if value == 0:
        raise Failure(f"no keysym {name!r}")
    return value


class Session:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        path = self.call(MUTTER, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                         "CreateSession", None, "(o)")[0]
        self.path = path
        self.session("Start")
        self.warm_up()

    def call(self, name, path, interface, method, args, reply=None):
        return self.bus.call_sync(name, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()

    def session(self, method, args=None):
        return self.call(MUTTER, self.path, SESSION, method, args)

    def keysym(self, value, down):
        # Sent without waiting for each answer (the bus keeps their order); sync() waits for
        # all of them at the end of the command.
        self.bus.call(MUTTER, self.path, SESSION, "NotifyKeyboardKeysym",
                      GLib.Variant("(ub)", (value, down)), None, Gio.DBusCallFlags.NONE,
                      CALL_TIMEOUT_MS, None, None, None)

    def sync(self):
        # Answered in mutter's main loop after every call sent before it: mutter has taken
        # them all. (A Ping would be answered by GDBus's own thread, ahead of them.)
        self.call(MUTTER, self.path, "org.freedesktop.DBus.Properties", "Get",
                  GLib.Variant("(ss)", (SESSION, "SessionId")), "(v)")

    def combo(self, text):
        parts = text.split("+")
        # A "+" key itself: "ctrl+plus" names it; a lone "+" is that key.
        names = [MODIFIERS.get(p.lower(), p) for p in parts] if text != "+" else ["plus"]
        syms = [keysym(n) for n in names]
        for s in syms:
            self.keysym(s, True)
        for s in reversed(syms):
            self.keysym(s, False)

    def type(self, text):
        for ch in text:
            value = xkb.xkb_utf32_to_keysym(ord(ch))
            if value == 0:
                raise Failure(f"no keysym for {ch!r}")
            self.keysym(value, True)
            self.keysym(value, False)
            # A client takes a burst of keys as it comes; a completion list that pops up
            # meanwhile takes the keyboard for itself, and keys in flight go astray.
            time.sleep(0.02)

    def shell_pointer(self):
        """[x, y, modifier mask] as the shell has it now."""
        ok, value = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                              GLib.Variant("(s)", ("global.get_pointer()",)), "(bs)")
        if not ok:
            raise Failure("the shell does not tell where the pointer is (not in unsafe mode?)")
        return [int(v) for v in value.strip("[]").split(",")]

    def pointer(self):
        return tuple(self.shell_pointer()[:2])

    def warm_up(self):
        # The session's devices are made in mutter's input thread after Start: a key sent
        # before they exist is lost. Shift, pressed until the shell sees it held, proves them.
        shift_mask = 1
        for down in (True, False):
            self.keysym(keysym("Shift_L"), down)
            end = time.monotonic() + 30
            while bool(self.shell_pointer()[2] & shift_mask) != down:
                if time.monotonic() > end:
                    raise Failure("the shell never saw the session's Shift key")
                time.sleep(0.05)

    def move(self, x, y):
        # The shell reports the position once mutter's input thread has handled a motion:
        # each motion is waited for before the next one is reckoned. Motion that would
        # leave every monitor is clamped to the monitor the pointer is on, so the first one
        # may fall short.
        for _ in range(10):
            here = self.pointer()
            if here == (x, y):
                return
            self.session("NotifyPointerMotionRelative",
                         GLib.Variant("(dd)", (x - here[0], y - here[1])))
            end = time.monotonic() + 10
            while self.pointer() == here and time.monotonic() < end:
                time.sleep(0.02)
        raise Failure(f"the pointer stays at {self.pointer()}, not at ({x}, {y})")

    def button(self, name):
        code = BUTTONS.get(name)
        if code is None:
            raise Failure(f"no button {name!r}")
        self.session("NotifyPointerButton", GLib.Variant("(ib)", (code, True)))
        self.session("NotifyPointerButton", GLib.Variant("(ib)", (code, False)))

    def run(self, line):
        word, _, rest = line.partition(" ")
        if word == "key":
            for combo in rest.split():
                self.combo(combo)
        elif word == "type":
            self.type(rest)
        elif word == "move":
            x, y = (int(v) for v in rest.split())
            self.move(x, y)
        elif word == "click":
            fields = rest.split()
            self.move(int(fields[0]), int(fields[1]))
            self.button(fields[2] if len(fields) > 2 else "left")
        elif word == "button":
            self.button(rest.strip())
        else:
            raise Failure(f"unknown command {word!r}")


def main():
    try:
        session = Session()
    except GLib.Error as e:
        sys.exit(f"mutter_input.py: no remote-desktop session: {e.message}")
    except Failure as e:
        sys.exit(f"mutter_input.py: {e}")
    print("ready", flush=True)
    n = 0
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line:
            continue
        n += 1
        try:
            session.run(line)
            session.sync()
            print(f"done {n}", flush=True)
        except (Failure, ValueError, IndexError) as e:
            print(f"error {n}: {e}", flush=True)
        except GLib.Error as e:
            print(f"error {n}: {e.message}", flush=True)


if __name__ == "__main__":
    main()
