// The X11 screen provider: what the capture core needs of the screen (platform/screen.h),
// answered on the backend's X connection (x11_connection.h). Plain functions, so that a
// program choosing among screen providers at run time can hold them in its table;
// seam_x11.cpp binds them to platform/screen.h where X11 is the only provider, and the
// Linux program installs their table (platform/providers/capture_provider.h) on an X11 session.
#pragma once

#include "platform/providers/capture_provider.h"
#include "platform/screen.h"

#include <cstdint>
#include <span>

namespace platform::x11 {

// The RandR monitors in the server's order (the primary one first), else the whole root.
void enumerateScreens(ScreenReport report, void* context);

// Bits per pixel of the root's pixmap format; 0 without a display.
int32_t displayBitCount();

// platform::copyScreenArea: the root's pixels of the area (MIT-SHM, else GetImage), black
// outside every monitor, converted to the block's depth and bottom-up rows.
bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block);

// The table of the three, for session::installCapture.
const session::CaptureProvider* captureProvider();

} // namespace platform::x11
