// Pixel rows of a BMP file or bitmap info block, packed and unpacked at every depth:
// 16, 24 and 32 bits from and to 0x00RRGGBB pixels, 1, 4 and 8 bits from and to colour-table
// indices (the first pixel in the high bits of its byte). Rows are passed as pointers whose
// range the caller has checked (a layout from parseBmp, or a block it built itself).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace bmpformat {

// 5 bits of a 5-5-5 pixel as 8, the top bits repeated below: 31 is 255, as Windows shows it.
constexpr uint32_t expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

// Bytes the pixels of a row of `width` pixels reach, padding excluded.
constexpr size_t rowPixelBytes(int32_t width, int32_t bitCount) {
    return static_cast<size_t>((int64_t(width) * bitCount + 7) / 8);
}

// Writes `count` 0x00RRGGBB pixels into `row`: 32 bits B,G,R,0; 24 bits B,G,R; 16 bits 5-5-5
// words (the top bit 0). Any other depth writes nothing.
void packRgbRow(const uint32_t* rgb, int32_t count, int32_t bitCount, uint8_t* row);

// Reads `count` pixels of a 16- (5-5-5, widened by expand5), 24- or 32-bit row as
// 0x00RRGGBB, each with `set` or-ed in (0xFF000000 gives opaque ARGB). The fourth byte of a
// 32-bit pixel is ignored. Any other depth reads nothing.
void unpackRgbRow(const uint8_t* row, int32_t count, int32_t bitCount, uint32_t* rgb,
                  uint32_t set = 0);

// Writes `count` colour-table indices into a row of 8, 4 or 1 bits per pixel; at 4 and 1 bits
// only the low bits of each index count. Every byte the pixels reach is written whole, never
// read: the unused low bits of the last byte become 0. Any other depth writes nothing.
void packIndexRow(const uint8_t* indices, int32_t count, int32_t bitCount, uint8_t* row);

// Reads `count` colour-table indices from a row of 8, 4 or 1 bits per pixel.
void unpackIndexRow(const uint8_t* row, int32_t count, int32_t bitCount, uint8_t* indices);

// Zeroes the padding of a row of `width` pixels at `bitCount` bits: the bytes after the last
// one a pixel reaches, up to `rowBytes`.
void zeroRowPadding(uint8_t* row, int32_t width, int32_t bitCount, int32_t rowBytes);

// Packs 0x00RRGGBB pixels at any of the six depths; at 1, 4 and 8 bits each pixel becomes
// the nearest entry of a colour table (squared distance; the lower index on ties).
class RowPacker {
public:
    // `table` holds entries of blue, green, red, 0 and must outlive the packer; it is used
    // at the palette depths only.
    RowPacker(int32_t bitCount, std::span<const uint8_t> table);

    // Writes `count` pixels into `row` at the packer's depth (see packRgbRow, packIndexRow).
    void pack(const uint32_t* rgb, int32_t count, uint8_t* row);

    // The colour-table entry nearest to `rgb`; 0 without a table.
    uint8_t nearestIndex(uint32_t rgb);

    int32_t bitCount() const { return bitCount_; }

private:
    int32_t bitCount_;
    const uint8_t* table_ = nullptr;
    int32_t entries_ = 0;
    std::vector<uint8_t> indices_; // one row's indices at the palette depths
    // Screens hold few distinct colours: each is searched once per packer.
    std::unordered_map<uint32_t, uint8_t> nearest_;
};

} // namespace bmpformat
