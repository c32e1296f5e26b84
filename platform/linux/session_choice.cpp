// The session choice of session_choice.h.
#include "platform/linux/session_choice.h"

#include <cstdlib>

namespace platform::session {

namespace {

// Turns environment variables into a choice of display session and then of capture method.
// Variables are read through the caller's reader, and this helper makes an unset one look the same
// as an empty one. In both choices a non-empty override is settled first, and detection runs only
// without it.
std::string_view value(const EnvironmentReader& read, const char* name) {
    const char* v = read(name);
    return v ? std::string_view(v) : std::string_view();
}

} // namespace

SessionKind chooseSession(const EnvironmentReader& read) {
    const std::string_view forced = value(read, "QUENVALE_PLATFORM");
    if (!forced.empty()) {
        // The match is exact and case-sensitive: "X11" ends as Invalid and does not fall back to
        // detection.
        if (forced == "x11")
            return SessionKind::X11;
        if (forced == "wayland")
            return SessionKind::Wayland;
        return SessionKind::Invalid;
    }
    if (!value(read, "WAYLAND_DISPLAY").empty() || value(read, "XDG_SESSION_TYPE") == "wayland")
        return SessionKind::Wayland;
    if (!value(read, "DISPLAY").empty())
        return SessionKind::X11;
    return SessionKind::NoDisplay;
}

SessionKind chooseSessionFromEnvironment() {
    return chooseSession([](const char* name) { return std::getenv(name); });
}

CaptureKind chooseCapture(const EnvironmentReader& read, SessionKind session, bool wlrootsCapture) {
    const std::string_view forced = value(read, "QUENVALE_CAPTURE");
    if (!forced.empty())
        return forced == "portal" ? CaptureKind::Portal : CaptureKind::Invalid;
    // Comes after the override, so QUENVALE_CAPTURE=portal also applies to an X11 session.
    if (session != SessionKind::Wayland)
        return CaptureKind::Session;
    if (!wlrootsCapture)
        return CaptureKind::Portal;
    std::string_view desktops = value(read, "XDG_CURRENT_DESKTOP");
    while (!desktops.empty()) {
        const size_t colon = desktops.find(':');
        // Without a colon, substr takes the whole remainder. "ubuntu:GNOME" gives "ubuntu", then
        // "GNOME", which matches; names must be equal, not merely contain the word.
        const std::string_view name = desktops.substr(0, colon);
        if (name == "GNOME" || name == "KDE")
            return CaptureKind::Portal;
        // An empty remainder after the last name ends the loop.
        desktops =
            colon == std::string_view::npos ? std::string_view() : desktops.substr(colon + 1);
    }
    return CaptureKind::Session;
}

std::string_view sessionName(SessionKind kind) {
    switch (kind) {
    case SessionKind::X11:
        return "x11";
    case SessionKind::Wayland:
        return "wayland";
    case SessionKind::NoDisplay:
        return "none";
    case SessionKind::Invalid:
        break;
    }
    return "invalid";
}

} // namespace platform::session
