// Copied output buffers composed into a bitmap info block: the row copy of the usual
// XRGB8888/ARGB8888 case gives exactly the bytes of the per-pixel path (placement,
// clipping, overlaps, rows stored bottom-up, black where no output is, every byte written),
// and it declines what it cannot copy by rows without writing anything.
#include "platform/pixels/block_compose.h"
#include "platform/pixels/pixel_formats.h"

#include "capture/bitmap_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::pixels;

// A buffer of width x height whose pixels are all different, with the fourth byte (X or
// alpha) never 0, so that a byte left uncleared shows.
struct TestBuffer {
    std::vector<uint8_t> bytes;
    CopiedBuffer copied;

    TestBuffer(uint32_t format, int32_t width, int32_t height, int32_t stride, bool yInverted,
               uint8_t seed, int32_t transform = 0) {
        bytes.assign(size_t(stride) * size_t(height), 0xEE); // row padding included
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width && (x + 1) * 4 <= stride; ++x) {
                uint8_t* p = bytes.data() + size_t(y) * size_t(stride) + size_t(x) * 4;
                p[0] = uint8_t(seed + x * 7);
                p[1] = uint8_t(seed * 3 + y * 11);
                p[2] = uint8_t(x * 13 + y * 5);
                p[3] = uint8_t(0x80 | (x + y));
            }
        copied = {bytes.data(), format, width, height, stride, yInverted, transform};
    }
};

std::vector<uint8_t> makeBlock(int32_t width, int32_t height, int32_t bitCount, uint8_t fill) {
    std::vector<uint8_t> block(infoBlockBytes(width, height, bitCount), fill);
    writeInfoBlockHead(width, height, bitCount, block);
    return block;
}

// The B, G, R, 0 bytes of block pixel (x, y) counted from the top.
std::vector<uint8_t> blockPixel(const std::vector<uint8_t>& block, int32_t x, int32_t y) {
    const auto area = writablePixelArea(block);
    const uint8_t* p = block.data() + area->offset +
                       size_t(area->height - 1 - y) * size_t(area->stride) + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(BlockCompose, RowCopyMatchesThePerPixelPath) {
    constexpr int32_t W = 12, H = 7;
    const TestBuffer a(kXrgb8888, 5, 4, 5 * 4, false, 1);
    const TestBuffer b(kArgb8888, 6, 3, 6 * 4 + 8, false, 2); // stride with padding
    const TestBuffer c(kXrgb8888, 4, 5, 4 * 4, true, 3);      // rows stored bottom-up
    const TestBuffer whole(kXrgb8888, W, H, W * 4, false, 4);
    struct Row {
        const char* what;
        std::vector<PlacedBuffer> buffers;
    };
    const Row rows[] = {
        {"one output filling the area", {{whole.copied, 0, 0}}},
        {"two apart: black between, above and below", {{a.copied, 0, 1}, {b.copied, 6, 3}}},
        {"clipped at every edge", {{a.copied, -2, -1}, {b.copied, 9, 5}}},
        {"overlapping: the later one on top", {{a.copied, 1, 1}, {c.copied, 3, 0}}},
        {"rows stored bottom-up", {{c.copied, 7, 2}}},
        {"an output outside the area", {{a.copied, W, 0}, {b.copied, -6, 0}}},
        {"no output: all black", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> byRows = makeBlock(W, H, 32, 0xAB);
        std::vector<uint8_t> byPixels = makeBlock(W, H, 32, 0xCD);
        ASSERT_TRUE(composeByRows(row.buffers, byRows));
        ASSERT_TRUE(composeByPixels(row.buffers, byPixels));
        EXPECT_EQ(byRows, byPixels);
    }
}

TEST(BlockCompose, RowCopyPlacesPixelsBottomUpWithTheFourthByteZero) {
    const TestBuffer a(kArgb8888, 2, 2, 8, false, 9);
    const std::vector<PlacedBuffer> buffers{{a.copied, 1, 1}};
    std::vector<uint8_t> block = makeBlock(4, 3, 32, 0xAB);
    ASSERT_TRUE(composeByRows(buffers, block));
    // Buffer pixel (1, 0) lands at (2, 1): B = 9 + 7, G = 27, R = 13; no output at (0, 0).
    EXPECT_EQ(blockPixel(block, 2, 1), (std::vector<uint8_t>{16, 27, 13, 0}));
    EXPECT_EQ(blockPixel(block, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(blockPixel(block, 3, 2), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(BlockCompose, RowCopyDeclinesWhatItCannotCopyByRowsAndWritesNothing) {
    const TestBuffer plain(kXrgb8888, 3, 3, 12, false, 1);
    const TestBuffer turned(kXrgb8888, 3, 3, 12, false, 1, 1);
    const TestBuffer otherOrder(kXbgr8888, 3, 3, 12, false, 1);
    const TestBuffer shortStride(kXrgb8888, 3, 3, 8, false, 1);
    struct Row {
        const char* what;
        CopiedBuffer buffer;
        int32_t bitCount;
        bool perPixelDraws;
    };
    const Row rows[] = {
        {"a turned output", turned.copied, 32, true},
        {"another byte order", otherOrder.copied, 32, true},
        {"a 24-bit block", plain.copied, 24, true},
        {"an 8-bit block", plain.copied, 8, true},
        {"a stride too small for the width", shortStride.copied, 32, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<PlacedBuffer> buffers{{plain.copied, 0, 0}, {row.buffer, 2, 1}};
        std::vector<uint8_t> block = makeBlock(5, 4, row.bitCount, 0xAB);
        const std::vector<uint8_t> before = block;
        EXPECT_FALSE(composeByRows(buffers, block));
        EXPECT_EQ(block, before);
        // The choice of both falls back to the per-pixel path, which reads these (or fails
        // clearly on a buffer it cannot read).
        EXPECT_EQ(composeIntoBlock(buffers, block), row.perPixelDraws);
    }
}

} // namespace
