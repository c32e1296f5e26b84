// The 24-bit BMP writer: a 14-byte file header, a 40-byte info header with every field that
// is not needed set to 0, no colour table, and the rows bottom-up, padded to 4 bytes.
#include "imageconv/encoders.h"

#include "bmpformat/bmp_headers.h"

#include <cstring>
#include <span>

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
    const std::span<uint8_t> headers(p, kHeaderBytes);
    bmpformat::writeFileHeader(headers, static_cast<uint32_t>(fileBytes), kHeaderBytes);
    bmpformat::InfoHeader info; // every field not set here stays 0
    info.biWidth = image.width;
    info.biHeight = image.height;
    info.biBitCount = 24;
    bmpformat::writeInfoHeader(headers.subspan(bmpformat::kFileHeaderBytes), info);
    p += kHeaderBytes;
    for (int32_t y = image.height - 1; y >= 0; --y, p += stride) {
        std::memcpy(p, image.rows[size_t(y)], rowBytes);
        std::memset(p + rowBytes, 0, stride - rowBytes);
    }
    raw.size = fileBytes;
    return true;
}

} // namespace imageconv
