// Every screen-copy pixel format this program reads, one pixel of known colour in the
// format's own bytes, turned into 0x00RRGGBB.
#include "platform/pixels/pixel_formats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::pixels;

struct Row {
    const char* name;
    uint32_t format;
    // In memory order. The second pixel shows whether the conversion steps by the right number of
    // bytes.
    std::vector<uint8_t> bytes; // two pixels
    uint32_t first, second;
};

TEST(ShmFormat, EachFormatGivesRgb) {
    // Multi-byte pixels are little-endian. XRGB2101010 bytes 58 41 83 04 form 0x04834158, whose
    // 10-bit channels are 72, 208 and 344; dropping two bits from each gives 0x12, 0x34, 0x56. For
    // RGB565, AA 11 forms 0x11AA with channels 2, 13 and 10, which widen to 0x10, 0x34, 0x52.
    const Row rows[] = {
        {"XRGB8888", kXrgb8888, {0x56, 0x34, 0x12, 0xFF, 0, 0, 0xFF, 0}, 0x123456, 0xFF0000},
        {"ARGB8888 drops alpha",
         kArgb8888,
         {0x56, 0x34, 0x12, 0x80, 1, 2, 3, 0},
         0x123456,
         0x030201},
        {"XBGR8888", kXbgr8888, {0x12, 0x34, 0x56, 0, 0xFF, 0, 0, 0xFF}, 0x123456, 0xFF0000},
        {"ABGR8888", kAbgr8888, {0x12, 0x34, 0x56, 0x77, 0, 0, 0xFF, 0}, 0x123456, 0x0000FF},
        {"RGBX8888", kRgbx8888, {0, 0x56, 0x34, 0x12, 0, 0, 0, 0xFF}, 0x123456, 0xFF0000},
        {"BGRX8888", kBgrx8888, {0, 0x12, 0x34, 0x56, 0, 0, 0, 0xFF}, 0x123456, 0x0000FF},
        {"RGB888", kRgb888, {0x56, 0x34, 0x12, 0xFF, 0, 0}, 0x123456, 0x0000FF},
        {"BGR888", kBgr888, {0x12, 0x34, 0x56, 0xFF, 0, 0}, 0x123456, 0xFF0000},
        // 5-6-5: the channels widened with their top bits repeated, so white stays white.
        {"RGB565", kRgb565, {0xAA, 0x11, 0xFF, 0xFF}, 0x103452, 0xFFFFFF},
        {"XRGB2101010",
         kXrgb2101010,
         {0x58, 0x41, 0x83, 0x04, 0xFF, 0xFF, 0xFF, 0xFF},
         0x123456,
         0xFFFFFF},
        {"ARGB2101010", kArgb2101010, {0x58, 0x41, 0x83, 0xC4, 0, 0, 0, 0}, 0x123456, 0},
        {"XBGR2101010",
         kXbgr2101010,
         {0x48, 0x40, 0x83, 0x15, 0xFF, 0x03, 0, 0},
         0x123456,
         0xFF0000},
        {"ABGR2101010",
         kAbgr2101010,
         {0x48, 0x40, 0x83, 0xD5, 0, 0, 0xF0, 0x3F},
         0x123456,
         0x0000FF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int bytes = bytesPerPixel(row.format);
        // Checks the pixel size and also keeps convertRow inside the vector: a 3-byte format must
        // come with exactly 6 bytes.
        ASSERT_EQ(size_t(bytes) * 2, row.bytes.size());
        // One entry more than the two pixels converted; the last must keep its filler value.
        uint32_t out[3] = {0xDEAD, 0xDEAD, 0xDEAD};
        ASSERT_TRUE(convertRow(row.format, row.bytes.data(), 2, out));
        EXPECT_EQ(out[0], row.first) << std::hex << out[0];
        EXPECT_EQ(out[1], row.second) << std::hex << out[1];
        EXPECT_EQ(out[2], 0xDEADu) << "wrote past the row";
    }
}

TEST(ShmFormat, UnknownFormatIsRefusedAndWritesNothing) {
    // Two YUV codes and a bare small number, none of them in the table above. Size 0 is how
    // bytesPerPixel reports an unknown format.
    for (const uint32_t format : {fourcc('N', 'V', '1', '2'), fourcc('Y', 'U', 'Y', 'V'), 2u}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(bytesPerPixel(format), 0);
        const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Filled with 7 so that even a write of zeros before the refusal would show.
        uint32_t out[2] = {7, 7};
        EXPECT_FALSE(convertRow(format, bytes, 2, out));
        EXPECT_EQ(out[0], 7u);
        EXPECT_EQ(out[1], 7u);
    }
}

} // namespace
