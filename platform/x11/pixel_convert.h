// Turning root-window pixels into the pixel rows of a bitmap info block: any pixel format
// of pixel_format.h into any block depth (32, 24, 16 bits; 8, 4 and 1 bits as the nearest
// entries of the block's colour table), bottom-up, with everything outside the monitors
// black. Pure code: the grab (screen_x11.cpp) fetches the pixels, this places them.
#pragma once

#include "platform/screen.h"
#include "platform/x11/pixel_format.h"
#include "platform/x11/visibility.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::x11 {

// Root pixels as they came from the server: top-down rows `stride` bytes apart, holding the
// root rectangle `area`. An empty area (and no data) when the picture lies wholly outside
// the root.
struct RootPixels {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    ScreenRect area;
};

// Writes every byte of the pixel rows of `block` (padding and the unused low bits of a row's
// last byte included, as 0) with the picture whose top-left corner is the root point
// (left, top): the pixels of `image` where `visibility` (made for the same picture) shows a
// monitor, black everywhere else. The block's header must describe a supported depth and
// the block must hold all of its rows.
void writePictureRows(const PixelFormat& format, const RootPixels& image, Visibility& visibility,
                      int32_t left, int32_t top, std::span<uint8_t> block);

} // namespace platform::x11
