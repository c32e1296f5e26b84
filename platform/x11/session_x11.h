// What a toolkit's start-up on X11 asks of the backend: whether a server can be reached,
// what kind of server the toolkit connected to, and sharing the toolkit's own connection
// with the capture and the hotkey so that the process is one X client. The xcb and Xlib
// types are only named here: a toolkit hands on the pointers it holds.
#pragma once

struct xcb_connection_t;
struct _XDisplay;

namespace platform::x11 {

// Whether an X server answers at $DISPLAY (a connection made and closed again).
bool serverReachable();

// Whether the server only mirrors a Wayland session (XWayland), where grabs show Wayland
// windows as black: it carries the XWAYLAND extension, or the session says it is Wayland.
bool isXwayland(xcb_connection_t* connection);

// The screen an Xlib display was opened on (its default screen); 0 without one.
int defaultScreenNumber(_XDisplay* display);

// Whether the root visual of screen `screenNumber` is true colour (TrueColor or
// DirectColor), the only kind a toolkit such as Qt draws on.
bool trueColourRoot(xcb_connection_t* connection, int screenNumber);

// The backend works on `connection` (not owned) and its screen `screenNumber` until
// stopSharingConnection, which releases everything it holds on the server (key grabs, SHM
// segments) while the connection still works. The owner closes it only after that.
void shareConnection(xcb_connection_t* connection, int screenNumber);
void stopSharingConnection();

} // namespace platform::x11
