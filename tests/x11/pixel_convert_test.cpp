// Root pixels into block rows without an X server: known bytes of each root format read as
// the right colours; every root format into every block depth gives the right words and
// colour-table indices, bottom-up, black off the monitors and outside the root, and every
// byte of the rows written; the streaming 32-bit path writes exactly what the general one
// does, at any width and any alignment of the rows.
#include "capture/bitmap_info.h"
#include "platform/x11/pixel_convert.h"
#include "tests/x11/block_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ScreenRect;
using platform::x11::PixelFormat;
using platform::x11::RootPixels;
using platform::x11::Visibility;

// A picture of `width` x `height` at `bitCount` whose pixel rows start with garbage, placed
// `shift` bytes into a larger buffer so that its rows lie at any alignment.
struct Picture {
    std::vector<uint8_t> memory;
    size_t shift;
    size_t length;

    Picture(int32_t width, int32_t height, int32_t bitCount, size_t shiftBytes = 0)
        : shift(shiftBytes), length(infoBlockBytes(width, height, bitCount)) {
        memory.assign(shift + length + 16, 0xAB);
        writeInfoBlockHead(width, height, bitCount, block());
    }
    std::span<uint8_t> block() { return {memory.data() + shift, length}; }

    // The pixel at (x, y) from the top-left corner, as the block stores it.
    uint32_t at(int32_t x, int32_t y) {
        const BlockBytes b = block();
        const uint8_t* row =
            b.data() + pixelOffset(b) + size_t(pixelHeight(b) - 1 - y) * size_t(pixelStride(b));
        return testx11::rowPixel(row, x, infoBitCount(b));
    }

    // Every byte a row's pixels do not reach, up to the stride, and every fourth byte of a
    // 32-bit picture, must be 0.
    int dirtyPaddingBytes() {
        const BlockBytes b = block();
        const int32_t bits = infoBitCount(b), stride = pixelStride(b);
        const int64_t used = (int64_t(pixelWidth(b)) * bits + 7) / 8;
        int dirty = 0;
        for (int32_t y = 0; y < pixelHeight(b); ++y) {
            const uint8_t* row = b.data() + pixelOffset(b) + size_t(y) * size_t(stride);
            for (int64_t i = used; i < stride; ++i)
                dirty += row[i] != 0;
            if (bits == 32)
                for (int64_t i = 3; i < used; i += 4)
                    dirty += row[i] != 0;
            // The unused low bits of the last byte at 1 and 4 bits.
            const int32_t spare = int32_t(used * 8 - int64_t(pixelWidth(b)) * bits);
            if (spare > 0)
                dirty += (row[used - 1] & ((1 << spare) - 1)) != 0;
        }
        return dirty;
    }
};

// Converts a whole root image of `rootWidth` x `rootHeight` shown by `monitors` into a
// picture of the area at (left, top).
void convert(const PixelFormat& format, const std::vector<uint8_t>& root, int32_t rootWidth,
             int32_t rootHeight, const std::vector<ScreenRect>& monitors, int32_t left, int32_t top,
             Picture& picture) {
    const BlockBytes b = picture.block();
    const int32_t width = pixelWidth(b), height = pixelHeight(b);
    const ScreenRect area{std::max(left, 0), std::max(top, 0), std::min(left + width, rootWidth),
                          std::min(top + height, rootHeight)};
    RootPixels image;
    const size_t stride = format.rowBytes(rootWidth);
    if (area.left < area.right && area.top < area.bottom) {
        image.data = root.data() + size_t(area.top) * stride +
                     size_t(area.left) * size_t(format.bitsPerPixel) / 8;
        image.stride = stride;
        image.area = area;
    }
    Visibility visibility(monitors, rootWidth, rootHeight, left, top, width);
    platform::x11::writePictureRows(format, image, visibility, left, top, picture.block());
}

// ---------------------------------------------------------------------------------------
// Known bytes of each root format

struct KnownBytes {
    const char* name;
    PixelFormat format;
    std::vector<uint8_t> row;
    std::vector<uint32_t> rgb; // what each pixel of the row shows
};

const std::vector<uint32_t> kGreyPalette{0x000000, 0x123456, 0xFFFFFF};

