// What the Linux program needs around the viewer: a Qt process that works in the display's
// own pixels and talks to the same display server as the capture, the capture and hotkey
// providers that fit the session (X11, or a wlroots Wayland compositor), and a clear word to
// the user where there is no screen the program can grab.
#pragma once

#include "platform/linux/session_choice.h"

#include <QApplication>

namespace platform::qt {

// Before the application object: large picture buffers stay with the process between
// refreshes; the toolkit works in device pixels (a 1∶1 view must show the grab pixel for
// pixel, so Qt's scaling for high-density screens stays off) and on the session's display
// server: xcb on X11, Wayland in a Wayland session.
void prepareProcess(session::SessionKind kind);

// Before the application object: 0 when the session's display server can be reached (in a
// Wayland session the capture's own connection is opened here), else the exit code, after
// saying on stderr what is missing.
int reportUnusableSession(session::SessionKind kind);

// Whether an X server can be reached through $DISPLAY.
bool x11Reachable();

// The capture for the session (after reportUnusableSession): session_choice.h's choice from
// the process environment and what the compositor offers.
session::CaptureKind chooseCaptureForSession(session::SessionKind kind);

// The portal capture's word to the user: a message box with `text` (the log line has been
// written already).
void showPortalMessage(const char* text, const char* log);

// Hands Qt's X connection to the capture and the hotkey for the life of the object, so that
// the process is one X client, and installs the X11 providers. usable() is false, after the
// user has been told, on an X server that only mirrors a Wayland session (XWayland), where
// grabs show Wayland windows as black, and on a colour-mapped screen, where Qt cannot draw.
class X11Session {
public:
    // The capture of the X server is installed also when the portal's will replace it.
    explicit X11Session(QApplication& application,
                        session::CaptureKind capture = session::CaptureKind::Session);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool usable() const { return usable_; }

private:
    bool usable_ = false;
};

// Installs the wlroots capture provider for the life of the object. usable() is false,
// after the user has been told what is missing, on a compositor that offers no screen copy
// this program speaks, unless the capture goes through the desktop portal (GNOME, KDE),
// whose provider the caller installs.
class WaylandSession {
public:
    explicit WaylandSession(QApplication& application,
                            session::CaptureKind capture = session::CaptureKind::Session);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool usable() const { return usable_; }

private:
    bool usable_ = false;
};

} // namespace platform::qt
