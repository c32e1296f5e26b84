// The capture provider of desktops whose screens are reached through the ScreenCast portal
// (GNOME, KDE, any compositor without the wlroots capture): the portal session is opened
// once, at start-up, the monitors are its streams, and grabs copy the newest frame of each.
#pragma once

#include <memory>

namespace platform::portal {

// How the provider tells the user what went wrong: `text` for a message box (the program's
// own language), `log` for stderr. Called on the GUI thread, outside any grab.
using Notify = void (*)(const char* text, const char* log);

// Opens the session (the desktop's dialog, at most once per run, unless the stored token is
// accepted), stores the new restore token, starts the streams and installs the provider
// for the life of the object, in place of the one installed before. When the portal is
// missing or the user says no, the user is told and the provider has no monitors: the
// program stays usable, its grabs give the white picture.
class PortalCapture {
public:
    explicit PortalCapture(Notify notify);
    // Puts the earlier provider back, stops the streams and closes the session.
    ~PortalCapture();
    PortalCapture(const PortalCapture&) = delete;
    PortalCapture& operator=(const PortalCapture&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace platform::portal
