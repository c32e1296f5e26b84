// The 24-bit BMP writer: a 14-byte file header, a 40-byte info header with every field that
// is not needed set to 0, no colour table, and the rows bottom-up, padded to 4 bytes.
#include "imageconv/encoders.h"
#include "imageconv/le_bytes.h"

#include <cstring>

namespace imageconv {

bool encodeBmp24(const BgrImage& image, OutputBytes& out, std::string& error) {
    constexpr uint32_t kHeaderBytes = 14 + 40;
    const uint64_t rowBytes = uint64_t(image.width) * 3;
    const uint64_t stride = (rowBytes + 3) & ~uint64_t(3);
    const uint64_t fileBytes = kHeaderBytes + stride * uint64_t(image.height);
    if (image.width <= 0 || image.height <= 0 || fileBytes > UINT32_MAX) {
        error = "picture too large for a BMP file";
        return false;
    }
    RawBuffer& raw = out.raw();
    if (!rawReserve(raw, fileBytes)) {
        error = "out of memory for the BMP output";
        return false;
    }
    uint8_t* p = raw.data;
    std::memset(p, 0, kHeaderBytes);
    p[0] = 'B';
    p[1] = 'M';
    putLE32(p + 2, static_cast<uint32_t>(fileBytes));
    putLE32(p + 10, kHeaderBytes);
    putLE32(p + 14, 40);
    putLE32(p + 18, static_cast<uint32_t>(image.width));
    putLE32(p + 22, static_cast<uint32_t>(image.height));
    putLE16(p + 26, 1);
    putLE16(p + 28, 24);
    p += kHeaderBytes;
    for (int32_t y = image.height - 1; y >= 0; --y, p += stride) {
        std::memcpy(p, image.rows[size_t(y)], rowBytes);
        std::memset(p + rowBytes, 0, stride - rowBytes);
    }
    raw.size = fileBytes;
    return true;
}

} // namespace imageconv
