// Packing and unpacking pixel rows.
#include "bmpformat/pixel_rows.h"

#include "bmpformat/le_bytes.h"

#include <algorithm>
#include <cstring>

namespace bmpformat {

// Converts pixel rows between 0x00RRGGBB values or colour-table indices and the packed bytes of a
// BMP row. The free functions keep no state, choose their loop by depth and do not check the
// length of the arrays they are given. RowPacker builds on them: above 8 bits it passes the row to
// packRgbRow, while at the palette depths it finds an index for each pixel, gathers them in a
// scratch vector and lets packIndexRow write the bits. Packing leaves the row padding alone, so
// zeroRowPadding is a separate call.
void packRgbRow(const uint32_t* rgb, int32_t count, int32_t bitCount, uint8_t* row) {
    switch (bitCount) {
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
            // Each channel keeps its top five bits. 0x00FF8040 gives 31, 16 and 8, packed as
            // 0x7C00 | 0x200 | 8 = 0x7E08.
            const auto word = static_cast<uint16_t>(((p >> 19) & 0x1F) << 10 |
                                                    ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
            putLE16(row + 2 * x, word);
        }
        break;
    default:
        break;
    }
}

void unpackRgbRow(const uint8_t* row, int32_t count, int32_t bitCount, uint32_t* rgb,
                  uint32_t set) {
    switch (bitCount) {
    case 32:
        for (int32_t x = 0; x < count; ++x)
            rgb[x] = (readLE32(row + 4 * x) & 0xFFFFFFu) | set;
        break;
    case 24:
        for (int32_t x = 0; x < count; ++x) {
            const uint8_t* p = row + 3 * x;
            rgb[x] = (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) | set;
        }
        break;
    case 16:
        // x, red, green, blue from the top bit down.
        for (int32_t x = 0; x < count; ++x) {
            const uint32_t v = readLE16(row + 2 * x);
            // Packing and unpacking is not an exact round trip: a channel of 0x80 packs to 16 and
            // comes back as 132.
            rgb[x] =
                (expand5((v >> 10) & 31) << 16 | expand5((v >> 5) & 31) << 8 | expand5(v & 31)) |
                set;
        }
        break;
    default:
        break;
    }
}

void packIndexRow(const uint8_t* indices, int32_t count, int32_t bitCount, uint8_t* row) {
    switch (bitCount) {
    case 8:
        // A negative count cast to size_t would become an enormous length.
        if (count > 0)
            std::memcpy(row, indices, size_t(count));
        break;
    case 4:
        // With an odd count the test on x + 1 keeps the loop from reading past the indices: 1, 2,
        // 3 become 0x12, 0x30.
        for (int32_t x = 0; x < count; x += 2)
            row[x / 2] = static_cast<uint8_t>((indices[x] & 0xF) << 4 |
                                              (x + 1 < count ? indices[x + 1] & 0xF : 0));
        break;
    case 1:
        for (int32_t x = 0; x < count; x += 8) {
            uint8_t byte = 0;
            // Stops early in the last byte: ten pixels fill byte 0 and then just bits 7 and 6 of
            // byte 1.
            for (int32_t b = 0; b < 8 && x + b < count; ++b)
                byte = static_cast<uint8_t>(byte | (indices[x + b] & 1) << (7 - b));
            row[x / 8] = byte;
        }
        break;
    default:
        break;
    }
}

void unpackIndexRow(const uint8_t* row, int32_t count, int32_t bitCount, uint8_t* indices) {
    switch (bitCount) {
    case 8:
        if (count > 0)
            std::memcpy(indices, row, size_t(count));
        break;
    case 4:
        for (int32_t x = 0; x < count; ++x)
            indices[x] = static_cast<uint8_t>((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
        break;
    case 1:
        for (int32_t x = 0; x < count; ++x)
            indices[x] = static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
        break;
    default:
        break;
    }
}

void zeroRowPadding(uint8_t* row, int32_t width, int32_t bitCount, int32_t rowBytes) {
    // Rounded up, so a byte shared by pixels and spare bits counts as used: 10 pixels at 1 bit
    // reach 2 bytes, and a 4-byte row has bytes 2 and 3 cleared.
    const int64_t used = (int64_t(width) * bitCount + 7) / 8;
    if (used < rowBytes)
        std::memset(row + used, 0, size_t(rowBytes - used));
}

RowPacker::RowPacker(int32_t bitCount, std::span<const uint8_t> table) : bitCount_(bitCount) {
    if (bitCount == 1 || bitCount == 4 || bitCount == 8) {
        // Drops a partial last entry and caps the count at what the depth can index, so a found
        // index fits its bits.
        const size_t entries = std::min<size_t>(table.size() / 4, size_t(1) << bitCount);
        table_ = entries > 0 ? table.data() : nullptr;
        entries_ = static_cast<int32_t>(entries);
    }
}

uint8_t RowPacker::nearestIndex(uint32_t rgb) {
    if (entries_ == 0)
        return 0;
    // Remembered answers are never dropped, so the table's bytes must not change while the packer
    // lives.
    if (auto it = nearest_.find(rgb); it != nearest_.end())
        return it->second;
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int best = 0;
    // Above the largest possible distance, 3 x 255 x 255 = 195075, so entry 0 always replaces it.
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
    // An unsupported depth on either side of 8 ends in a default case that writes nothing.
    if (bitCount_ > 8) {
        packRgbRow(rgb, count, bitCount_, row);
        return;
    }
    if (count <= 0)
        return;
    indices_.resize(size_t(count));
    for (int32_t x = 0; x < count; ++x)
        indices_[size_t(x)] = nearestIndex(rgb[x]);
    packIndexRow(indices_.data(), count, bitCount_, row);
}

} // namespace bmpformat
