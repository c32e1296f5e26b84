// Reading pictures: the hot path of every refresh is a large uncompressed BMP file, which is
// copied row by row into the image instead of going through a general image reader.
#include "platform/qt/picture_qt.h"

#include <QByteArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <limits>

namespace platform::qt {

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A 32-bit row: the B,G,R bytes stay, the fourth byte (no alpha in a BMP file) becomes 0xFF,
// the opaque pixel of Format_RGB32. This is the load of every refresh of a true-colour
// screen, so it moves 16 bytes at a time, with streaming stores: the image is written
// whole, and reading each of its lines into the cache first would only slow the copy down.
// Call finishRows before the image is read.
void opaqueRow32(const uint8_t* src, uint32_t* dst, int32_t width) {
    int32_t x = 0;
#if defined(__SSE2__)
    // Streaming stores need 16-byte aligned addresses; image rows are 4-byte aligned.
    for (; x < width && (reinterpret_cast<uintptr_t>(dst + x) & 15) != 0; ++x)
        dst[x] = le32(src + 4 * size_t(x)) | 0xFF000000u;
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * size_t(x)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(p, opaque));
    }
#endif
    for (; x < width; ++x)
        dst[x] = le32(src + 4 * size_t(x)) | 0xFF000000u;
}

void finishRows() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// 5 bits of a 5-5-5 pixel as 8, the top bits repeated below: 31 is 255, as on Windows.
uint32_t expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

// A null image when the file is not an uncompressed 16-, 24- or 32-bit BMP whose rows all
// lie inside the bytes; the caller then hands the bytes to Qt.
QImage decodeTrueColourBmp(const uint8_t* bytes, size_t size) {
    constexpr size_t kHeaders = 14 + 40;
    if (size < kHeaders || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    const uint32_t pixelOffset = le32(bytes + 10);
    const uint32_t infoSize = le32(bytes + 14);
    const auto width = static_cast<int32_t>(le32(bytes + 18));
    const auto rawHeight = static_cast<int32_t>(le32(bytes + 22));
    const uint16_t planes = le16(bytes + 26);
    const uint16_t bits = le16(bytes + 28);
    const uint32_t compression = le32(bytes + 30);
    if (infoSize < 40 || planes != 1 || compression != 0 ||
        (bits != 16 && bits != 24 && bits != 32))
        return {};
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return {};
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    // QImage holds at most 2^31 bytes: a larger picture is not this path's to read.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    if (uint64_t(width) * 4 * uint64_t(height) > 0x7FFFFFFFu)
        return {};
    if (pixelOffset < kHeaders || pixelOffset > size ||
        stride * uint64_t(height) > size - pixelOffset)
        return {};

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int32_t y = 0; y < height; ++y) {
        // Positive heights are stored bottom-up.
        const int32_t fileRow = rawHeight > 0 ? height - 1 - y : y;
        const uint8_t* src = bytes + pixelOffset + stride * uint64_t(fileRow);
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        if (bits == 32) {
            opaqueRow32(src, dst, width);
        } else if (bits == 24) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = src + 3 * size_t(x);
                dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        } else {
            // Uncompressed 16 bits are 5-5-5: x, red, green, blue from the top bit down.
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t v = le16(src + 2 * size_t(x));
                dst[x] = 0xFF000000u | expand5((v >> 10) & 31) << 16 | expand5((v >> 5) & 31) << 8 |
                         expand5(v & 31);
            }
        }
    }
    if (bits == 32)
        finishRows();
    return image;
}

} // namespace

QImage decodePicture(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0)
        return {};
    QImage image = decodeTrueColourBmp(bytes, size);
    if (!image.isNull())
        return image;
    if (size > size_t(std::numeric_limits<qsizetype>::max()))
        return {};
    image = QImage::fromData(
        QByteArrayView(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace platform::qt
