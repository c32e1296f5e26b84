// The recording fake's screen: monitors, depth and pixels set by the test.
#include "platform/fake/fake_screen.h"

#include "capture/pixel_pack.h"

namespace fake {

// Simulates a screen whose content is computed per point, so a captured block can be checked pixel
// by pixel. The single ScreenState holds both what the test configures and what the capture asked
// for. copyScreenArea reads size and depth from the block's own header, asks the pixel function
// for each point, and packs the result row by row.
uint32_t screenPointColour(int32_t x, int32_t y) {
    const uint32_t r = static_cast<uint32_t>(x) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(y) & 0xFF;
    // The point (300, 500) gives red 44, green 244 and blue 0x11. Colours repeat every 4096 pixels
    // on either axis; the unsigned casts make negative coordinates wrap the same way.
    const uint32_t b =
        (((static_cast<uint32_t>(x) >> 8) & 0xF) << 4) | ((static_cast<uint32_t>(y) >> 8) & 0xF);
    return (r << 16) | (g << 8) | b;
}

ScreenState& screen() {
    static ScreenState state = [] {
        ScreenState s;
        s.monitors = {{0, 0, 1920, 1080}};
        s.pixel = screenPointColour;
        return s;
    }();
    return state;
}

void resetScreen() {
    ScreenState fresh;
    fresh.monitors = {{0, 0, 1920, 1080}};
    fresh.pixel = screenPointColour;
    // Assigns into the same object, so references from screen() stay valid while counters and
    // recorded copies start over.
    screen() = std::move(fresh);
}

} // namespace fake

namespace platform {

void enumerateScreens(ScreenReport report, void* context) {
    auto& s = fake::screen();
    ++s.enumerations;
    for (const auto& m : s.monitors)
        if (!report(m, context))
            break;
}

int32_t currentDisplayBitCount() {
    auto& s = fake::screen();
    ++s.depthQueries;
    return s.bitCount;
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    auto& s = fake::screen();
    const int32_t width = pixelWidth(block);
    const int32_t height = pixelHeight(block);
    // Recorded before any check, so refused copies are listed too.
    s.copies.push_back({left, top, width, height, infoBitCount(block)});
    if (s.failCopies || width <= 0 || height <= 0)
        return false;

    // Points outside every monitor read as black, as on a real desktop.
    auto onScreen = [&s](int32_t x, int32_t y) {
        // Right and bottom are exclusive: a monitor from 0 to 1920 covers x up to 1919.
        for (const auto& m : s.monitors)
            if (x >= m.left && x < m.right && y >= m.top && y < m.bottom)
                return true;
        return false;
    };
    RowPacker packer(block);
    std::vector<uint32_t> line(static_cast<size_t>(width));
    const int32_t stride = pixelStride(block);
    const int32_t offset = pixelOffset(block);
    if (block.size() < size_t(offset) + size_t(stride) * size_t(height))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = left + x, sy = top + y;
            line[static_cast<size_t>(x)] = onScreen(sx, sy) && s.pixel ? s.pixel(sx, sy) : 0;
        }
        // Rows are stored bottom-up: with height 3, the top screen line y = 0 goes to stored row
        // 2.
        uint8_t* row = block.data() + offset + size_t(height - 1 - y) * size_t(stride);
        packer.pack(line.data(), width, row);
        zeroRowPadding(row, width, packer.bitCount(), stride);
    }
    return true;
}

} // namespace platform
