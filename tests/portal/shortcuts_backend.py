"""The desktop's global shortcuts (org.freedesktop.impl.portal.GlobalShortcuts) for the test
backend of the portal (screencast_backend.py), whose object serves them beside its
ScreenCast: CreateSession, BindShortcuts (recording the preferred trigger asked for),
ListShortcuts, and on commands of the test the signals a desktop sends:

    dbus-send --session --dest=BUS_NAME /org/freedesktop/portal/desktop \\
        org.quenvale.Test.Activate string:SHORTCUT_ID        (a press: Activated)
        org.quenvale.Test.Rebind string:SHORTCUT_ID string:WORDS
                            (the user bound it anew in the settings: ShortcutsChanged)
        org.quenvale.Test.CloseShortcutSessions              (Session.Closed)

A bound shortcut's trigger_description is its preferred trigger as KDE writes it
("CTRL+ALT+j" -> "Ctrl+Alt+J"). The file --refuse names (read at each BindShortcuts) holds
the keys the desktop will not bind, one a line ("j"): a shortcut whose preferred trigger ends
in one of them comes back without a trigger_description, as from a desktop where another
program holds that key. The file --rebind names holds lines "KEY WORDS" ("j Meta+Shift+S"):
a shortcut asked for with that key is bound to WORDS instead, as when the user picks another
combination in the desktop's dialog.
"""
import os
import time

import dbus
import dbus.service

IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
NAMES = {"CTRL": "Ctrl", "ALT": "Alt", "SHIFT": "Shift", "LOGO": "Meta"}


def kde_words(trigger):
    """A preferred trigger in the words KDE reports for it: CTRL+ALT+j -> Ctrl+Alt+J."""
    return "+".join(NAMES.get(k.upper(), k.upper()) for k in trigger.split("+"))
TEST = "org.quenvale.Test"


class GlobalShortcuts(dbus.service.Object):
    """The interface's methods, for a backend object that provides args, record(entry),
    open_session(path, closed_call) (the session object the frontend closes, which logs
    closed_call then and calls session_closed(path)) and close_session(path) (the desktop
    ends the session: its Closed signal)."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.bound = {}  # session path -> a(sa{sv}) of the shortcuts bound there

    def rebound_keys(self):
        if not self.args.rebind or not os.path.exists(self.args.rebind):
            return {}
        with open(self.args.rebind) as lines:
            pairs = [line.strip().split(" ", 1) for line in lines if line.strip()]
        return {key.lower(): words for key, words in pairs}

    def refused_keys(self):
        if not self.args.refuse or not os.path.exists(self.args.refuse):
            return set()
        with open(self.args.refuse) as lines:
            return {line.strip().lower() for line in lines if line.strip()}

    # CreateSession is also a ScreenCast method of the backend's class: dbus-python finds a
    # method by the interface it is called on, along the classes' order.
    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.open_session(str(session_handle), "ShortcutsClose")
        self.record({"call": "ShortcutsCreateSession", "app_id": str(app_id)})
        return 0, {}

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        refused = self.refused_keys()
        rebound = self.rebound_keys()
        answered = dbus.Array([], signature="(sa{sv})")
        asked = []
        for name, properties in shortcuts:
            trigger = str(properties.get("preferred_trigger", ""))
            asked.append({"id": str(name), "preferred_trigger": trigger,
                          "description": str(properties.get("description", ""))})
            key = trigger.split("+")[-1].lower()
            given = "" if key in refused else rebound.get(key, kde_words(trigger))
            answered.append(dbus.Struct((name, {
                "description": dbus.String(properties.get("description", "")),
                "trigger_description": dbus.String(given),
            }), signature="sa{sv}"))
        self.record({"call": "BindShortcuts", "session": str(session_handle),
                     "shortcuts": asked})
        if any(str(s[1]["trigger_description"]) for s in answered):
            self.bound[str(session_handle)] = answered
        return 0, {"shortcuts": answered}

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        self.record({"call": "ListShortcuts", "session": str(session_handle)})
        return 0, {"shortcuts": self.bound.get(str(session_handle),
                                               dbus.Array([], signature="(sa{sv})"))}

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    @dbus.service.method(TEST, in_signature="ss", out_signature="u")
    def Rebind(self, shortcut_id, words):
        """The user bound the shortcut to WORDS in the desktop's settings, in every open
        session that has it."""
        changed = []
        for path, shortcuts in self.bound.items():
            for s in shortcuts:
                if str(s[0]) == shortcut_id:
                    s[1]["trigger_description"] = dbus.String(words)
                    changed.append(path)
        for path in changed:
            self.ShortcutsChanged(dbus.ObjectPath(path), self.bound[path])
        self.record({"call": "Rebind", "shortcut": str(shortcut_id), "sessions": changed})
        return len(changed)

    @dbus.service.method(TEST, in_signature="", out_signature="u")
    def CloseShortcutSessions(self):
        """The desktop ends every open session that has shortcuts bound."""
        paths = list(self.bound)
        for path in paths:
            self.close_session(path)
        self.record({"call": "CloseShortcutSessions", "sessions": paths})
        return len(paths)

    def session_closed(self, path):
        self.bound.pop(path, None)

    @dbus.service.method(TEST, in_signature="s", out_signature="u")
    def Activate(self, shortcut_id):
        """A press of the shortcut, in every open session that has it bound."""
        sessions = [path for path, shortcuts in self.bound.items()
                    if any(str(s[0]) == shortcut_id for s in shortcuts)]
        for path in sessions:
            self.Activated(dbus.ObjectPath(path), shortcut_id,
                           dbus.UInt64(int(time.monotonic() * 1000)),
                           dbus.Dictionary({}, signature="sv"))
        self.record({"call": "Activate", "shortcut": str(shortcut_id), "sessions": sessions})
        return len(sessions)
