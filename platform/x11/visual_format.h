// The root window's pixel format as the server describes it: its pixmap format (bits per
// pixel, padding), the image byte and bit order, and the root visual's channel masks or,
// for a colour-mapped visual, the colours of the default colormap.
#pragma once

#include "platform/x11/pixel_format.h"
#include "platform/x11/x11_connection.h"

#include <optional>

namespace platform::x11 {

// Bits per pixel of the root depth's pixmap format; 0 when the server names none.
int32_t rootBitsPerPixel(const Display& d);

// The root's pixel format; nullopt when the server does not describe it fully or no picture
// can be made of it (PixelFormat::usable).
std::optional<PixelFormat> readRootFormat(const Display& d);

} // namespace platform::x11
