// What the Qt backend needs of the window system beyond Qt, chosen once at start-up with the
// session: the window manager's frame, hiding a window until it is really off the screen,
// and reading in what the display server has already sent. X11 asks the X server
// (x11_window_qt.cpp over platform/x11/window_x11.h); a Wayland compositor is asked through Qt's
// own Wayland connection (wayland_window_qt.cpp).
#pragma once

#include "platform/x11/window_x11.h"

#include <QString>

#include <chrono>
#include <optional>

class QWidget;

namespace platform::qt {

// A frame's widths on each side, in pixels (X11 names them; a compositor counts none).
using FrameExtents = x11::FrameExtents;

struct NativeWindow {
    // The frame the window manager will put around the window (not yet shown), awaited at
    // most `patience`; nullopt when a manager runs but did not say.
    std::optional<FrameExtents> (*frameBeforeMapping)(unsigned long window,
                                                      std::chrono::milliseconds patience) = nullptr;
    // The frame as the manager tells it now; nullopt when it does not.
    std::optional<FrameExtents> (*frameExtents)(unsigned long window) = nullptr;
    // Hides the window and returns once it is off the screen, so that a grab made then does
    // not show it, at most `patience` later.
    void (*hideUntilOffScreen)(QWidget* window, std::chrono::milliseconds patience) = nullptr;
    // Every event the display server sent before this call has arrived.
    void (*roundTrip)() = nullptr;
    // How the desktop portal's dialogs may name the shown window as their parent ("x11:<id>",
    // "wayland:<handle>"), so that the desktop puts them over it; empty when it cannot be named.
    QString (*parentHandle)(QWidget* window) = nullptr;
};

// How long a hidden window or closed menu may take to go off the screen.
inline constexpr std::chrono::milliseconds kUnmapPatience{500};

void useNativeWindow(const NativeWindow* nativeWindow);
// The installed table; before any is installed, one that does nothing but hide.
const NativeWindow& nativeWindow();

} // namespace platform::qt
