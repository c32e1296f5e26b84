// The byte-level parts of the BMP format: checked little-endian access at the edges of a
// buffer, the two header writers byte for byte, and the pixel rows packed and read back at
// every depth; the storage of in-memory files.
#include "bmpformat/bmp_bytes.h"
#include "bmpformat/bmp_headers.h"
#include "bmpformat/le_bytes.h"
#include "bmpformat/pixel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(LittleEndian, CheckedAccessStaysInsideTheBuffer) {
    Bytes b{0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(bmpformat::readLE32(std::span<const uint8_t>(b), 0), 0x44332211u);
    EXPECT_EQ(bmpformat::readLE32(std::span<const uint8_t>(b), 1), 0x55443322u);
    EXPECT_EQ(bmpformat::readLE16(std::span<const uint8_t>(b), 3), 0x5544u);
    for (const size_t at : {size_t(2), size_t(5), size_t(6), std::numeric_limits<size_t>::max(),
                            std::numeric_limits<size_t>::max() - 2}) {
        SCOPED_TRACE(at);
        EXPECT_FALSE(bmpformat::readLE32(std::span<const uint8_t>(b), at));
        EXPECT_FALSE(bmpformat::putLE32(std::span<uint8_t>(b), at, 0xDEADBEEF));
    }
    EXPECT_FALSE(bmpformat::readLE16(std::span<const uint8_t>(b), 4));
    EXPECT_EQ(b, (Bytes{0x11, 0x22, 0x33, 0x44, 0x55})) << "a refused write writes nothing";
    EXPECT_TRUE(bmpformat::putLE32(std::span<uint8_t>(b), 1, 0xA1B2C3D4));
    EXPECT_TRUE(bmpformat::putLE16(std::span<uint8_t>(b), 0, 0x0102));
    EXPECT_EQ(b, (Bytes{0x02, 0x01, 0xC3, 0xB2, 0xA1}));
}

// A 1920 x 1080 grab at 32 bits: file size 8 294 454, pixels at 54.
TEST(BmpHeaders, FileHeaderFieldByField) {
    Bytes out(14, 0xCC);
    ASSERT_TRUE(bmpformat::writeFileHeader(out, 8294454, 54));
    EXPECT_EQ(out, (Bytes{0x42, 0x4D, 0x36, 0x90, 0x7E, 0x00, 0, 0, 0, 0, 0x36, 0, 0, 0}));
    Bytes shortBuffer(13, 0xCC);
    EXPECT_FALSE(bmpformat::writeFileHeader(shortBuffer, 1, 2));
    EXPECT_EQ(shortBuffer, Bytes(13, 0xCC));
}

TEST(BmpHeaders, InfoHeaderFieldByField) {
    bmpformat::InfoHeader h;
    h.biWidth = 800;
    h.biHeight = 600;
    h.biBitCount = 24;
    Bytes out(40, 0xCC);
    ASSERT_TRUE(bmpformat::writeInfoHeader(out, h));
    const uint8_t head[] = {0x28, 0, 0, 0, 0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0x01, 0, 0x18, 0};
    Bytes expected(40, 0); // the 24 bytes after the bit count are all 0
    std::copy(std::begin(head), std::end(head), expected.begin());
    EXPECT_EQ(out, expected);
    h.biHeight = -2; // top-down rows: the sign is kept
    h.biClrUsed = 0x01020304;
    const auto bytes = bmpformat::serializeInfoHeader(h);
    EXPECT_EQ(bytes[8], 0xFE);
    EXPECT_EQ(bytes[11], 0xFF);
    EXPECT_EQ(bytes[32], 0x04);
    EXPECT_EQ(bytes[35], 0x01);
    Bytes shortBuffer(39, 0xCC);
    EXPECT_FALSE(bmpformat::writeInfoHeader(shortBuffer, h));
    EXPECT_EQ(shortBuffer, Bytes(39, 0xCC));
}

TEST(PixelRows, ExpandFiveBitsAsWindowsShowsThem) {
    EXPECT_EQ(bmpformat::expand5(0), 0u);
    EXPECT_EQ(bmpformat::expand5(1), 8u);
    EXPECT_EQ(bmpformat::expand5(16), 132u);
    EXPECT_EQ(bmpformat::expand5(31), 255u);
}

