// Decoding BMP files. Every size is computed in 64 bits and checked against the length of
// the file before a byte is read or a buffer allocated; a file whose fields disagree with
// its length is refused, not repaired.
#include "imageconv/bmp_reader.h"

#include "imageconv/le_bytes.h"

#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace imageconv {
namespace {

constexpr uint64_t kFileHeaderBytes = 14;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// The fields that decoding needs, after every check against the file's length.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint32_t bitCount = 0;
    uint64_t pixelOffset = 0;
    uint64_t stride = 0;             // bytes per stored row, padding included
    std::array<uint32_t, 3> masks{}; // red, green, blue at 16 and 32 bits
    uint64_t tableOffset = 0;        // colour table at 1, 4 and 8 bits
    uint32_t tableEntries = 0;
};

bool isKnownInfoHeaderSize(uint32_t bytes) {
    // BITMAPINFOHEADER, the V2 and V3 headers with masks, BITMAPV4HEADER, BITMAPV5HEADER.
    return bytes == 40 || bytes == 52 || bytes == 56 || bytes == 108 || bytes == 124;
}

const char* parseLayout(const std::vector<uint8_t>& f, Layout& out) {
    const uint64_t size = f.size();
    if (size < kFileHeaderBytes + 4)
        return "shorter than the BMP headers";
    if (f[0] != 'B' || f[1] != 'M')
        return "not a BMP file";
    const uint64_t pixelOffset = readLE32(&f[10]);
    const uint32_t infoBytes = readLE32(&f[14]);
    if (!isKnownInfoHeaderSize(infoBytes))
        return "unsupported info header";
    if (size < kFileHeaderBytes + infoBytes)
        return "truncated info header";

    const uint8_t* info = &f[kFileHeaderBytes];
    const auto width = static_cast<int32_t>(readLE32(info + 4));
    const auto height = static_cast<int32_t>(readLE32(info + 8));
    const uint16_t planes = readLE16(info + 12);
    const uint16_t bitCount = readLE16(info + 14);
    const uint32_t compression = readLE32(info + 16);
    const uint32_t coloursUsed = readLE32(info + 32);

    if (width <= 0)
        return "width not positive";
    if (height == 0 || height == INT32_MIN)
        return "height zero or out of range";
    if (planes != 1)
        return "plane count not 1";
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return "unsupported bit count";
    const bool bitfields = compression == kBiBitfields && (bitCount == 16 || bitCount == 32);
    if (compression != kBiRgb && !bitfields)
        return "compressed or unsupported pixel encoding";

    out.width = static_cast<uint32_t>(width);
    out.topDown = height < 0;
    out.height = out.topDown ? static_cast<uint32_t>(-int64_t(height)) : uint32_t(height);
    out.bitCount = bitCount;
    if (uint64_t(out.width) * out.height > kMaxBmpPixels)
        return "picture too large";

    uint64_t headersEnd = kFileHeaderBytes + infoBytes;
    if (bitfields) {
        // After a 40-byte header the three masks follow it; the longer headers hold them at
        // the same place, inside the header.
        const uint64_t masksAt = kFileHeaderBytes + 40;
        if (infoBytes == 40)
            headersEnd += 12;
        if (size < masksAt + 12)
            return "truncated colour masks";
        for (size_t i = 0; i < 3; ++i)
            out.masks[i] = readLE32(&f[masksAt + 4 * i]);
    } else if (bitCount == 16) {
        out.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (bitCount == 32) {
        out.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    if (bitCount <= 8) {
        const uint32_t depthEntries = uint32_t(1) << bitCount;
        if (coloursUsed > depthEntries)
            return "more colours than the depth allows";
        out.tableEntries = coloursUsed == 0 ? depthEntries : coloursUsed;
        out.tableOffset = headersEnd;
        headersEnd += uint64_t(out.tableEntries) * 4;
    }
    if (pixelOffset < headersEnd)
        return "pixel offset inside the headers or colour table";
    if (pixelOffset > size)
        return "pixel offset past the end of the file";

    const uint64_t rowBits = uint64_t(out.width) * bitCount;
    out.stride = (rowBits + 31) / 32 * 4;
    // The last row needs its pixels only, not its padding.
    const uint64_t needed = out.stride * (out.height - 1) + (rowBits + 7) / 8;
    if (size - pixelOffset < needed)
        return "pixel rows past the end of the file";
    out.pixelOffset = pixelOffset;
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

const uint8_t* storedRow(const std::vector<uint8_t>& file, const Layout& l, uint32_t y) {
    const uint32_t stored = l.topDown ? y : l.height - 1 - y;
    return file.data() + l.pixelOffset + l.stride * stored;
}

const char* expandPalette(const std::vector<uint8_t>& file, const Layout& l, uint8_t* out) {
    const uint8_t* table = file.data() + l.tableOffset; // blue, green, red, reserved
    const uint32_t perByte = 8 / l.bitCount;
    const uint32_t indexMask = (1u << l.bitCount) - 1;
    for (uint32_t y = 0; y < l.height; ++y) {
        const uint8_t* in = storedRow(file, l, y);
        for (uint32_t x = 0; x < l.width; ++x) {
            const uint32_t slot = x % perByte;
            const uint32_t shift = 8 - l.bitCount * (slot + 1);
            const uint32_t index = (in[x / perByte] >> shift) & indexMask;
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

const char* expandMasked(const std::vector<uint8_t>& file, const Layout& l, uint8_t* out) {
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
                pixel = readLE16(in);
                in += 2;
            } else {
                pixel = readLE32(in);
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
    Layout layout;
    why = parseLayout(file, layout);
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
