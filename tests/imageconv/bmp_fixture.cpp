// Building the BMP fixtures.
#include "bmp_fixture.h"

#include <bit>
#include <cmath>

namespace fixture {

// Builds BMP files in memory and, beside them, the colours a reader should get back. makeBmp
// settles masks, table length and row stride first, sizes the buffer once, then fills in header,
// table and rows through the little-endian helpers. Each expected colour is computed from the same
// index or word that goes into the file, so the two cannot drift apart. screenLikePicture paints
// pixels that makeBmp24 can wrap in a file. Nothing here is random: the same arguments give the
// same bytes.
void putLE16(std::vector<uint8_t>& f, size_t at, uint16_t value) {
    f.at(at) = static_cast<uint8_t>(value);
    f.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

// Least significant byte first: 0x00010203 is stored as 03 02 01 00. A field that runs past the
// end of the vector makes at() throw std::out_of_range instead of growing the file.
void putLE32(std::vector<uint8_t>& f, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        f.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t getLE16(const std::vector<uint8_t>& f, size_t at) {
    return static_cast<uint16_t>(f.at(at) | (f.at(at + 1) << 8));
}

uint32_t getLE32(const std::vector<uint8_t>& f, size_t at) {
    // Each byte is widened to unsigned before it is shifted; as a promoted int, a top byte of 0x80
    // or more would be shifted into the sign bit.
    return uint32_t(f.at(at)) | uint32_t(f.at(at + 1)) << 8 | uint32_t(f.at(at + 2)) << 16 |
           uint32_t(f.at(at + 3)) << 24;
}

namespace {

// Turns a pixel position into a repeatable word. Products wrap modulo 2^32, and since
// multiplication carries only upwards, the right shifts fold high bits back down; 16-bit pixels
// store just the low half.
uint32_t hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The multipliers are odd, so within 256 entries no channel value repeats and a wrong index shows
// in all three channels. Entry 0 is 11,7,200; entry 2 is 85,209,62, its blue wrapped from 318.
Rgb paletteEntry(uint32_t i) {
    return {static_cast<uint8_t>(i * 37 + 11), static_cast<uint8_t>(i * 101 + 7),
            static_cast<uint8_t>(i * 59 + 200)};
}

// A channel value widened to 8 bits the way a careful reader should: the nearest of 0...255.
// A zero mask (a file the reader must refuse) has no channel: 0, not a shift by 32 bits.
uint8_t widen(uint32_t word, uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    const uint32_t v = (word & mask) >> shift;
    // Both values come from the same mask, so v never exceeds max and the result stays within 255.
    // With mask 0x07E0 the shift is 5 and max is 63; a 5-bit 1 gives 255/31 = 8.2, stored as 8.
    return static_cast<uint8_t>(std::lround(double(v) * 255.0 / double(max)));
}

} // namespace

// Expects a bit count of 1, 4, 8, 16, 24 or 32 and an info header of at least 40 bytes, because
// fields up to offset 50 are written whatever infoBytes says.
BmpFixture makeBmp(const BmpLayout& layout) {
    BmpFixture out;
    out.width = layout.width;
    out.height = layout.height < 0 ? -layout.height : layout.height;
    const bool topDown = layout.height < 0;
    const uint32_t w = uint32_t(out.width), h = uint32_t(out.height);

    const bool palette = layout.bitCount <= 8;
    // Zero colours means a full table: at 4 bits, 0 gives 16 entries and 3 gives three.
    const uint32_t entries =
        palette ? (layout.coloursUsed != 0 ? layout.coloursUsed : 1u << layout.bitCount) : 0;
    std::array<uint32_t, 3> masks = layout.masks;
    if (layout.compression != kBiBitfields) {
        if (layout.bitCount == 16)
            masks = {0x7C00, 0x03E0, 0x001F};
        else if (layout.bitCount == 32)
            masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    // The masks are at offset 54 in either case. After a 40-byte header they take 12 bytes of
    // their own and push what follows to 66; a longer header already contains them.
    const size_t maskBytes = layout.compression == kBiBitfields && layout.infoBytes == 40 ? 12 : 0;
    const size_t tableAt = 14 + layout.infoBytes + maskBytes;
    out.pixelOffset = tableAt + size_t(entries) * 4;
    // Rows are rounded up to whole 32-bit units: 13 pixels at 24 bits are 312 bits, so 10 units or
    // 40 bytes.
    const size_t stride = (size_t(w) * layout.bitCount + 31) / 32 * 4;
    // The zero fill matters: palette pixels are OR-ed into their bytes, and header fields not
    // written below stay 0.
    out.file.assign(out.pixelOffset + stride * h, 0);
    std::vector<uint8_t>& f = out.file;

    f[0] = 'B';
    f[1] = 'M';
    putLE32(f, 2, static_cast<uint32_t>(f.size()));
    putLE32(f, kOffBits, static_cast<uint32_t>(out.pixelOffset));
    putLE32(f, kInfoSize, layout.infoBytes);
    putLE32(f, kWidth, static_cast<uint32_t>(layout.width));
    putLE32(f, kHeight, static_cast<uint32_t>(layout.height));
    putLE16(f, kPlanes, 1);
    putLE16(f, kBitCount, layout.bitCount);
    putLE32(f, kCompression, layout.compression);
    putLE32(f, kColoursUsed, layout.coloursUsed);
    if (layout.compression == kBiBitfields)
        for (size_t i = 0; i < 3; ++i)
            putLE32(f, 54 + 4 * i, masks[i]);
    for (uint32_t i = 0; i < entries; ++i) {
        const Rgb c = paletteEntry(i);
        f[tableAt + 4 * i + 0] = c.b;
        f[tableAt + 4 * i + 1] = c.g;
        f[tableAt + 4 * i + 2] = c.r;
        f[tableAt + 4 * i + 3] = 0x5A; // reserved, ignored
    }

    out.expected.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        // y counts from the top of the picture. With five bottom-up rows, y = 0 lands in stored
        // row 4, while expected stays top-down.
        const uint32_t storedRow = topDown ? y : h - 1 - y;
        uint8_t* row = &f[out.pixelOffset + stride * storedRow];
        const size_t used = (size_t(w) * layout.bitCount + 7) / 8;
        for (size_t i = used; i < stride; ++i)
            row[i] = 0xEE; // padding, ignored
        for (uint32_t x = 0; x < w; ++x) {
            Rgb& expected = out.expected[size_t(y) * w + x];
            const uint32_t word = hash(x, y);
            if (palette) {
                const uint32_t index = (x * 3 + y * 5 + x * y) % entries;
                expected = paletteEntry(index);
                const uint32_t perByte = 8u / layout.bitCount;
                // The leftmost pixel takes the highest bits: at 4 bits x = 0 shifts by 4 and x = 1
                // by 0.
                const uint32_t shift = 8 - layout.bitCount * (x % perByte + 1);
                row[x / perByte] = static_cast<uint8_t>(row[x / perByte] | index << shift);
            } else if (layout.bitCount == 24) {
                expected = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16)};
                row[3 * x + 0] = expected.b;
                row[3 * x + 1] = expected.g;
                row[3 * x + 2] = expected.r;
            } else {
                // The whole word is stored, including bits outside the masks. The masks must lie
                // within the stored bits for the expected colour to match the file.
                expected = {widen(word, masks[0]), widen(word, masks[1]), widen(word, masks[2])};
                for (uint32_t i = 0; i < layout.bitCount / 8u; ++i)
                    row[layout.bitCount / 8u * x + i] = static_cast<uint8_t>(word >> (8 * i));
            }
        }
        // The bits after the last pixel of a palette row: ones, which in a short table are
        // indices beyond it. A reader must not look at them.
        const size_t rowBits = size_t(w) * layout.bitCount;
        // 13 one-bit pixels leave 3 spare bits in the second byte, which are set with 0x07.
        if (palette && rowBits % 8 != 0)
            row[used - 1] = static_cast<uint8_t>(row[used - 1] | ((1u << (8 - rowBits % 8)) - 1));
    }
    return out;
}

// Needs positive sizes and width * height pixels. Compression and colour count stay 0 from the
// fill.
std::vector<uint8_t> makeBmp24(int32_t width, int32_t height, const std::vector<Rgb>& pixels) {
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> f(54 + stride * size_t(height), 0);
    f[0] = 'B';
    f[1] = 'M';
    putLE32(f, 2, static_cast<uint32_t>(f.size()));
    putLE32(f, kOffBits, 54);
    putLE32(f, kInfoSize, 40);
    putLE32(f, kWidth, static_cast<uint32_t>(width));
    putLE32(f, kHeight, static_cast<uint32_t>(height));
    putLE16(f, kPlanes, 1);
    putLE16(f, kBitCount, 24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = &f[54 + stride * size_t(height - 1 - y)];
        for (int32_t x = 0; x < width; ++x) {
            const Rgb& c = pixels[size_t(y) * size_t(width) + size_t(x)];
            row[3 * x + 0] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return f;
}

// Later rules paint over earlier ones, so their order is part of the picture. At 5 x 4 the title
// bar and text vanish: row 0 is grid grey, the rest of column 0 is red and everything else is
// background.
std::vector<Rgb> screenLikePicture(int32_t width, int32_t height) {
    std::vector<Rgb> p(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Rgb c{240, 240, 240}; // window background
            if (y < height / 8)
                c = {0, 84, 166}; // title bar
            else if (x < width / 5)
                c = {32, 36, 44}; // side panel
            if (x % 97 == 0 || y % 61 == 0)
                c = {160, 160, 160}; // grid lines, one pixel wide
            // "Text": short dark strokes in lines of 11 pixels, 7 of them inked.
            const bool textArea = x > width / 4 && x < width - 8 && y > height / 6;
            if (textArea && y % 11 < 7 && ((x * 7 + y * 3) % 13 < 4 || (x / 5 + y) % 9 == 0))
                c = {20, 20, 20};
            // Saturated coloured marks: red and blue stripes one pixel apart.
            if (y > height / 8 && y < height / 8 + 6 && x < width / 3)
                c = (x % 2 == 0) ? Rgb{230, 20, 20} : Rgb{20, 20, 230};
            p[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
    return p;
}

} // namespace fixture
