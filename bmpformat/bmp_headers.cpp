// The BMP header writers.
#include "bmpformat/bmp_headers.h"

#include "bmpformat/le_bytes.h"

#include <algorithm>

namespace bmpformat {

// Lays header fields into caller-supplied memory at fixed byte offsets, testing the length before
// the first write; the field values themselves go in unchecked.
std::array<uint8_t, kInfoHeaderBytes> serializeInfoHeader(const InfoHeader& h) {
    std::array<uint8_t, kInfoHeaderBytes> out{};
    putLE32(&out[0], h.biSize);
    putLE32(&out[4], static_cast<uint32_t>(h.biWidth));
    // The cast keeps the bit pattern, so a height of -2 is stored as 0xFFFFFFFE, which parseBmp
    // casts back and takes as two rows, top-down.
    putLE32(&out[8], static_cast<uint32_t>(h.biHeight));
    putLE16(&out[12], h.biPlanes);
    putLE16(&out[14], h.biBitCount);
    putLE32(&out[16], h.biCompression);
    putLE32(&out[20], h.biSizeImage);
    putLE32(&out[24], static_cast<uint32_t>(h.biXPelsPerMeter));
    putLE32(&out[28], static_cast<uint32_t>(h.biYPelsPerMeter));
    putLE32(&out[32], h.biClrUsed);
    putLE32(&out[36], h.biClrImportant);
    return out;
}

bool writeInfoHeader(std::span<uint8_t> out, const InfoHeader& header) {
    if (out.size() < kInfoHeaderBytes)
        return false;
    const auto bytes = serializeInfoHeader(header);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

// pixelOffset counts from the file's first byte: 14 + 40 = 54 without a colour table, 1078 with
// 256 four-byte entries. parseBmp refuses an offset that falls inside the headers or table.
bool writeFileHeader(std::span<uint8_t> out, uint32_t fileBytes, uint32_t pixelOffset) {
    if (out.size() < kFileHeaderBytes)
        return false;
    out[0] = 0x42; // "BM", the 16-bit value 19778
    out[1] = 0x4D;
    putLE32(&out[2], fileBytes);
    putLE32(&out[6], 0); // the two reserved words
    putLE32(&out[10], pixelOffset);
    return true;
}

} // namespace bmpformat
