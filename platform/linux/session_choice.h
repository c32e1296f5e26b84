// Which kind of session the Linux program runs in, decided from the environment alone, so
// that the choice can be tested as a table and the user can override it.
#pragma once

#include <functional>
#include <string_view>

namespace platform::session {

enum class SessionKind {
    X11,       // an X server of its own: xcb capture, X key grabs, Qt on xcb
    Wayland,   // a Wayland compositor: Qt as a Wayland client, capture by Wayland protocols
    NoDisplay, // no display at all
    Invalid,   // QUENVALE_PLATFORM names neither x11 nor wayland
};

// Reads a variable of the environment; nullptr when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// QUENVALE_PLATFORM=x11|wayland decides when set (any other non-empty value is Invalid).
// Otherwise a session with WAYLAND_DISPLAY, or with XDG_SESSION_TYPE=wayland, is Wayland,
// also when DISPLAY names the compositor's XWayland server: X11 clients there see Wayland
// windows as black. Otherwise DISPLAY makes it X11, and nothing makes it NoDisplay. No other
// variable is read.
SessionKind chooseSession(const EnvironmentReader& read);

// The same, from the process environment.
SessionKind chooseSessionFromEnvironment();

std::string_view sessionName(SessionKind kind);

enum class CaptureKind {
    Session, // the session's own: xcb on X11, the wlroots screen copy on Wayland
    Portal,  // the desktop portal's ScreenCast and PipeWire
    Invalid, // QUENVALE_CAPTURE names something other than portal
};

// QUENVALE_CAPTURE=portal forces the portal (any other non-empty value is Invalid).
// Otherwise a Wayland session takes the portal on GNOME and KDE (XDG_CURRENT_DESKTOP, a
// colon-separated list, names either) and wherever the compositor offers no wlroots screen
// copy (`wlrootsCapture` false); every other session captures on its own.
CaptureKind chooseCapture(const EnvironmentReader& read, SessionKind session, bool wlrootsCapture);

} // namespace platform::session
