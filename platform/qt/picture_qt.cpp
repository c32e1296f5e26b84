// Reading pictures: the hot path of every refresh is a large uncompressed BMP file, which is
// copied row by row into the image instead of going through a general image reader.
#include "platform/qt/picture_qt.h"

#include "bmpformat/bmp_layout.h"
#include "bmpformat/le_bytes.h"
#include "bmpformat/pixel_rows.h"

#include <QByteArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace platform::qt {

namespace {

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
        dst[x] = bmpformat::readLE32(src + 4 * size_t(x)) | 0xFF000000u;
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * size_t(x)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(p, opaque));
    }
#endif
    for (; x < width; ++x)
        dst[x] = bmpformat::readLE32(src + 4 * size_t(x)) | 0xFF000000u;
}

void finishRows() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// What the BMP path makes of the bytes: a picture, no picture at all, or not its to read.
struct BmpDecode {
    bool handled = false; // false: hand the bytes to Qt's image readers
    QImage image;         // null when handled: no picture
};

BmpDecode decodeBmp(const uint8_t* bytes, size_t size) {
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    const std::span<const uint8_t> file(bytes, size);
    const bmpformat::BmpParse parsed = bmpformat::parseBmp(file);
    if (!parsed.ok())
        return {true, {}};
    const bmpformat::BmpLayout& l = parsed.layout;
    // The Qt canvas's own rule on top of the layout: what a grab of a true-colour screen is
    // (BI_RGB at 16, 24 or 32 bits, every row whole with its padding) is read here, row by
    // row, into an image of at most 2^31 bytes, the most a QImage holds; every other BMP
    // the parser accepts (palette depths, colour masks) goes to Qt's reader.
    const bool trueColour = l.bitCount == 16 || l.bitCount == 24 || l.bitCount == 32;
    if (!trueColour || l.compression != bmpformat::kBiRgb || !l.lastRowPadded ||
        uint64_t(l.width) * 4 * l.height > 0x7FFFFFFFu)
        return {};

    const auto width = static_cast<int32_t>(l.width);
    const auto height = static_cast<int32_t>(l.height);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {true, {}};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = bmpformat::rowAt(file, l, uint32_t(y));
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        if (l.bitCount == 32)
            opaqueRow32(src, dst, width);
        else
            bmpformat::unpackRgbRow(src, width, l.bitCount, dst, 0xFF000000u);
    }
    if (l.bitCount == 32)
        finishRows();
    return {true, image};
}

} // namespace

QImage decodePicture(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0)
        return {};
    BmpDecode bmp = decodeBmp(bytes, size);
    if (bmp.handled)
        return bmp.image;
    if (size > size_t(std::numeric_limits<qsizetype>::max()))
        return {};
    QImage image = QImage::fromData(
        QByteArrayView(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)));
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

namespace {

// The bytes an image made over a file's rows owns: released with the image's last copy.
void releaseFileBytes(void* bytes) {
    delete static_cast<bmpformat::BmpBytes*>(bytes);
}

} // namespace

PictureRows takePicture(bmpformat::BmpBytes&& bytes) {
    bmpformat::BmpBytes file = std::move(bytes);
    const bmpformat::BmpParse parsed = bmpformat::parseBmp(file);
    const bmpformat::BmpLayout& l = parsed.layout;
    const uint8_t* rows = parsed.ok() ? file.data() + l.pixelOffset : nullptr;
    // Bottom-up only, as every grab is: the canvas keeps such rows as they are and makes
    // them opaque where it shows them (its upright images are always opaque).
    const bool wrappable = parsed.ok() && l.bitCount == 32 && l.compression == bmpformat::kBiRgb &&
                           !l.topDown && l.lastRowPadded &&
                           uint64_t(l.width) * 4 * l.height <= 0x7FFFFFFFu &&
                           reinterpret_cast<uintptr_t>(rows) % 4 == 0;
    if (!wrappable)
        return {decodePicture(file.data(), file.size()), false};

    auto* owned = new bmpformat::BmpBytes(std::move(file));
    // The rows as the file stores them, bottom-up.
    QImage image(owned->data() + l.pixelOffset, static_cast<int>(l.width),
                 static_cast<int>(l.height), static_cast<qsizetype>(l.stride), QImage::Format_RGB32,
                 releaseFileBytes, owned);
    if (image.isNull()) {
        delete owned;
        return {};
    }
    return {std::move(image), true};
}

} // namespace platform::qt
