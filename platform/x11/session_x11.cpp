// Probing the X server for a toolkit's start-up, and handing its connection to the backend.
#include "platform/x11/session_x11.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

namespace platform::x11 {

// The DISPLAY check comes first, so an unset or empty variable gives false without any connection
// attempt.
bool serverReachable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || name[0] == '\0')
        return false;
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so success is read from its error state
    // and the object is disconnected in both cases.
    const bool reachable = !xcb_connection_has_error(probe);
    xcb_disconnect(probe);
    return reachable;
}

bool isXwayland(xcb_connection_t* connection) {
    const char name[] = "XWAYLAND";
    // The length excludes the terminating zero, since X names are counted, not terminated: 8 bytes
    // here.
    const auto reply =
        waitForReply(connection, xcb_query_extension(connection, sizeof name - 1, name),
                     xcb_query_extension_reply);
    // The server replies for an extension it lacks too; `present` makes the difference.
    const bool present = reply && reply->present;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return present || (session && std::string_view(session) == "wayland");
}

int defaultScreenNumber(_XDisplay* display) {
    return display ? DefaultScreen(display) : 0;
}

void shareConnection(xcb_connection_t* connection, int screenNumber) {
    useConnection(connection, screenNumber);
}

void stopSharingConnection() {
    useConnection(nullptr);
}

} // namespace platform::x11
