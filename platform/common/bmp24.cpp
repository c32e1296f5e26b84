// Writing the canvas picture's BMP file, field by field, little-endian.
#include "platform/common/bmp24.h"

#include "capture/bitmap_info.h"

namespace platform::common {

std::vector<uint8_t> encodeBmp24(int width, int height, const uint32_t* topRow, size_t stride) {
    if (width < 0 || height < 0)
        return {};
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
    const uint64_t pixelBytes = rowBytes * static_cast<uint64_t>(height);
    constexpr uint64_t kHeaders = 14 + 40;
    if (kHeaders + pixelBytes > 0xFFFFFFFFu)
        return {};
    std::vector<uint8_t> bmp(static_cast<size_t>(kHeaders + pixelBytes), 0);
    uint8_t* p = bmp.data();
    p[0] = 'B';
    p[1] = 'M';
    putLE32(p + 2, static_cast<uint32_t>(bmp.size()));
    putLE32(p + 10, static_cast<uint32_t>(kHeaders));
    InfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    h.biSizeImage = static_cast<uint32_t>(pixelBytes);
    const auto info = serializeInfoHeader(h);
    std::copy(info.begin(), info.end(), p + 14);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = topRow + static_cast<size_t>(y) * stride;
        uint8_t* dst = p + kHeaders + static_cast<size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = src[x];
            dst[3 * x] = static_cast<uint8_t>(rgb);
            dst[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
            dst[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    return bmp;
}

} // namespace platform::common
