// Writing the canvas picture's BMP file: the BMP format's header writers and 24-bit row
// packer, the rows turned bottom-up.
#include "platform/common/bmp24.h"

#include "bmpformat/bmp_headers.h"
#include "bmpformat/pixel_rows.h"

#include <span>

namespace platform::common {

std::vector<uint8_t> encodeBmp24(int width, int height, const uint32_t* topRow, ptrdiff_t stride) {
    // Zero is let through: an image without pixels yields a file of headers alone, 54 bytes.
    if (width < 0 || height < 0)
        return {};
    // Rounds the row up to a multiple of 4: width 5 has 15 colour bytes, and 18 / 4 * 4 gives 16.
    // In 64 bits, neither this nor the product with the height can wrap for any int sizes, so the
    // limit check below sees the true total.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
    const uint64_t pixelBytes = rowBytes * static_cast<uint64_t>(height);
    constexpr uint64_t kHeaders = bmpformat::kFileHeaderBytes + bmpformat::kInfoHeaderBytes;
    if (kHeaders + pixelBytes > 0xFFFFFFFFu)
        return {};
    std::vector<uint8_t> bmp(static_cast<size_t>(kHeaders + pixelBytes), 0);
    const std::span<uint8_t> file(bmp);
    bmpformat::writeFileHeader(file, static_cast<uint32_t>(bmp.size()),
                               static_cast<uint32_t>(kHeaders));
    bmpformat::InfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    h.biSizeImage = static_cast<uint32_t>(pixelBytes);
    bmpformat::writeInfoHeader(file.subspan(bmpformat::kFileHeaderBytes), h);
    for (int y = 0; y < height; ++y) {
        // Row 0, the top one, goes last in the file: with height 3 it lands at row index 2.
        uint8_t* dst = bmp.data() + kHeaders + static_cast<size_t>(height - 1 - y) * rowBytes;
        bmpformat::packRgbRow(topRow + static_cast<ptrdiff_t>(y) * stride, width, 24, dst);
    }
    return bmp;
}

} // namespace platform::common
