// Packing screen pixels (0x00RRGGBB) into the pixel-row layout of a bitmap info block, for
// backends whose screen copy does not convert by itself.
#pragma once

#include "capture/bitmap_info.h"

#include <cstdint>
#include <unordered_map>

class RowPacker {
public:
    // Reads the depth and colour table of `block`; the block must outlive the packer.
    explicit RowPacker(BlockBytes block);

    // Writes `count` pixels into `row` at the block's depth: 32 bits B,G,R,0; 24 bits B,G,R;
    // 16 bits 5-5-5 words; 8, 4 and 1 bits the nearest entry of the colour table. Every
    // byte the pixels reach is written whole, never read: at 4 and 1 bits the unused low
    // bits of the last byte become 0, so the row may hold anything before.
    void pack(const uint32_t* rgb, int32_t count, uint8_t* row);

    // The colour-table entry nearest to `rgb` (squared distance; the lower index on ties).
    uint8_t nearestIndex(uint32_t rgb);

    int32_t bitCount() const { return bitCount_; }

private:
    int32_t bitCount_;
    const uint8_t* table_ = nullptr;
    int32_t entries_ = 0;
    // Screens hold few distinct colours: each is searched once per grab.
    std::unordered_map<uint32_t, uint8_t> nearest_;
};

// Zeroes the padding of a row of `width` pixels at `bitCount` bits: the bytes after the last
// one a pixel reaches, up to `rowBytes`.
void zeroRowPadding(uint8_t* row, int32_t width, int32_t bitCount, int32_t rowBytes);

// Fills every byte of the rows of `block` (padding included) from a top-down picture of
// 0x00RRGGBB pixels of the block's size (`stride` pixels apart), turning it bottom-up as
// the block stores it.
void packTopDownPixels(const uint32_t* pixels, int32_t stride, std::span<uint8_t> block);