std::vector<KnownBytes> knownBytes() {
    return {
        {"32-bit BGRx, alpha byte dropped",
         PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF),
         {0x10, 0x20, 0x30, 0x80, 0xFF, 0xFE, 0xFD, 0xFF},
         {0x302010, 0xFDFEFF}},
        {"32-bit xRGB, MSB first",
         PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF, true),
         {0x80, 0x30, 0x20, 0x10},
         {0x302010}},
        {"32-bit RGBx masks",
         PixelFormat::trueColour(32, 0xFF, 0xFF00, 0xFF0000),
         {0x10, 0x20, 0x30, 0x00},
         {0x102030}},
        {"24-bit BGR",
         PixelFormat::trueColour(24, 0xFF0000, 0xFF00, 0xFF),
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
         {0x302010, 0x605040}},
        {"24-bit RGB, MSB first",
         PixelFormat::trueColour(24, 0xFF0000, 0xFF00, 0xFF, true),
         {0x30, 0x20, 0x10},
         {0x302010}},
        {"16-bit 5-6-5",
         PixelFormat::trueColour(16, 0xF800, 0x07E0, 0x001F),
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}},
        {"16-bit 5-6-5, MSB first",
         PixelFormat::trueColour(16, 0xF800, 0x07E0, 0x001F, true),
         {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F},
         {0xFF0000, 0x00FF00, 0x0000FF}},
        {"15 bits 5-5-5 in 16",
         PixelFormat::trueColour(16, 0x7C00, 0x03E0, 0x001F),
         {0x00, 0x7C, 0x10, 0x42},
         {0xFF0000, 0x848484}},
        {"30 bits 10-10-10 in 32",
         PixelFormat::trueColour(32, 0x3FF00000, 0xFFC00, 0x3FF),
         {0x00, 0x00, 0xF8, 0x3F, 0xFF, 0x03, 0x00, 0x00},
         {0xFF8000, 0x0000FF}},
        {"8-bit colour map, value beyond it black",
         PixelFormat::colourMapped(8, kGreyPalette),
         {1, 0, 2, 7},
         {0x123456, 0x000000, 0xFFFFFF, 0x000000}},
        {"4-bit colour map, LSB first",
         PixelFormat::colourMapped(4, kGreyPalette),
         {0x21, 0x00},
         {0x123456, 0xFFFFFF, 0x000000}},
        {"4-bit colour map, MSB first",
         PixelFormat::colourMapped(4, kGreyPalette, true),
         {0x21, 0x00},
         {0xFFFFFF, 0x123456, 0x000000}},
        {"1-bit, LSB bit first",
         PixelFormat::colourMapped(1, {0x000000, 0xFFFFFF}),
         {0x05},
         {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000}},
        {"1-bit, MSB bit first",
         PixelFormat::colourMapped(1, {0x000000, 0xFFFFFF}, false, true),
         {0x40},
         {0x000000, 0xFFFFFF, 0x000000}},
    };
}

TEST(PixelConvert, KnownRootBytesShowTheirColours) {
    for (const KnownBytes& c : knownBytes()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.format.usable());
        const auto width = static_cast<int32_t>(c.rgb.size());
        std::vector<uint8_t> root = c.row;
        root.resize(c.format.rowBytes(width), 0);
        Picture picture(width, 1, 32);
        convert(c.format, root, width, 1, {{0, 0, width, 1}}, 0, 0, picture);
        for (int32_t x = 0; x < width; ++x)
            EXPECT_EQ(picture.at(x, 0), c.rgb[size_t(x)]) << "pixel " << x;
        EXPECT_EQ(picture.dirtyPaddingBytes(), 0);
    }
}

TEST(PixelConvert, FormatsNoPictureCanBeMadeOfAreRefused) {
    EXPECT_FALSE(PixelFormat::trueColour(15, 0x7C00, 0x03E0, 0x1F).usable());
    EXPECT_FALSE(PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF, false, 4).usable());
    EXPECT_FALSE(PixelFormat::colourMapped(8, {}).usable()) << "colour map not read";
    EXPECT_TRUE(PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF, false, 8).usable());
}

// ---------------------------------------------------------------------------------------
// Every root format into every block depth

using namespace testx11;

// A root format and the pixel value of each colour in it.
struct RootFormat {
    const char* name;
    PixelFormat format;
    std::vector<ColourId> colours; // the colours it can hold
};

// A colour map in an order of its own, so that a pixel value taken as a colour shows.
const std::vector<uint32_t> kScrambledMap{0xFFFF00, 0x000000, 0x00FFFF, 0xFF0000,
                                          0xFFFFFF, 0x0000FF, 0xFF00FF, 0x00FF00};

