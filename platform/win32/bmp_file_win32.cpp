// Checking a BMP file field by field before GDI sees it.
#include "platform/win32/bmp_file_win32.h"

#include "capture/bitmap_info.h"

#include <cstring>
#include <limits>

namespace win32 {

std::optional<DibParts> readBmpFile(const uint8_t* bytes, size_t size) {
    constexpr size_t kFileHeader = 14;
    if (!bytes || size < kFileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const uint64_t pixelsAt = readLE32(bytes + 10);
    const uint32_t headerSize = readLE32(bytes + 14);
    // BITMAPINFOHEADER, BITMAPV4HEADER, BITMAPV5HEADER.
    if (headerSize != 40 && headerSize != 108 && headerSize != 124)
        return std::nullopt;
    if (size < kFileHeader + headerSize)
        return std::nullopt;
    const auto width = static_cast<int32_t>(readLE32(bytes + 18));
    const auto rawHeight = static_cast<int32_t>(readLE32(bytes + 22));
    const uint16_t planes = readLE16(bytes + 26);
    const uint16_t bits = readLE16(bytes + 28);
    const uint32_t compression = readLE32(bytes + 30);
    const uint32_t coloursUsed = readLE32(bytes + 46);
    if (width <= 0 || rawHeight == 0 || rawHeight == std::numeric_limits<int32_t>::min() ||
        planes != 1)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    const bool bitFields = compression == BI_BITFIELDS && (bits == 16 || bits == 32);
    if (compression != BI_RGB && !bitFields)
        return std::nullopt;

    // The three masks follow a 40-byte header; the later versions hold them inside.
    const uint64_t maskBytes = bitFields && headerSize == 40 ? 12 : 0;
    uint64_t colours = coloursUsed;
    if (bits <= 8) {
        if (colours == 0)
            colours = 1ull << bits;
        if (colours > (1ull << bits))
            return std::nullopt;
    } else if (colours > 256) {
        return std::nullopt;
    }
    const uint64_t infoEnd = kFileHeader + headerSize + maskBytes + 4 * colours;
    if (infoEnd > size || pixelsAt < infoEnd)
        return std::nullopt;

    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
    // GDI counts a DIB's bytes in 32-bit signed values.
    if (pixelBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        pixelsAt + pixelBytes > size)
        return std::nullopt;

    DibParts parts;
    const size_t infoBytes = static_cast<size_t>(infoEnd - kFileHeader);
    parts.info.assign((infoBytes + 3) / 4, 0);
    std::memcpy(parts.info.data(), bytes + kFileHeader, infoBytes);
    parts.pixels = bytes + pixelsAt;
    parts.pixelBytes = static_cast<size_t>(pixelBytes);
    parts.width = width;
    parts.height = height;
    return parts;
}

} // namespace win32
