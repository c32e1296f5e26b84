// The capture provider of desktops whose screens are reached through the ScreenCast portal
// (GNOME, KDE, any compositor without the wlroots capture): the portal session is opened
// once, when the window is first shown, and grabs copy the newest frame of each monitor's
// stream.
#pragma once

#include "platform/providers/capture_provider.h"

#include <QString>

#include <memory>

namespace platform::portal {

// How the provider tells the user what went wrong: `text` for a message box (the program's
// own language), `log` for stderr. Called on the GUI thread, outside any grab.
using Notify = void (*)(const char* text, const char* log);

// The provider's state for the life of the object; the owner installs provider() in the
// capture seam while it lives. Its monitors are the toolkit's screens (the monitor table is built
// from them when the window is), each grabbed from the stream that shows it once the session is
// open. open() opens the session when the main window is shown and active, so that the desktop's
// dialog comes to a window the user sees; until then, and for good when the portal is missing or
// the user says no, grabs give the white picture, the user is told why, and the program
// stays usable.
class PortalCapture {
public:
    explicit PortalCapture(Notify notify);
    // Stops the streams and closes the session (a dialog still up goes with it).
    ~PortalCapture();
    PortalCapture(const PortalCapture&) = delete;
    PortalCapture& operator=(const PortalCapture&) = delete;

    // Opens the session, once (later calls do nothing): the desktop's dialog, unless the
    // stored restore token is accepted, with `parentWindow` as its parent (the portal's
    // "x11:<id>" form; empty for none); the new token stored; the streams started.
    void open(const QString& parentWindow);

    // The table for session::installCapture.
    const session::CaptureProvider& provider() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace platform::portal
