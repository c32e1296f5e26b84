// A buffer of pixels as a screen copy or a video frame hands it out, in the monitor's own
// pixels before its transform (wl_output's and PipeWire's transforms number the same
// turns), and how it turns upright into a top-down picture. Shared by the wlroots screen
// copy and the desktop portal's PipeWire streams. Pure code: tested without a compositor.
#pragma once

#include <cstdint>

namespace platform::pixels {

// Transforms: 0 normal, 1 90, 2 180, 3 270 degrees, 4 flipped, 5 ... 7 flipped and turned.
// The upright size of a buffer of width x height copied from a monitor with `transform`.
void uprightSize(int32_t transform, int32_t width, int32_t height, int32_t& uprightWidth,
                 int32_t& uprightHeight);

struct PixelPoint {
    int32_t x = 0, y = 0;
};

// The buffer pixel (of a width x height buffer, rows top-down) that shows upright pixel
// (x, y) of a monitor with `transform`.
PixelPoint bufferPixelOf(int32_t transform, int32_t width, int32_t height, int32_t x, int32_t y);

// One copied buffer, as the compositor filled it.
struct CopiedBuffer {
    const uint8_t* data = nullptr;
    uint32_t format = 0; // pixel_formats.h
    int32_t width = 0, height = 0, stride = 0;
    bool yInverted = false; // rows bottom-up
    int32_t transform = 0;
};

// A top-down picture of 0x00RRGGBB pixels.
struct Picture {
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
};

// Draws the buffer upright into the picture with its top-left corner at (left, top) of the
// picture, clipped to it. False, with nothing drawn, for a format that cannot be read or a
// buffer whose stride is too small for its width.
bool drawUpright(const CopiedBuffer& buffer, int32_t left, int32_t top, Picture picture);

} // namespace platform::pixels
