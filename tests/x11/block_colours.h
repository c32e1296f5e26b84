// The colours the X11 capture tests paint and convert, chosen so that every root depth holds
// them exactly (each channel 0 or 255), with what each becomes at each block depth: the
// 5-5-5 word, and the nearest entry of the 8-, 4- and 1-bit default colour tables.
#pragma once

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

} // namespace testx11
