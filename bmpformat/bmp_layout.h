// THE BMP layout parser: the file header, the info header, the colour masks and the colour
// table, and where the pixel rows lie, every field read at its fixed offset and every size
// checked against the length of the file before it is used. It answers either a layout that
// can be read without leaving the file, or a refusal with its reason.
//
// It takes what a BMP file can structurally be: the info headers that share the
// BITMAPINFOHEADER layout (40, 52, 56, 108 and 124 bytes), 1, 4, 8, 16, 24 or 32 bits per
// pixel, BI_RGB, and BI_BITFIELDS at 16 and 32 bits, rows either way up, a colour table of
// at most 2^bits entries at the palette depths. What a reader does with the pixels (and
// which of these it takes) is its own rule, kept beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bmpformat {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

enum class Refusal : uint8_t {
    None,
    TooShort,                 // not even the file header and the info header's size
    NotBmp,                   // no "BM"
    UnknownInfoHeader,        // an info header size of no known version
    TruncatedInfoHeader,      // the info header runs past the end of the file
    WidthNotPositive,         // width 0 or negative
    HeightOutOfRange,         // height 0 or INT32_MIN (no row count)
    PlanesNotOne,             // planes other than 1
    UnsupportedBitCount,      // not 1, 4, 8, 16, 24 or 32
    UnsupportedEncoding,      // compressed, or BI_BITFIELDS at a depth that has no masks
    TruncatedMasks,           // the three colour masks run past the end of the file
    TooManyColours,           // biClrUsed over what the palette depth can index
    PixelOffsetInsideHeaders, // the rows would overlap the headers, masks or colour table
    PixelOffsetPastEnd,       // the rows would start after the end of the file
    RowsPastEnd,              // the pixels of the last row lie past the end of the file
};

// A short text for each refusal (static; "" for None).
const char* refusalText(Refusal refusal);

struct BmpLayout {
    uint32_t infoBytes = 0;          // 40, 52, 56, 108 or 124
    uint32_t width = 0;              // > 0
    uint32_t height = 0;             // rows, > 0
    bool topDown = false;            // stored height negative
    uint16_t bitCount = 0;           // 1, 4, 8, 16, 24 or 32
    uint32_t compression = kBiRgb;   // kBiRgb or kBiBitfields
    std::array<uint32_t, 3> masks{}; // red, green, blue at 16 and 32 bits (BI_RGB: 5-5-5, 8-8-8)
    uint32_t coloursUsed = 0;        // biClrUsed as stored
    uint64_t tableOffset = 0;        // colour table (blue, green, red, 0) at 1, 4 and 8 bits
    uint32_t tableEntries = 0;       // its entries; 0 at 16 bits and more
    uint64_t headersEnd = 0;         // end of the headers, the masks and the colour table
    uint64_t pixelOffset = 0;        // bfOffBits: the first stored row
    uint64_t stride = 0;             // bytes per stored row, padding included
    uint64_t rowBytes = 0;           // bytes the pixels of one row reach, padding excluded
    bool lastRowPadded = false;      // all height x stride bytes lie inside the file
};

struct BmpParse {
    Refusal refusal = Refusal::None;
    BmpLayout layout;

    bool ok() const { return refusal == Refusal::None; }
    const char* why() const { return refusalText(refusal); }
};

BmpParse parseBmp(std::span<const uint8_t> file);

// The stored row that shows as row `y` from the top; the layout must come from `file`.
inline const uint8_t* rowAt(std::span<const uint8_t> file, const BmpLayout& l, uint32_t y) {
    const uint32_t stored = l.topDown ? y : l.height - 1 - y;
    return file.data() + l.pixelOffset + l.stride * stored;
}

} // namespace bmpformat
