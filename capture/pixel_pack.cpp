// Conversion of screen pixels into the block's depth.
#include "capture/pixel_pack.h"

#include <cstring>

RowPacker::RowPacker(BlockBytes block) : bitCount_(infoBitCount(block)) {
    entries_ = colourEntryCount(block);
    if (entries_ > 0 && block.size() >= static_cast<size_t>(pixelOffset(block)))
        table_ = block.data() + colourTableOffset(block);
    else
        entries_ = 0;
}

uint8_t RowPacker::nearestIndex(uint32_t rgb) {
    if (entries_ == 0)
        return 0;
    if (auto it = nearest_.find(rgb); it != nearest_.end())
        return it->second;
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < entries_; ++i) {
        const uint8_t* e = table_ + 4 * i;
        const int db = b - e[0], dg = g - e[1], dr = r - e[2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    const auto index = static_cast<uint8_t>(best);
    nearest_.emplace(rgb, index);
    return index;
}

void RowPacker::pack(const uint32_t* rgb, int32_t count, uint8_t* row) {
    switch (bitCount_) {
    case 32:
        for (int32_t x = 0; x < count; ++x) {
            const uint32_t p = rgb[x];
            row[4 * x + 0] = static_cast<uint8_t>(p);
            row[4 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[4 * x + 2] = static_cast<uint8_t>(p >> 16);
            row[4 * x + 3] = 0;
        }
        break;
    case 24:
        for (int32_t x = 0; x < count; ++x) {
            const uint32_t p = rgb[x];
            row[3 * x + 0] = static_cast<uint8_t>(p);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
        break;
    case 16:
        for (int32_t x = 0; x < count; ++x) {
            const uint32_t p = rgb[x];
            const auto word = static_cast<uint16_t>(((p >> 19) & 0x1F) << 10 |
                                                    ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
            putLE16(row + 2 * x, word);
        }
        break;
    case 8:
        for (int32_t x = 0; x < count; ++x)
            row[x] = nearestIndex(rgb[x]);
        break;
    case 4:
        for (int32_t x = 0; x < count; x += 2) {
            const uint8_t high = nearestIndex(rgb[x]);
            const uint8_t low = x + 1 < count ? nearestIndex(rgb[x + 1]) : 0;
            row[x / 2] = static_cast<uint8_t>(high << 4 | low);
        }
        break;
    case 1:
        for (int32_t x = 0; x < count; x += 8) {
            uint8_t byte = 0;
            for (int32_t b = 0; b < 8 && x + b < count; ++b)
                if (nearestIndex(rgb[x + b]))
                    byte = static_cast<uint8_t>(byte | (0x80 >> b));
            row[x / 8] = byte;
        }
        break;
    default:
        break;
    }
}

void zeroRowPadding(uint8_t* row, int32_t width, int32_t bitCount, int32_t rowBytes) {
    const int64_t used = (int64_t(width) * bitCount + 7) / 8;
    if (used < rowBytes)
        std::memset(row + used, 0, size_t(rowBytes - used));
}

void packTopDownPixels(const uint32_t* pixels, int32_t stride, std::span<uint8_t> block) {
    const int32_t width = pixelWidth(block);
    const int32_t height = pixelHeight(block);
    const int32_t rowBytes = pixelStride(block);
    const int32_t offset = pixelOffset(block);
    if (width <= 0 || height <= 0 ||
        block.size() < static_cast<size_t>(offset) + size_t(rowBytes) * size_t(height))
        return;
    RowPacker packer(block);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = block.data() + offset + size_t(height - 1 - y) * size_t(rowBytes);
        packer.pack(pixels + size_t(y) * size_t(stride), width, row);
        zeroRowPadding(row, width, packer.bitCount(), rowBytes);
    }
}
