// BMP files made in the tests, field by field, with the colours a correct reader must
// return. The variants cover what the converter's reader accepts: every depth, both row
// orders, short colour tables, BI_BITFIELDS masks and the longer info headers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// Offsets of the fields that tests change.
constexpr size_t kOffBits = 10;
constexpr size_t kInfoSize = 14;
constexpr size_t kWidth = 18;
constexpr size_t kHeight = 22;
constexpr size_t kPlanes = 26;
constexpr size_t kBitCount = 28;
constexpr size_t kCompression = 30;
constexpr size_t kColoursUsed = 46;

struct BmpLayout {
    int32_t width = 13;
    int32_t height = 5; // negative: rows stored top-down
    uint16_t bitCount = 24;
    uint32_t compression = kBiRgb;
    uint32_t infoBytes = 40;
    uint32_t coloursUsed = 0;        // biClrUsed; also the table length when non-zero
    std::array<uint32_t, 3> masks{}; // red, green, blue; written for BI_BITFIELDS
};

struct BmpFixture {
    std::vector<uint8_t> file;
    int32_t width = 0;
    int32_t height = 0;        // always positive
    std::vector<Rgb> expected; // top-down
    size_t pixelOffset = 0;
};

// Builds the file. Pixel values follow a fixed pattern that uses every table entry, every
// mask bit and the bits a reader must ignore (the spare bit of 5-5-5 words, the fourth byte
// of 32-bit pixels, row padding), each set to non-zero values.
BmpFixture makeBmp(const BmpLayout& layout);

// A plain 24-bit bottom-up BMP of the given top-down pixels: what the program's canvas
// hands to the converter.
std::vector<uint8_t> makeBmp24(int32_t width, int32_t height, const std::vector<Rgb>& pixels);

// A screen-like picture: flat panels, one-pixel lines, dark "text" strokes on light ground
// and saturated colour edges.
std::vector<Rgb> screenLikePicture(int32_t width, int32_t height);

void putLE16(std::vector<uint8_t>& f, size_t at, uint16_t value);
void putLE32(std::vector<uint8_t>& f, size_t at, uint32_t value);
uint16_t getLE16(const std::vector<uint8_t>& f, size_t at);
uint32_t getLE32(const std::vector<uint8_t>& f, size_t at);

} // namespace fixture
