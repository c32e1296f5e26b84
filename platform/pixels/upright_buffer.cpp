// Upright drawing of copied buffers (upright_buffer.h).
#include "platform/pixels/upright_buffer.h"

#include "platform/pixels/pixel_formats.h"

#include <algorithm>

namespace platform::pixels {

namespace {

bool turnedSideways(int32_t transform) {
    return (transform & 1) != 0;
}

int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

void uprightSize(int32_t transform, int32_t width, int32_t height, int32_t& uprightWidth,
                 int32_t& uprightHeight) {
    uprightWidth = turnedSideways(transform) ? height : width;
    uprightHeight = turnedSideways(transform) ? width : height;
}

PixelPoint bufferPixelOf(int32_t transform, int32_t width, int32_t height, int32_t x, int32_t y) {
    // The buffer holds the picture as the panel shows it: the upright picture turned by the
    // transform (checked against sway with a turned output showing a marked picture).
    const int32_t w = width - 1, h = height - 1;
    switch (transform & 7) {
    case 0:
        return {x, y};
    case 1: // 90
        return {y, h - x};
    case 2: // 180
        return {w - x, h - y};
    case 3: // 270
        return {w - y, x};
    case 4: // flipped
        return {w - x, y};
    case 5: // flipped 90
        return {y, x};
    case 6: // flipped 180
        return {x, h - y};
    default: // flipped 270
        return {w - y, h - x};
    }
}

bool drawUpright(const CopiedBuffer& buffer, int32_t left, int32_t top, Picture picture) {
    const int bytes = bytesPerPixel(buffer.format);
    if (bytes == 0 || !buffer.data || buffer.width <= 0 || buffer.height <= 0 ||
        buffer.stride < int64_t(buffer.width) * bytes)
        return false;
    int32_t uw = 0, uh = 0;
    uprightSize(buffer.transform, buffer.width, buffer.height, uw, uh);
    // The upright area that lands inside the picture.
    const int32_t x0 = std::max(0, -left), y0 = std::max(0, -top);
    const int32_t x1 = clampToInt32(std::min<int64_t>(uw, int64_t(picture.width) - left));
    const int32_t y1 = clampToInt32(std::min<int64_t>(uh, int64_t(picture.height) - top));
    if (x0 >= x1 || y0 >= y1)
        return true;
    auto bufferRow = [&buffer](int32_t row) {
        const int32_t r = buffer.yInverted ? buffer.height - 1 - row : row;
        return buffer.data + size_t(r) * size_t(buffer.stride);
    };
    uint32_t* const out = picture.pixels;
    const size_t pw = size_t(picture.width);
    if ((buffer.transform & 7) == 0) {
        // The usual case: whole rows, converted straight into the picture.
        for (int32_t y = y0; y < y1; ++y)
            convertRow(buffer.format, bufferRow(y) + size_t(x0) * size_t(bytes), x1 - x0,
                       out + size_t(top + y) * pw + size_t(left + x0));
        return true;
    }
    // Turned or mirrored: each upright pixel is fetched from its place in the buffer.
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const PixelPoint b = bufferPixelOf(buffer.transform, buffer.width, buffer.height, x, y);
            uint32_t colour = 0;
            convertRow(buffer.format, bufferRow(b.y) + size_t(b.x) * size_t(bytes), 1, &colour);
            out[size_t(top + y) * pw + size_t(left + x)] = colour;
        }
    return true;
}

} // namespace platform::pixels
