// Conversion of screen pixels into the block's depth.
#include "capture/pixel_pack.h"

namespace {

// The block's colour table, when the block is long enough to hold it.
std::span<const uint8_t> colourTableOf(BlockBytes block) {
    const int32_t bytes = colourTableBytes(block);
    // With an empty span the packer has no entries, and nearestIndex answers 0 for every pixel.
    if (bytes <= 0 || block.size() < static_cast<size_t>(pixelOffset(block)))
        return {};
    return block.subspan(static_cast<size_t>(colourTableOffset(block)), size_t(bytes));
}

} // namespace

RowPacker::RowPacker(BlockBytes block)
    : bmpformat::RowPacker(infoBitCount(block), colourTableOf(block)) {}

void packTopDownPixels(const uint32_t* pixels, int32_t stride, std::span<uint8_t> block) {
    const int32_t width = pixelWidth(block);
    const int32_t height = pixelHeight(block);
    const int32_t rowBytes = pixelStride(block);
    const int32_t offset = pixelOffset(block);
    if (width <= 0 || height <= 0 ||
        block.size() < static_cast<size_t>(offset) + size_t(rowBytes) * size_t(height))
        return;
    // One packer serves all rows, so colours already searched are found again at once. It points
    // at the table inside `block`, which the row writes leave intact because they start behind it.
    RowPacker packer(block);
    for (int32_t y = 0; y < height; ++y) {
        // The block is bottom-up: at height 3, source row 0 goes to stored row 2. `stride` counts
        // source pixels, rowBytes counts bytes.
        uint8_t* row = block.data() + offset + size_t(height - 1 - y) * size_t(rowBytes);
        packer.pack(pixels + size_t(y) * size_t(stride), width, row);
        zeroRowPadding(row, width, packer.bitCount(), rowBytes);
    }
}