// Indices at 1, 4 and 8 bits: the first pixel in the high bits, the bits after the last
// pixel zero whatever the byte held, only the low bits of an index used.
TEST(PixelRows, IndexRowsPackHighBitsFirstAndReadBack) {
    struct Case {
        int32_t bits;
        Bytes indices;
        Bytes packed;
    } cases[] = {
        {8, {7, 0, 255}, {7, 0, 255}},
        {4, {0x1, 0x2, 0x3}, {0x12, 0x30}},
        {4, {0xF, 0x0, 0xA, 0x5}, {0xF0, 0xA5}},
        {1, {1, 0, 1, 1, 0, 0, 0, 1, 1, 1}, {0xB1, 0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto count = int32_t(c.indices.size());
        Bytes row(c.packed.size() + 1, 0xFF); // one byte past the pixels stays as it was
        bmpformat::packIndexRow(c.indices.data(), count, c.bits, row.data());
        EXPECT_EQ(Bytes(row.begin(), row.end() - 1), c.packed);
        EXPECT_EQ(row.back(), 0xFF);
        Bytes back(c.indices.size(), 0xEE);
        bmpformat::unpackIndexRow(c.packed.data(), count, c.bits, back.data());
        EXPECT_EQ(back, c.indices);
    }
    // Only the low bits of an index count at 4 and 1 bits.
    const uint8_t wide[] = {0x1F, 0x32};
    uint8_t row = 0;
    bmpformat::packIndexRow(wide, 2, 4, &row);
    EXPECT_EQ(row, 0xF2);
    bmpformat::packIndexRow(wide, 2, 1, &row);
    EXPECT_EQ(row, 0x80);
}

TEST(PixelRows, ColourRowsPackAndReadBack) {
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0xFFFFFF};
    struct Case {
        int32_t bits;
        Bytes firstBytes;           // the packed red pixel
        std::vector<uint32_t> back; // what reading the row gives
    } cases[] = {
        {32, {0, 0, 0xFF, 0}, pixels},
        {24, {0, 0, 0xFF}, pixels},
        // 0x10 -> 2 -> 0x10, 0x20 -> 4 -> 0x21, 0x30 -> 6 -> 0x31.
        {16, {0x00, 0x7C}, {0xFF0000, 0x00FF00, 0x0000FF, 0x102131, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Bytes row(pixels.size() * size_t(c.bits) / 8, 0xEE);
        bmpformat::packRgbRow(pixels.data(), int32_t(pixels.size()), c.bits, row.data());
        EXPECT_EQ(Bytes(row.begin(), row.begin() + c.bits / 8), c.firstBytes);
        std::vector<uint32_t> back(pixels.size());
        bmpformat::unpackRgbRow(row.data(), int32_t(pixels.size()), c.bits, back.data());
        EXPECT_EQ(back, c.back);
        bmpformat::unpackRgbRow(row.data(), 1, c.bits, back.data(), 0xFF000000u);
        EXPECT_EQ(back[0], 0xFFFF0000u);
    }
    // The fourth byte of a 32-bit pixel is never colour.
    const Bytes withAlpha{0x01, 0x02, 0x03, 0x7F};
    uint32_t rgb = 0;
    bmpformat::unpackRgbRow(withAlpha.data(), 1, 32, &rgb);
    EXPECT_EQ(rgb, 0x030201u);
}

// The row packer at the palette depths picks the nearest table entry (the lower index on a
// tie) and packs the indices as packIndexRow does.
TEST(PixelRows, RowPackerPicksTheNearestTableEntry) {
    // blue, green, red, 0: black, white, pure red, a second black.
    const Bytes table{0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0};
    const std::vector<uint32_t> pixels = {0x000000, 0xF0F0F0, 0xC01010, 0x101010, 0x808080};
    bmpformat::RowPacker eight(8, table);
    Bytes row(5, 0xEE);
    eight.pack(pixels.data(), 5, row.data());
    EXPECT_EQ(row, (Bytes{0, 1, 2, 0, 1}));
    bmpformat::RowPacker four(4, table);
    Bytes row4(3, 0xEE);
    four.pack(pixels.data(), 5, row4.data());
    EXPECT_EQ(row4, (Bytes{0x01, 0x20, 0x10}));
    bmpformat::RowPacker none(8, {});
    EXPECT_EQ(none.nearestIndex(0xFFFFFF), 0);
}

TEST(PixelRows, PaddingIsZeroedAfterTheLastPixel) {
    Bytes row(8, 0xEE);
    bmpformat::zeroRowPadding(row.data(), 3, 4, 8); // 3 pixels of 4 bits reach 2 bytes
    EXPECT_EQ(row, (Bytes{0xEE, 0xEE, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bmpformat::rowPixelBytes(13, 1), 2u);
    EXPECT_EQ(bmpformat::rowPixelBytes(13, 24), 39u);
}

// In-memory files of a screen's size, made and freed one after another as refreshes do: each
// one is whole, writable to its last byte and 10 bytes past a 16-byte boundary; on Windows,
// whose heap gives large blocks back to the system, the next file of the same size gets the
// storage of the last one instead of fresh pages.
TEST(BmpBytes, LargeFilesOneAfterAnother) {
    constexpr size_t kScreen = 54 + 1920 * 1080 * 4;
    const void* last = nullptr;
    size_t lastSize = 0;
    for (size_t size : {kScreen, kScreen, kScreen + 4, kScreen + 4, kScreen, size_t(100)}) {
        SCOPED_TRACE(size);
        bmpformat::BmpBytes file(size);
        ASSERT_EQ(file.size(), size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(file.data()) % 16, 10u);
        std::fill(file.begin(), file.end(), uint8_t(0xA5));
        EXPECT_EQ(file.front(), 0xA5);
        EXPECT_EQ(file.back(), 0xA5);
        if (size == lastSize) {
#if defined(_WIN32)
            EXPECT_EQ(file.data(), last) << "kept for the next file of its size";
#else
            (void)last; // glibc may hand the same block back or not: nothing to expect
#endif
        }
        last = file.data();
        lastSize = size;
    }
}

} // namespace
