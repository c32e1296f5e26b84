// Output rectangles from xdg-output positions and mode sizes, and copied buffers drawn
// upright at their place: turned and mirrored outputs, rows stored bottom-up, clipping.
#include "platform/wayland/output_geometry.h"
#include "platform/wayland/shm_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::wayland;

TEST(OutputGeometry, MonitorRectangles) {
    struct Row {
        const char* what;
        OutputGeometry output;
        platform::ScreenRect expected;
    };
    const Row rows[] = {
        {"plain", {0, 0, 1920, 1080, 0}, {0, 0, 1920, 1080}},
        {"right of another", {1920, 0, 1280, 1024, 0}, {1920, 0, 3200, 1024}},
        {"left of the first: negative", {-1280, 0, 1280, 1024, 0}, {-1280, 0, 0, 1024}},
        {"above: negative", {448, -768, 1024, 768, 0}, {448, -768, 1472, 0}},
        {"turned 90: upright size", {0, 0, 1920, 1080, 1}, {0, 0, 1080, 1920}},
        {"turned 180", {10, 20, 1920, 1080, 2}, {10, 20, 1930, 1100}},
        {"flipped 270", {0, 0, 1280, 1024, 7}, {0, 0, 1024, 1280}},
        // Scaled by 2: the logical position, but every pixel of the output.
        {"scaled output keeps its pixels", {1920, 0, 3840, 2160, 0}, {1920, 0, 5760, 2160}},
        {"no mode known", {5, 5, 0, 0, 0}, {5, 5, 5, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const platform::ScreenRect r = monitorRect(row.output);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
}

// A 3 x 2 buffer whose pixel (x, y) has the colour 0x0000yx + 0x11.
std::vector<uint8_t> numberedBuffer(int width, int height, bool bottomUp) {
    std::vector<uint8_t> bytes(size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int row = bottomUp ? height - 1 - y : y;
            uint8_t* p = bytes.data() + size_t((row * width + x) * 4);
            p[0] = static_cast<uint8_t>(0x11 + y * 16 + x); // blue
            p[3] = 0xFF;
        }
    return bytes;
}

uint32_t colourOf(int x, int y) {
    return uint32_t(0x11 + y * 16 + x);
}

// The upright picture of a 3 x 2 buffer, pixel by pixel, for each transform: the buffer
// pixel each upright pixel shows (as "colourOf(x, y)"), rows top-down.
TEST(OutputGeometry, TurnedAndMirroredBuffersComeOutUpright) {
    struct Row {
        int32_t transform;
        int width, height;              // upright
        std::vector<uint32_t> expected; // upright pixels
    };
    const auto c = colourOf;
    const Row rows[] = {
        {0, 3, 2, {c(0, 0), c(1, 0), c(2, 0), c(0, 1), c(1, 1), c(2, 1)}},
        {1, 2, 3, {c(0, 1), c(0, 0), c(1, 1), c(1, 0), c(2, 1), c(2, 0)}},
        {2, 3, 2, {c(2, 1), c(1, 1), c(0, 1), c(2, 0), c(1, 0), c(0, 0)}},
        {3, 2, 3, {c(2, 0), c(2, 1), c(1, 0), c(1, 1), c(0, 0), c(0, 1)}},
        {4, 3, 2, {c(2, 0), c(1, 0), c(0, 0), c(2, 1), c(1, 1), c(0, 1)}},
        {5, 2, 3, {c(0, 0), c(0, 1), c(1, 0), c(1, 1), c(2, 0), c(2, 1)}},
        {6, 3, 2, {c(0, 1), c(1, 1), c(2, 1), c(0, 0), c(1, 0), c(2, 0)}},
        {7, 2, 3, {c(2, 1), c(2, 0), c(1, 1), c(1, 0), c(0, 1), c(0, 0)}},
    };
    for (const bool bottomUp : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << "transform " << row.transform << (bottomUp ? " y-inverted" : ""));
            const std::vector<uint8_t> bytes = numberedBuffer(3, 2, bottomUp);
            std::vector<uint32_t> picture(size_t(row.width * row.height), 0xDEAD);
            const CopiedBuffer buffer{bytes.data(), kShmXrgb8888, 3, 2, 12,
                                      bottomUp,     row.transform};
            ASSERT_TRUE(drawUpright(buffer, 0, 0, {picture.data(), row.width, row.height}));
            EXPECT_EQ(picture, row.expected);
        }
}

TEST(OutputGeometry, BuffersLandAtTheirPlaceClipped) {
    const std::vector<uint8_t> bytes = numberedBuffer(3, 2, false);
    const CopiedBuffer buffer{bytes.data(), kShmXrgb8888, 3, 2, 12, false, 0};
    struct Row {
        const char* what;
        int32_t left, top;
        std::vector<uint32_t> expected; // a 4 x 3 picture, 0 where nothing lands
    };
    const uint32_t o = 0;
    const auto c = colourOf;
    const Row rows[] = {
        {"inside", 1, 1, {o, o, o, o, o, c(0, 0), c(1, 0), c(2, 0), o, c(0, 1), c(1, 1), c(2, 1)}},
        {"past the left and top edges", -2, -1, {c(2, 1), o, o, o, o, o, o, o, o, o, o, o}},
        {"past the right and bottom edges", 2, 2, {o, o, o, o, o, o, o, o, o, o, c(0, 0), c(1, 0)}},
        {"wholly outside", 4, 0, {o, o, o, o, o, o, o, o, o, o, o, o}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint32_t> picture(12, 0);
        ASSERT_TRUE(drawUpright(buffer, row.left, row.top, {picture.data(), 4, 3}));
        EXPECT_EQ(picture, row.expected);
    }
}

TEST(OutputGeometry, UnreadableBuffersDrawNothing) {
    const std::vector<uint8_t> bytes = numberedBuffer(3, 2, false);
    struct Row {
        const char* what;
        CopiedBuffer buffer;
    };
    const Row rows[] = {
        {"unknown format", {bytes.data(), fourcc('N', 'V', '1', '2'), 3, 2, 12, false, 0}},
        {"stride shorter than a row", {bytes.data(), kShmXrgb8888, 3, 2, 8, false, 0}},
        {"no pixels", {nullptr, kShmXrgb8888, 3, 2, 12, false, 0}},
        {"empty", {bytes.data(), kShmXrgb8888, 0, 2, 12, false, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint32_t> picture(6, 7);
        EXPECT_FALSE(drawUpright(row.buffer, 0, 0, {picture.data(), 3, 2}));
        EXPECT_EQ(picture, std::vector<uint32_t>(6, 7));
    }
}

} // namespace
