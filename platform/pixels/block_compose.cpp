// Composing copied output buffers into a bitmap info block (block_compose.h).
#include "platform/pixels/block_compose.h"

#include "capture/pixel_pack.h"
#include "platform/pixels/pixel_formats.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::pixels {

namespace {

// The part of `placed`'s upright picture that lands in an area of width x height, in the
// area's coordinates; empty when none does.
struct Span2D {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Span2D visiblePart(const PlacedBuffer& placed, int32_t width, int32_t height) {
    int32_t uw = 0, uh = 0;
    uprightSize(placed.buffer.transform, placed.buffer.width, placed.buffer.height, uw, uh);
    return {std::max<int32_t>(0, placed.left), std::max<int32_t>(0, placed.top),
            static_cast<int32_t>(std::min<int64_t>(width, int64_t(placed.left) + uw)),
            static_cast<int32_t>(std::min<int64_t>(height, int64_t(placed.top) + uh))};
}

bool rowCopyable(const CopiedBuffer& b) {
    return (b.format == kXrgb8888 || b.format == kArgb8888) && (b.transform & 7) == 0 && b.data &&
           b.width > 0 && b.height > 0 && b.stride >= int64_t(b.width) * 4;
}

} // namespace

bool composeByPixels(std::span<const PlacedBuffer> buffers, std::span<uint8_t> block) {
    const std::optional<PixelArea> area = writablePixelArea(block);
    if (!area)
        return false;
    // Parts of the area that no output shows stay black.
    std::vector<uint32_t> pixels(size_t(area->width) * size_t(area->height), 0u);
    const Picture picture{pixels.data(), area->width, area->height};
    for (const PlacedBuffer& p : buffers)
        if (!drawUpright(p.buffer, p.left, p.top, picture))
            return false;
    packTopDownPixels(pixels.data(), area->width, block);
    return true;
}

bool composeByRows(std::span<const PlacedBuffer> buffers, std::span<uint8_t> block) {
    const std::optional<PixelArea> area = writablePixelArea(block);
    if (!area || infoBitCount(block) != 32 ||
        !std::all_of(buffers.begin(), buffers.end(),
                     [](const PlacedBuffer& p) { return rowCopyable(p.buffer); }))
        return false;
    const auto [width, height, stride, offset] = *area;
    std::vector<Span2D> parts;
    for (const PlacedBuffer& p : buffers)
        parts.push_back(visiblePart(p, width, height));

    // A 32-bit row has no padding: black is written only where no output reaches, so that
    // each byte is written once, or twice where outputs overlap.
    std::vector<std::pair<int32_t, int32_t>> covered;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = block.data() + offset + size_t(height - 1 - y) * size_t(stride);
        covered.clear();
        for (const Span2D& s : parts)
            if (!s.empty() && s.y0 <= y && y < s.y1)
                covered.emplace_back(s.x0, s.x1);
        std::sort(covered.begin(), covered.end());
        int32_t x = 0;
        for (const auto& [from, to] : covered) {
            if (from > x)
                std::memset(row + size_t(x) * 4, 0, size_t(from - x) * 4);
            x = std::max(x, to);
        }
        if (x < width)
            std::memset(row + size_t(x) * 4, 0, size_t(width - x) * 4);
    }

    for (size_t i = 0; i < buffers.size(); ++i) {
        const CopiedBuffer& b = buffers[i].buffer;
        const Span2D& s = parts[i];
        if (s.empty())
            continue;
        const size_t count = size_t(s.x1 - s.x0);
        for (int32_t y = s.y0; y < s.y1; ++y) {
            const int64_t bufferY = int64_t(y) - buffers[i].top;
            const int64_t r = b.yInverted ? b.height - 1 - bufferY : bufferY;
            const uint8_t* src =
                b.data + size_t(r) * size_t(b.stride) + size_t(int64_t(s.x0) - buffers[i].left) * 4;
            uint8_t* dst =
                block.data() + offset + size_t(height - 1 - y) * size_t(stride) + size_t(s.x0) * 4;
            std::memcpy(dst, src, count * 4);
            // The buffer's X or alpha byte is the block's reserved 0.
            for (size_t k = 3; k < count * 4; k += 4)
                dst[k] = 0;
        }
    }
    return true;
}

bool composeIntoBlock(std::span<const PlacedBuffer> buffers, std::span<uint8_t> block) {
    return composeByRows(buffers, block) || composeByPixels(buffers, block);
}

} // namespace platform::pixels
