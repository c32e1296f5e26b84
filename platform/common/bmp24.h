// A 24-bit BMP file of an image: what the canvas hands out as its picture. Shared by the
// backends whose toolkit does not write BMP files itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::common {

// 14-byte file header, 40-byte info header, no colour table, pixels at offset 54 as
// bottom-up rows of blue, green, red padded to 4 bytes. `topRow` points at the image's top
// row of 0x??RRGGBB pixels (the top byte is ignored); rows are `stride` pixels apart, going
// down the picture (negative for an image kept bottom-up: `topRow` is then its last row).
// Empty when width or height is negative or the file would not fit in 32 bits.
std::vector<uint8_t> encodeBmp24(int width, int height, const uint32_t* topRow, ptrdiff_t stride);

} // namespace platform::common
