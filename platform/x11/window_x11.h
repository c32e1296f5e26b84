// What a toolkit does not tell about a top-level window on X11, asked of the server directly
// on the backend's connection (the toolkit's own, handed over at start-up): the window
// manager's frame, and when the window has really left the screen. Windows are X window
// ids; nothing here depends on the toolkit.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform::x11 {

// The widths of a window manager's frame on each side, in pixels.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager will put around `window` (not yet mapped): asked with
// _NET_REQUEST_FRAME_EXTENTS and awaited until `patience` has passed. No frame (zero
// margins) when no window manager runs; nullopt when one runs but did not say.
std::optional<FrameExtents> frameBeforeMapping(unsigned long window,
                                               std::chrono::milliseconds patience);

// The frame as _NET_FRAME_EXTENTS tells it now; nullopt when the property is not there.
std::optional<FrameExtents> frameExtents(unsigned long window);

// The window that holds `window` directly under the root: the manager's frame, or the window
// itself when nobody reparented it.
unsigned long outermostWindow(unsigned long window);

// Waits until `outer` is no longer viewable (or is gone), at most `patience`. With a
// compositor running, then also waits for the frame it composes next, which no longer holds
// the window, two frame times at `refreshHertz` (the screen's refresh rate, 60 when unknown).
void waitUntilOffScreen(unsigned long outer, std::chrono::milliseconds patience,
                        double refreshHertz);

// Waits until the window manager has let go of the hidden `window`, at most `patience`: it
// is a child of the root again and its WM_STATE is gone or Withdrawn. Mapping it before
// that is a request the manager may drop while it is still unmanaging the window (the
// window then stays off the screen for good), which is why the X rules for clients say to
// wait for it. At once when no manager runs.
void waitUntilWithdrawn(unsigned long window, std::chrono::milliseconds patience);

// One round trip: every event the server sent before it has arrived.
void roundTrip();

} // namespace platform::x11
