#!/usr/bin/python3
"""A test backend of the desktop portal (org.freedesktop.impl.portal.ScreenCast) for the real
xdg-desktop-portal frontend: it grants the monitors given on its command line (PipeWire nodes
with their places), stands for the desktop's permission dialog, and records every call. It
serves the desktop's global shortcuts too (shortcuts_backend.py).

    screencast_backend.py --bus-name NAME --log FILE --deny FILE --streams FILE
                          [--refuse FILE] [--rebind FILE] [--hold FILE]

The streams file holds one monitor a line, "NODE,X,Y,W,H", read at each Start: as on a real
desktop, each session gets streams of its own.

Each call is a JSON line in the log: {"call": "SelectSources", "options": {...}}; Start also
says whether the dialog was shown ("dialog": true unless the restore data it handed out
earlier came back) and which parent window it was given. While the file --deny names exists,
the dialog is cancelled by the user; while the file --hold names exists, the dialog stays
up (the user has not answered yet): Start answers once the file is gone.
Sessions closed by the frontend are logged as {"call": "Close", "session": PATH}
("ShortcutsClose" for those of the global shortcuts).
"""
import argparse
import json
import os

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

from shortcuts_backend import GlobalShortcuts

IMPL = "org.freedesktop.impl.portal.ScreenCast"
SESSION = "org.freedesktop.impl.portal.Session"
PROPS = "org.freedesktop.DBus.Properties"
RESTORE_KEY = "quenvale-test-monitors"


def plain(value):
    """D-Bus values as JSON-able Python values."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
        return int(value)
    return str(value)


class Session(dbus.service.Object):
    def __init__(self, backend, path, closed_call):
        super().__init__(backend.bus, path)
        self.backend = backend
        self.path = path
        self.closed_call = closed_call

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.backend.record({"call": self.closed_call, "session": self.path})
        self.backend.session_closed(self.path)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class Backend(GlobalShortcuts):
    def __init__(self, bus, args):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.args = args
        self.sessions = {}
        self.restore = {}  # session path -> restore_data received

    def open_session(self, path, closed_call="Close"):
        self.sessions[path] = Session(self, path, closed_call)

    def close_session(self, path):
        session = self.sessions.pop(path, None)
        if session:
            session.Closed()
            session.remove_from_connection()
        self.session_closed(path)

    def record(self, entry):
        with open(self.args.log, "a") as log:
            log.write(json.dumps(entry) + "\n")

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.open_session(str(session_handle))
        self.record({"call": "CreateSession", "app_id": str(app_id), "options": plain(options)})
        return 0, {"session_id": dbus.String("qv-" + os.path.basename(str(session_handle)))}

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectSources(self, handle, session_handle, app_id, options):
        self.record({"call": "SelectSources", "options": plain(options)})
        if "restore_data" in options:
            self.restore[str(session_handle)] = plain(options["restore_data"])
        return 0, {}

    @dbus.service.method(IMPL, in_signature="oossa{sv}", out_signature="ua{sv}",
                         async_callbacks=("reply", "error"))
    def Start(self, handle, session_handle, app_id, parent_window, options, reply, error):
        restored = self.restore.get(str(session_handle))
        dialog = restored is None or restored[0] != RESTORE_KEY or restored[2] != RESTORE_KEY
        held = dialog and bool(self.args.hold) and os.path.exists(self.args.hold)
        self.record({"call": "Start", "parent_window": str(parent_window), "dialog": dialog,
                     "held": held})

        def answer():
            if self.args.hold and os.path.exists(self.args.hold) and dialog:
                return True  # the user has not answered yet: look again later
            try:
                reply(*self.start_answer(dialog))
            except Exception as e:  # noqa: BLE001 (the caller gets the failure)
                error(e)
            return False

        if answer():
            GLib.timeout_add(50, answer)

    def start_answer(self, dialog):
        """Start's answer once the user has answered the dialog (if one was shown)."""
        denied = dialog and os.path.exists(self.args.deny)
        self.record({"call": "Answer", "denied": denied})
        if denied:
            return 1, {}
        streams = dbus.Array([], signature="(ua{sv})")
        with open(self.args.streams) as lines:
            monitors = [line.strip() for line in lines if line.strip()]
        for s in monitors:
            node, x, y, w, h = (int(v) for v in s.split(","))
            streams.append(dbus.Struct((dbus.UInt32(node), {
                "position": dbus.Struct((dbus.Int32(x), dbus.Int32(y)), signature=None),
                "size": dbus.Struct((dbus.Int32(w), dbus.Int32(h)), signature=None),
                "source_type": dbus.UInt32(1),
            }), signature=None))
        return 0, {
            "streams": streams,
            "persist_mode": dbus.UInt32(2),
            "restore_data": dbus.Struct((RESTORE_KEY, dbus.UInt32(1),
                                         dbus.String(RESTORE_KEY, variant_level=1)),
                                        signature="suv"),
        }

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == "org.freedesktop.impl.portal.GlobalShortcuts":
            return {"version": dbus.UInt32(1)}
        return {"AvailableSourceTypes": dbus.UInt32(1 | 2),
                "AvailableCursorModes": dbus.UInt32(1 | 2 | 4),
                "version": dbus.UInt32(4)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bus-name", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--deny", required=True)
    parser.add_argument("--streams", required=True)
    parser.add_argument("--refuse", default="")
    parser.add_argument("--rebind", default="")
    parser.add_argument("--hold", default="")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = Backend(bus, args)
    name = dbus.service.BusName(args.bus_name, bus)  # noqa: F841 (kept while running)
    backend.record({"call": "ready"})
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
