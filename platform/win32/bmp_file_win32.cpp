// Checking a BMP file before GDI sees it: the shared layout parser, then what GDI needs.
#include "platform/win32/bmp_file_win32.h"

#include "bmpformat/bmp_headers.h"
#include "bmpformat/bmp_layout.h"

#include <cstring>
#include <limits>

namespace win32 {

std::optional<DibParts> readBmpFile(const uint8_t* bytes, size_t size) {
    if (!bytes)
        return std::nullopt;
    const bmpformat::BmpParse parsed = bmpformat::parseBmp({bytes, size});
    if (!parsed.ok())
        return std::nullopt;
    const bmpformat::BmpLayout& l = parsed.layout;
    // GDI's own rule on top of the layout: it takes the info headers whose size it knows
    // (BITMAPINFOHEADER, BITMAPV4HEADER, BITMAPV5HEADER); at 16 bits and more it reads
    // biClrUsed entries (at most 256) after the header as part of the BITMAPINFO, so they
    // must lie before the pixels; it reads every row whole, padding included; and it counts
    // a DIB's bytes in 32-bit signed values.
    if (l.infoBytes != 40 && l.infoBytes != 108 && l.infoBytes != 124)
        return std::nullopt;
    uint64_t infoEnd = l.headersEnd;
    if (l.bitCount > 8) {
        if (l.coloursUsed > 256)
            return std::nullopt;
        infoEnd += 4ull * l.coloursUsed;
    }
    if (l.pixelOffset < infoEnd || !l.lastRowPadded)
        return std::nullopt;
    const uint64_t pixelBytes = l.stride * l.height;
    if (pixelBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;

    DibParts parts;
    const size_t infoBytes = static_cast<size_t>(infoEnd - bmpformat::kFileHeaderBytes);
    parts.info.assign((infoBytes + 3) / 4, 0);
    std::memcpy(parts.info.data(), bytes + bmpformat::kFileHeaderBytes, infoBytes);
    parts.pixels = bytes + l.pixelOffset;
    parts.pixelBytes = static_cast<size_t>(pixelBytes);
    parts.width = static_cast<int>(l.width);
    parts.height = static_cast<int>(l.height);
    return parts;
}

} // namespace win32
