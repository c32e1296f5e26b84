// The colours the X11 capture tests paint and convert, and reading them back from a block: chosen
// so that every root depth holds them exactly (each channel 0 or 255), with what each becomes at
// each block depth: the 5-5-5 word, and the nearest entry of the 8-, 4- and 1-bit default colour
// tables.
#pragma once

#include "capture/bitmap_info.h"

#include <cstdint>

namespace testx11 {

struct Colour {
    const char* name;
    uint32_t rgb;
    uint16_t word555;
    uint8_t index8, index4, index1;
};
inline constexpr Colour kColours[] = {
    {"black", 0x000000, 0x0000, 0, 0, 0},     {"red", 0xFF0000, 0x7C00, 249, 9, 0},
    {"green", 0x00FF00, 0x03E0, 250, 10, 0},  {"blue", 0x0000FF, 0x001F, 252, 12, 0},
    {"yellow", 0xFFFF00, 0x7FE0, 251, 11, 1}, {"magenta", 0xFF00FF, 0x7C1F, 253, 13, 1},
    {"cyan", 0x00FFFF, 0x03FF, 254, 14, 1},   {"white", 0xFFFFFF, 0x7FFF, 255, 15, 1},
};
enum ColourId : uint8_t { Black, Red, Green, Blue, Yellow, Magenta, Cyan, White };

// What a block pixel of this depth holds for the colour.
inline uint32_t encoded(ColourId id, int32_t bitCount) {
    const Colour& c = kColours[id];
    switch (bitCount) {
    case 32:
    case 24:
        return c.rgb;
    case 16:
        return c.word555;
    case 8:
        return c.index8;
    case 4:
        return c.index4;
    default:
        return c.index1;
    }
}

// Pixel `x` of a pixel row of `bitCount` bits as a block stores it: 0x00RRGGBB at 32 and 24
// bits, the 5-5-5 word at 16, the colour-table index at 8, 4 and 1; ~0 at other depths.
inline uint32_t rowPixel(const uint8_t* row, int32_t x, int32_t bitCount) {
    switch (bitCount) {
    case 32:
    case 24: {
        const uint8_t* p = row + size_t(x) * size_t(bitCount / 8);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case 16:
        return bmpformat::readLE16(row + 2 * size_t(x));
    case 8:
        return row[x];
    case 4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    default:
        return ~0u;
    }
}

} // namespace testx11