std::vector<RootFormat> rootFormats() {
    const std::vector<ColourId> all{Black, Red, Green, Blue, Yellow, Magenta, Cyan, White};
    return {
        {"depth 24 in 32 bits", PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF), all},
        {"depth 24 in 32 bits, MSB first",
         PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF, true), all},
        {"depth 30", PixelFormat::trueColour(32, 0x3FF00000, 0xFFC00, 0x3FF), all},
        {"depth 24 in 24 bits", PixelFormat::trueColour(24, 0xFF0000, 0xFF00, 0xFF), all},
        {"depth 16", PixelFormat::trueColour(16, 0xF800, 0x07E0, 0x001F), all},
        {"depth 16, MSB first", PixelFormat::trueColour(16, 0xF800, 0x07E0, 0x001F, true), all},
        {"depth 15", PixelFormat::trueColour(16, 0x7C00, 0x03E0, 0x001F), all},
        {"depth 8 colour map", PixelFormat::colourMapped(8, kScrambledMap), all},
        {"depth 4 colour map", PixelFormat::colourMapped(4, kScrambledMap), all},
        {"depth 4 colour map, MSB first", PixelFormat::colourMapped(4, kScrambledMap, true), all},
        {"depth 1", PixelFormat::colourMapped(1, {0x000000, 0xFFFFFF}), {Black, White}},
        {"depth 1, MSB bit first",
         PixelFormat::colourMapped(1, {0x000000, 0xFFFFFF}, false, true),
         {Black, White}},
    };
}

uint32_t pixelValue(const PixelFormat& f, ColourId id) {
    const uint32_t rgb = kColours[id].rgb;
    if (f.indexed) {
        for (size_t i = 0; i < f.palette.size(); ++i)
            if (f.palette[i] == rgb)
                return uint32_t(i);
        ADD_FAILURE() << "colour not in the map";
        return 0;
    }
    return ((rgb >> 16) & 0xFF ? f.red.mask() : 0) | ((rgb >> 8) & 0xFF ? f.green.mask() : 0) |
           (rgb & 0xFF ? f.blue.mask() : 0);
}

// Writes pixel value `v` at `x` of a zeroed root row, the server's way.
void putPixel(const PixelFormat& f, uint8_t* row, int32_t x, uint32_t v) {
    const int bytes = f.bitsPerPixel / 8;
    if (bytes > 0) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = f.msbByteOrder ? 8 * (bytes - 1 - i) : 8 * i;
            row[size_t(x) * size_t(bytes) + size_t(i)] = static_cast<uint8_t>(v >> shift);
        }
    } else if (f.bitsPerPixel == 4) {
        const bool high = (x % 2 == 0) == f.msbByteOrder;
        row[x / 2] = static_cast<uint8_t>(row[x / 2] | (high ? v << 4 : v));
    } else {
        const int bit = f.msbBitOrder ? 7 - x % 8 : x % 8;
        row[x / 8] = static_cast<uint8_t>(row[x / 8] | v << bit);
    }
}

void PrintTo(const RootFormat& format, std::ostream* out) {
    *out << format.name;
}

class EveryRootFormat : public ::testing::TestWithParam<RootFormat> {};

