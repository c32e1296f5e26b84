// What Qt does not tell about a top-level window on X11, asked of the server directly on
// Qt's own connection: the window manager's frame, and when the window has really left the
// screen.
#pragma once

#include "platform/qt/native_window_qt.h"

#include <QMargins>

#include <chrono>
#include <optional>

namespace platform::qt::x11window {

// The frame the window manager will put around `window` (not yet mapped): asked with
// _NET_REQUEST_FRAME_EXTENTS and awaited until `patience` has passed. No frame (zero
// margins) when no window manager runs; nullopt when one runs but did not say.
std::optional<QMargins> frameBeforeMapping(unsigned long window,
                                           std::chrono::milliseconds patience);

// The frame as _NET_FRAME_EXTENTS tells it now; nullopt when the property is not there.
std::optional<QMargins> frameExtents(unsigned long window);

// The window that holds `window` directly under the root: the manager's frame, or the window
// itself when nobody reparented it.
unsigned long outermostWindow(unsigned long window);

// Waits until `outer` is no longer viewable (or is gone), at most `patience`. With a
// compositor running, then also waits for the frame it composes next, which no longer holds
// the window.
void waitUntilOffScreen(unsigned long outer, std::chrono::milliseconds patience);

// Waits until the window manager has let go of the hidden `window`, at most `patience`: it
// is a child of the root again and its WM_STATE is gone or Withdrawn. Mapping it before
// that is a request the manager may drop while it is still unmanaging the window (the
// window then stays off the screen for good), which is why the X rules for clients say to
// wait for it. At once when no manager runs.
void waitUntilWithdrawn(unsigned long window, std::chrono::milliseconds patience);

// One round trip: every event the server sent before it has arrived.
void roundTrip();

// These as the window-system table of an X11 session.
const NativeWindow* nativeWindow();

} // namespace platform::qt::x11window
