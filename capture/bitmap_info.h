// The bitmap info block: one little-endian buffer holding a 40-byte BITMAPINFOHEADER, the
// colour table and the pixel rows, laid out exactly as they follow the file header in a BMP
// file. The block describes itself: every accessor reads the header bytes at fixed offsets.
#pragma once

// The header's fields, its writer and the little-endian helpers are the BMP format's own.
#include "bmpformat/bmp_headers.h"
#include "bmpformat/le_bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using ByteBuffer = std::vector<uint8_t>;
using BitmapInfoBlock = ByteBuffer;
// The bytes of a block wherever they lie: a vector of its own, or the part of a BMP file
// after its 14-byte file header. Every accessor takes this view.
using BlockBytes = std::span<const uint8_t>;

constexpr int32_t kInfoHeaderBytes = 40;

// The depths a block can have: 1, 4, 8, 16, 24 or 32 bits per pixel.
bool isSupportedBitCount(int32_t bitCount);

// Bytes of one pixel row of `bits` bits, rounded up to a multiple of 4.
int32_t rowStride(int32_t bits);

// The constant default colour table of depth 1, 4 or 8 (8, 64 or 1024 bytes of
// blue, green, red, 0); empty for any other depth.
std::span<const uint8_t> defaultColourTable(int32_t bitCount);

// Replaces `block` with a freshly built block (zero pixel rows, default colour table at the
// palette depths) and returns true. An unsupported bitCount returns false and leaves `block`
// untouched. A size whose block would not fit in 32 bits leaves `block` empty (no block).
bool buildInfoBlock(int32_t width, int32_t height, int32_t bitCount, BitmapInfoBlock& block);

// The length of the block that buildInfoBlock builds for width x height pixels (both
// positive) at bitCount; 0 for any size or depth that gives no block (not positive, an
// unsupported depth, or a block too large for 32 bits).
size_t infoBlockBytes(int32_t width, int32_t height, int32_t bitCount);

// Writes the 40 header bytes and the default colour table of such a block at the start of
// `out`, exactly as buildInfoBlock does; the pixel rows behind them are not touched, so a
// caller that fills every row itself never writes the picture twice. The table is left
// out when `out` is too short to hold it.
void writeInfoBlockHead(int32_t width, int32_t height, int32_t bitCount, std::span<uint8_t> out);

// Accessors; each answers 0 for an empty block.
int32_t infoBitCount(BlockBytes block);
int32_t colourEntryCount(BlockBytes block);
int32_t colourTableBytes(BlockBytes block);
int32_t colourTableOffset(BlockBytes block);
int32_t pixelOffset(BlockBytes block);
int32_t pixelStride(BlockBytes block);
int32_t pixelHeight(BlockBytes block);
int32_t pixelBytes(BlockBytes block);
// biWidth, signed, from offset 4 (0 for an empty block).
int32_t pixelWidth(BlockBytes block);

// Where a screen copy writes into a block: its picture's size, row stride and the rows'
// offset; nullopt when the header's depth is not one the program makes or the block cannot
// hold the rows its header describes.
struct PixelArea {
    int32_t width, height, stride, offset;
};
std::optional<PixelArea> writablePixelArea(BlockBytes block);
