// The capture provider of wlroots Wayland compositors: the outputs in the compositor's
// order with their xdg-output positions, depth 32, and copies of areas into wl_shm buffers,
// composed at each output's place. The copies go through the standard capture
// (ext-image-copy-capture-v1 with output sources) where the compositor offers it, else
// through wlroots' own screen copy (zwlr_screencopy_manager_v1); the two share the buffers,
// the formats and the placing (wayland_connection.h).
#pragma once

#include "platform/providers/capture_provider.h"

#include <string>

namespace platform::wayland {

// What connect() found.
enum class ConnectResult {
    Ready,        // outputs known, a capture protocol offered
    NoCompositor, // no Wayland display could be reached
    NoScreenCopy, // the compositor offers no capture protocol this program speaks
};

// Opens the provider's own connection to the compositor of $WAYLAND_DISPLAY and learns its
// outputs, once; later calls return the first result. `detail` gets a sentence in English
// for the log.
//
// The connection is a second one beside Qt's: its event queue is ours alone, so a grab can
// wait for the compositor's answer with a deadline, reading only its own events, without
// running Qt's event handlers (a grab is called from inside the program's own handlers,
// which must not be re-entered) and without Qt's dispatching stealing our events.
ConnectResult connect(std::string& detail);

// The table for session::installCapture (after connect() returned Ready).
const session::CaptureProvider* captureProvider();

// The manager interface grabs copy through ("ext_image_copy_capture_manager_v1" or
// "zwlr_screencopy_manager_v1"), once connect() returned Ready; nullptr before. With
// QUENVALE_DEBUG set the first grab names it on stderr as well.
const char* captureProtocol();

// Ends the connection (at the end of the process; after it the provider has no outputs).
void disconnect();

} // namespace platform::wayland
