// What the Linux program needs around the viewer: a Qt process that works in the X
// server's own pixels, Qt's X connection shared with the capture and the hotkey, and a
// clear word to the user where there is no X11 screen to grab.
#pragma once

#include <QApplication>

namespace platform::qt {

// Before the application object: large picture buffers stay with the process between
// refreshes; the toolkit works in device pixels (a 1∶1 view must show
// the grab pixel for pixel, so Qt's scaling for high-density screens stays off) and, when
// an X display is named, on X11 (never as a Wayland client, whose screen X cannot grab).
void prepareProcess();

// Whether an X server can be reached through $DISPLAY.
bool x11Reachable();

// Tells the user that the program needs an X11 session, on stderr and, where a Wayland
// session can show one, in a message box; the program's exit code.
int reportNoX11(int argc, char** argv);

// Hands Qt's X connection to the capture and the hotkey for the life of the object, so that
// the process is one X client. usable() is false, after the user has been told, on an X
// server that only mirrors a Wayland session (XWayland), where grabs show Wayland windows
// as black, and on a colour-mapped screen, where Qt cannot draw.
class X11Session {
public:
    explicit X11Session(QApplication& application);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool usable() const { return usable_; }

private:
    bool usable_ = false;
};

} // namespace platform::qt
