// The one X connection of the Linux backend. Capture and hotkey talk through it; by default
// it is opened from $DISPLAY on first use and kept for the life of the process, but the Qt
// program hands in Qt's own connection so that the whole process is one X client.
#pragma once

#include <xcb/xcb.h>

namespace platform::x11 {

// The connection and the screen whose root window the backend works on. connection is
// nullptr (and screen too) when no X server can be reached.
struct Display {
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
};

// The current display, connecting from $DISPLAY if nothing was handed in. A connection of
// our own that has broken (server gone) is dropped and opened again on the next call.
Display display();

// Makes the backend use `connection` (not owned: never closed here) and its screen
// `screenNumber` from now on. The caller keeps it open until it calls useConnection(nullptr),
// which drops it and makes the backend open its own connection again when next needed.
void useConnection(xcb_connection_t* connection, int screenNumber = 0);

// Resources that live on the server for one connection (SHM segments, key grabs) register
// a release function: it is called with the connection just before the backend stops using
// it, so that it can still talk to the server, and with `talk` false when the connection is
// no longer usable (broken), when only local resources may be released.
using ReleaseHook = void (*)(xcb_connection_t* connection, bool talk);
void addReleaseHook(ReleaseHook hook);
void removeReleaseHook(ReleaseHook hook);

} // namespace platform::x11
