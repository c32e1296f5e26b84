// Decoding BMP files. The shared layout parser checks every size against the length of the
// file before a byte is read or a buffer allocated; a file whose fields disagree with its
// length is refused, not repaired.
#include "imageconv/bmp_reader.h"

#include "bmpformat/bmp_layout.h"
#include "bmpformat/le_bytes.h"
#include "bmpformat/pixel_rows.h"

#include <array>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

namespace imageconv {
namespace {

using bmpformat::BmpLayout;

// The converter's own rule on top of the layout parser: it takes every layout the parser
// gives (it must read what any writer may have put in the intermediate file), up to a size
// whose decoded picture it can hold; a colour index outside the table and masks it cannot
// turn into channels are refused while decoding.
const char* converterRefusal(const BmpLayout& l) {
    if (uint64_t(l.width) * l.height > kMaxBmpPixels)
        return "picture too large";
    return nullptr;
}

// One colour channel of a 16- or 32-bit pixel: where its bits lie and how they become 8 bits.
// Rounded scaling for every width: the largest value becomes 255, the others the nearest
// of 0 ... 255 (5-bit 3 becomes 25, not the 24 of bit replication).
class Channel {
public:
    bool init(uint32_t mask, uint32_t pixelBits) {
        if (mask == 0 || (pixelBits < 32 && (mask >> pixelBits) != 0))
            return false;
        shift_ = std::countr_zero(mask);
        max_ = mask >> shift_;
        if ((max_ & (max_ + 1)) != 0)
            return false; // bits not contiguous
        if (max_ <= 255) {
            for (uint32_t v = 0; v <= max_; ++v)
                table_[v] = scale(v);
        }
        return true;
    }

    uint8_t operator()(uint32_t pixel) const {
        const uint32_t v = (pixel >> shift_) & max_;
        return max_ <= 255 ? table_[v] : scale(v);
    }

private:
    uint8_t scale(uint32_t v) const {
        return static_cast<uint8_t>((uint64_t(v) * 255 + max_ / 2) / max_);
    }

    int shift_ = 0;
    uint32_t max_ = 0;
    std::array<uint8_t, 256> table_{};
};

const uint8_t* storedRow(const std::vector<uint8_t>& file, const BmpLayout& l, uint32_t y) {
    return bmpformat::rowAt(file, l, y);
}

const char* expandPalette(const std::vector<uint8_t>& file, const BmpLayout& l, uint8_t* out) {
    const uint8_t* table = file.data() + l.tableOffset; // blue, green, red, reserved
    std::vector<uint8_t> indices(l.width);
    for (uint32_t y = 0; y < l.height; ++y) {
        bmpformat::unpackIndexRow(storedRow(file, l, y), int32_t(l.width), l.bitCount,
                                  indices.data());
        for (const uint8_t index : indices) {
            if (index >= l.tableEntries)
                return "colour index beyond the colour table";
            const uint8_t* entry = table + 4 * index;
            *out++ = entry[0];
            *out++ = entry[1];
            *out++ = entry[2];
        }
    }
    return nullptr;
}

const char* expandMasked(const std::vector<uint8_t>& file, const BmpLayout& l, uint8_t* out) {
    const bool plain32 =
        l.bitCount == 32 && l.masks == std::array<uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    if (plain32) {
        for (uint32_t y = 0; y < l.height; ++y) {
            const uint8_t* in = storedRow(file, l, y);
            for (uint32_t x = 0; x < l.width; ++x, in += 4) {
                *out++ = in[0];
                *out++ = in[1];
                *out++ = in[2];
            }
        }
        return nullptr;
    }
    Channel red, green, blue;
    if (!red.init(l.masks[0], l.bitCount) || !green.init(l.masks[1], l.bitCount) ||
        !blue.init(l.masks[2], l.bitCount))
        return "unusable colour masks";
    for (uint32_t y = 0; y < l.height; ++y) {
        const uint8_t* in = storedRow(file, l, y);
        for (uint32_t x = 0; x < l.width; ++x) {
            uint32_t pixel;
            if (l.bitCount == 16) {
                pixel = bmpformat::readLE16(in);
                in += 2;
            } else {
                pixel = bmpformat::readLE32(in);
                in += 4;
            }
            *out++ = blue(pixel);
            *out++ = green(pixel);
            *out++ = red(pixel);
        }
    }
    return nullptr;
}

} // namespace

bool decodeBmp(std::vector<uint8_t> file, BgrImage& image, const char*& why) {
    image = BgrImage{};
    const bmpformat::BmpParse parsed = bmpformat::parseBmp(file);
    if (!parsed.ok()) {
        why = parsed.why();
        return false;
    }
    const BmpLayout& layout = parsed.layout;
    why = converterRefusal(layout);
    if (why != nullptr)
        return false;

    BgrImage decoded;
    decoded.width = static_cast<int32_t>(layout.width);
    decoded.height = static_cast<int32_t>(layout.height);
    decoded.rows.resize(layout.height);
    if (layout.bitCount == 24) {
        // The file's rows are already blue, green, red: keep the file and point into it.
        for (uint32_t y = 0; y < layout.height; ++y)
            decoded.rows[y] = storedRow(file, layout, y);
        decoded.storage = std::move(file);
    } else {
        const size_t rowBytes = size_t(layout.width) * 3;
        decoded.storage.resize(rowBytes * layout.height);
        uint8_t* out = decoded.storage.data();
        why = layout.bitCount <= 8 ? expandPalette(file, layout, out)
                                   : expandMasked(file, layout, out);
        if (why != nullptr)
            return false;
        for (uint32_t y = 0; y < layout.height; ++y)
            decoded.rows[y] = out + rowBytes * y;
    }
    image = std::move(decoded);
    return true;
}

} // namespace imageconv
