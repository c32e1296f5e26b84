// Packing screen pixels (0x00RRGGBB) into the pixel-row layout of a bitmap info block, for
// backends whose screen copy does not convert by itself. The packing itself is the BMP
// format's; this adds what a block tells it: the depth and the colour table.
#pragma once

#include "bmpformat/pixel_rows.h"
#include "capture/bitmap_info.h"

#include <cstdint>

using bmpformat::zeroRowPadding;

// A row packer for the depth and colour table of `block`; the block must outlive it.
class RowPacker : public bmpformat::RowPacker {
public:
    explicit RowPacker(BlockBytes block);
};

// Fills every byte of the rows of `block` (padding included) from a top-down picture of
// 0x00RRGGBB pixels of the block's size (`stride` pixels apart), turning it bottom-up as
// the block stores it.
void packTopDownPixels(const uint32_t* pixels, int32_t stride, std::span<uint8_t> block);
