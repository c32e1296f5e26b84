// The X11 capture provider: RandR monitors, the root visual's pixel size as the display
// depth, and copies of root-window areas, as platform/screen.h describes them. The session
// (platform/linux/capture_provider.h) points the screen seam at these on an X11 session.
#pragma once

#include "platform/linux/capture_provider.h"
#include "platform/screen.h"

namespace platform::x11 {

void enumerateScreens(ScreenReport report, void* context);
int32_t displayBitCount();
bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block);

// The table of the three, for session::installCapture.
const session::CaptureProvider* captureProvider();

} // namespace platform::x11
