// Writing the two BMP headers field by field: the 14-byte file header and the 40-byte
// BITMAPINFOHEADER. Every writer of the program (grabs, the canvas picture, the converter's
// BMP output) puts its headers down through these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bmpformat {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;

// The eleven BITMAPINFOHEADER fields, in file order.
struct InfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

std::array<uint8_t, kInfoHeaderBytes> serializeInfoHeader(const InfoHeader& header);

// Writes the info header at the start of `out`; false (nothing written) when `out` is
// shorter than 40 bytes.
bool writeInfoHeader(std::span<uint8_t> out, const InfoHeader& header);

// Writes "BM", the file size, the two reserved words (0) and the offset of the first pixel
// row at the start of `out`; false (nothing written) when `out` is shorter than 14 bytes.
bool writeFileHeader(std::span<uint8_t> out, uint32_t fileBytes, uint32_t pixelOffset);

} // namespace bmpformat
