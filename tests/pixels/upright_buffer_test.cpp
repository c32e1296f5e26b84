// Copied buffers drawn upright at their place: turned and mirrored monitors, rows stored
// bottom-up, clipping, buffers that cannot be read.
#include "platform/pixels/pixel_formats.h"
#include "platform/pixels/upright_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::pixels;

// A 3 x 2 buffer whose pixel (x, y) has the colour 0x0000yx + 0x11.
std::vector<uint8_t> numberedBuffer(int width, int height, bool bottomUp) {
    // The vector starts zeroed, so green and red stay 0 and only blue tells the pixels apart.
    std::vector<uint8_t> bytes(size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Only the storage row changes, not the colour: in a bottom-up buffer of height 2,
            // picture row 0 is stored as row 1.
            const int row = bottomUp ? height - 1 - y : y;
            uint8_t* p = bytes.data() + size_t((row * width + x) * 4);
            // Pixel (2, 1) gets 0x11 + 16 + 2 = 0x23. Starting at 0x11 keeps each colour different
            // from the 0 of an empty picture.
            p[0] = static_cast<uint8_t>(0x11 + y * 16 + x); // blue
            // Set so that a fourth byte leaking into the result would differ from colourOf(),
            // which has 0 there.
            p[3] = 0xFF;
        }
    return bytes;
}

// Repeats the formula of numberedBuffer(); the two must change together.
uint32_t colourOf(int x, int y) {
    return uint32_t(0x11 + y * 16 + x);
}

// The upright picture of a 3 x 2 buffer, pixel by pixel, for each transform: the buffer
// pixel each upright pixel shows (as "colourOf(x, y)"), rows top-down.
TEST(UprightBuffer, TurnedAndMirroredBuffersComeOutUpright) {
    struct Row {
        int32_t transform;
        int width, height;              // upright
        std::vector<uint32_t> expected; // upright pixels
    };
    const auto c = colourOf;
    // Odd transforms swap width and height. In transform 1, upright pixel (x, y) shows buffer
    // pixel (y, 1 - x), so the top row is (0, 1), (0, 0). Transform 5 shows (y, x), the plain
    // transpose.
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
    // Both storage orders share one expected picture: the row order must be undone before the
    // transform is applied, or the two would differ.
    for (const bool bottomUp : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << "transform " << row.transform << (bottomUp ? " y-inverted" : ""));
            const std::vector<uint8_t> bytes = numberedBuffer(3, 2, bottomUp);
            // The filler is none of the buffer's colours, so a pixel left undrawn fails the
            // comparison.
            std::vector<uint32_t> picture(size_t(row.width * row.height), 0xDEAD);
            // Holds only a pointer to the pixels, so `bytes` must outlive the draw. The stride of
            // 12 is 3 pixels of 4 bytes, without padding.
            const CopiedBuffer buffer{bytes.data(), kXrgb8888, 3, 2, 12, bottomUp, row.transform};
            ASSERT_TRUE(drawUpright(buffer, 0, 0, {picture.data(), row.width, row.height}));
            EXPECT_EQ(picture, row.expected);
        }
}

TEST(UprightBuffer, BuffersLandAtTheirPlaceClipped) {
    const std::vector<uint8_t> bytes = numberedBuffer(3, 2, false);
    const CopiedBuffer buffer{bytes.data(), kXrgb8888, 3, 2, 12, false, 0};
    struct Row {
        const char* what;
        int32_t left, top;
        std::vector<uint32_t> expected; // a 4 x 3 picture, 0 where nothing lands
    };
    const uint32_t o = 0;
    const auto c = colourOf;
    // At (-2, -1), buffer pixel (2, 1) lands at (0, 0) and the other five fall outside. At left 4
    // the buffer begins just past the last column, 3, so nothing lands.
    const Row rows[] = {
        {"inside", 1, 1, {o, o, o, o, o, c(0, 0), c(1, 0), c(2, 0), o, c(0, 1), c(1, 1), c(2, 1)}},
        {"past the left and top edges", -2, -1, {c(2, 1), o, o, o, o, o, o, o, o, o, o, o}},
        {"past the right and bottom edges", 2, 2, {o, o, o, o, o, o, o, o, o, o, c(0, 0), c(1, 0)}},
        {"wholly outside", 4, 0, {o, o, o, o, o, o, o, o, o, o, o, o}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint32_t> picture(12, 0);
        // Clipping is not a failure: the result is true even when no pixel lands in the picture.
        ASSERT_TRUE(drawUpright(buffer, row.left, row.top, {picture.data(), 4, 3}));
        EXPECT_EQ(picture, row.expected);
    }
}

TEST(UprightBuffer, UnreadableBuffersDrawNothing) {
    const std::vector<uint8_t> bytes = numberedBuffer(3, 2, false);
    struct Row {
        const char* what;
        CopiedBuffer buffer;
    };
    // Each row spoils one thing in an otherwise readable buffer: the format, a stride of 8 where 3
    // pixels need 12, the pixel pointer, or the width.
    const Row rows[] = {
        {"unknown format", {bytes.data(), fourcc('N', 'V', '1', '2'), 3, 2, 12, false, 0}},
        {"stride shorter than a row", {bytes.data(), kXrgb8888, 3, 2, 8, false, 0}},
        {"no pixels", {nullptr, kXrgb8888, 3, 2, 12, false, 0}},
        {"empty", {bytes.data(), kXrgb8888, 0, 2, 12, false, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Six pixels of filler for a 3 x 2 picture, compared whole below, so a refusal after a
        // partial draw would be caught.
        std::vector<uint32_t> picture(6, 7);
        EXPECT_FALSE(drawUpright(row.buffer, 0, 0, {picture.data(), 3, 2}));
        EXPECT_EQ(picture, std::vector<uint32_t>(6, 7));
    }
}

} // namespace