// Two rows: the colours, then the same backwards, so that rows taken top-down show.
TEST_P(EveryRootFormat, GivesEveryBlockDepthItsWordsAndIndices) {
    const RootFormat& c = GetParam();
    const auto count = static_cast<int32_t>(c.colours.size());
    const int32_t width = count * 3; // odd and even widths of 1- and 4-bit rows alike
    auto colourAt = [&](int32_t x, int32_t y) {
        const int32_t i = x % count;
        return c.colours[size_t(y == 0 ? i : count - 1 - i)];
    };
    std::vector<uint8_t> root(c.format.rowBytes(width) * 2, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < width; ++x)
            putPixel(c.format, root.data() + size_t(y) * c.format.rowBytes(width), x,
                     pixelValue(c.format, colourAt(x, y)));

    for (int32_t bitCount : {32, 24, 16, 8, 4, 1})
        for (int32_t pictureWidth : {width, width - 1}) {
            SCOPED_TRACE(std::to_string(bitCount) + " bits, " + std::to_string(pictureWidth) +
                         " pixels wide");
            Picture picture(pictureWidth, 2, bitCount);
            convert(c.format, root, width, 2, {{0, 0, width, 2}}, 0, 0, picture);
            int wrong = 0;
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < pictureWidth; ++x)
                    if (picture.at(x, y) != encoded(colourAt(x, y), bitCount) && ++wrong <= 3)
                        ADD_FAILURE()
                            << "pixel (" << x << ", " << y << ") is 0x" << std::hex
                            << picture.at(x, y) << ", not 0x" << encoded(colourAt(x, y), bitCount);
            EXPECT_EQ(picture.dirtyPaddingBytes(), 0);
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryRootFormat, ::testing::ValuesIn(rootFormats()),
                         [](const ::testing::TestParamInfo<RootFormat>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// ---------------------------------------------------------------------------------------
// Black off the monitors and outside the root

TEST(PixelConvert, PixelsOffTheMonitorsAndOutsideTheRootAreBlack) {
    // A 6 x 2 white root whose monitor covers only columns 1 ... 3 of row 0 and 1 ... 4 of
    // row 1 (two monitors); the picture starts one pixel left of the root and reaches one
    // pixel past it on the right.
    const PixelFormat f = PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF);
    const PixelFormat g = PixelFormat::trueColour(16, 0xF800, 0x07E0, 0x001F);
    const std::vector<ScreenRect> monitors{{1, 0, 4, 1}, {1, 1, 5, 2}};
    for (const PixelFormat* format : {&f, &g}) {
        std::vector<uint8_t> root(format->rowBytes(6) * 2, 0xFF);
        for (int32_t bitCount : {32, 8}) {
            SCOPED_TRACE(std::to_string(format->bitsPerPixel) + "-bit root, " +
                         std::to_string(bitCount) + "-bit picture");
            Picture picture(8, 2, bitCount);
            convert(*format, root, 6, 2, monitors, -1, 0, picture);
            const uint32_t white = encoded(White, bitCount), black = encoded(Black, bitCount);
            const uint32_t want[2][8] = {
                {black, black, white, white, white, black, black, black},
                {black, black, white, white, white, white, black, black},
            };
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    EXPECT_EQ(picture.at(x, y), want[y][x]) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(PixelConvert, APictureWhollyOutsideTheRootIsBlackThroughout) {
    const PixelFormat f = PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF);
    const std::vector<uint8_t> root(f.rowBytes(4) * 4, 0xFF);
    for (int32_t bitCount : {32, 24, 4}) {
        SCOPED_TRACE(bitCount);
        Picture picture(5, 3, bitCount);
        convert(f, root, 4, 4, {{0, 0, 4, 4}}, 10, -20, picture);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(picture.at(x, y), encoded(Black, bitCount));
        EXPECT_EQ(picture.dirtyPaddingBytes(), 0);
    }
}

// ---------------------------------------------------------------------------------------
// The streaming 32-bit path against the general one

TEST(PixelConvert, StreamingCopyMatchesTheGeneralPathAtAnyWidthAndAlignment) {
    const PixelFormat fast = PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF);
    const PixelFormat general = PixelFormat::trueColour(32, 0xFF0000, 0xFF00, 0xFF, true);
    ASSERT_TRUE(fast.isLittleEndianBgrx());
    ASSERT_FALSE(general.isLittleEndianBgrx());
    constexpr int32_t kRootWidth = 80, kRootHeight = 3;
    std::vector<uint8_t> fastRoot(size_t(kRootWidth) * kRootHeight * 4);
    std::vector<uint8_t> generalRoot(fastRoot.size());
    uint32_t seed = 12345;
    for (size_t i = 0; i < fastRoot.size(); i += 4) {
        seed = seed * 1103515245 + 12345;
        const uint32_t v = seed; // the top byte is an alpha the picture must drop
        for (int b = 0; b < 4; ++b) {
            fastRoot[i + size_t(b)] = static_cast<uint8_t>(v >> (8 * b));
            generalRoot[i + size_t(b)] = static_cast<uint8_t>(v >> (24 - 8 * b));
        }
    }
    // A gap between two monitors, so that runs start and end inside the rows too.
    const std::vector<ScreenRect> monitors{{0, 0, 23, 3}, {29, 0, 80, 3}};
    for (int32_t width : {1, 2, 3, 4, 5, 7, 13, 16, 17, 31, 37, 64, 70})
        for (size_t shift = 0; shift < 16; shift += 3) {
            SCOPED_TRACE("width " + std::to_string(width) + ", block shifted by " +
                         std::to_string(shift));
            Picture a(width, 3, 32, shift), b(width, 3, 32, 0);
            convert(fast, fastRoot, kRootWidth, kRootHeight, monitors, 7, 0, a);
            convert(general, generalRoot, kRootWidth, kRootHeight, monitors, 7, 0, b);
            ASSERT_EQ(a.length, b.length);
            EXPECT_TRUE(std::equal(a.block().begin(), a.block().end(), b.block().begin()));
            EXPECT_EQ(a.dirtyPaddingBytes(), 0);
            // Nothing behind the block is touched.
            EXPECT_EQ(a.memory[a.shift + a.length], 0xAB);
        }
}

} // namespace
