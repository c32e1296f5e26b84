// Conversion of screen-copy pixel formats into 0x00RRGGBB (pixel_formats.h).
#include "platform/pixels/pixel_formats.h"

namespace platform::pixels {

namespace {

// Assembling the word byte by byte makes the result independent of host byte order and of the
// alignment of p.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Nothing is masked here, so each argument must already fit in 8 bits or it spills into its
// neighbour.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// Widens an n-bit channel to 8 bits the way displays show it: the top bits repeated below.
uint32_t widen5(uint32_t v) {
    // Repeating the top bits lets full intensity reach 255: 31 gives 248 | 7 = 255, and 16 gives
    // 128 | 4 = 132.
    return v << 3 | v >> 2;
}
uint32_t widen6(uint32_t v) {
    return v << 2 | v >> 4;
}

} // namespace

// convertRow takes both its support check and its step through src from here, so a format added
// here needs a case there too, or its pixels stay unwritten while true is returned.
int bytesPerPixel(uint32_t format) {
    switch (format) {
    case kArgb8888:
    case kXrgb8888:
    case kXbgr8888:
    case kAbgr8888:
    case kRgbx8888:
    case kBgrx8888:
    case kXrgb2101010:
    case kArgb2101010:
    case kXbgr2101010:
    case kAbgr2101010:
        return 4;
    case kRgb888:
    case kBgr888:
        return 3;
    case kRgb565:
        return 2;
    default:
        return 0;
    }
}

bool convertRow(uint32_t format, const uint8_t* src, int32_t count, uint32_t* out) {
    const int bytes = bytesPerPixel(format);
    if (bytes == 0)
        return false;
    for (int32_t x = 0; x < count; ++x, src += bytes) {
        uint32_t w = 0;
        switch (format) {
        case kArgb8888:
        case kXrgb8888:
            out[x] = le32(src) & 0xFFFFFFu;
            continue;
        case kXbgr8888:
        case kAbgr8888:
            w = le32(src);
            out[x] = rgb(w & 0xFF, w >> 8 & 0xFF, w >> 16 & 0xFF);
            continue;
        case kRgbx8888:
            // The unused byte is the lowest one, so the shift drops it and leaves the top byte 0.
            out[x] = le32(src) >> 8;
            continue;
        case kBgrx8888:
            w = le32(src);
            out[x] = rgb(w >> 8 & 0xFF, w >> 16 & 0xFF, w >> 24);
            continue;
        case kXrgb2101010:
        case kArgb2101010:
            w = le32(src);
            // Red occupies bits 20 to 29; shifting by 22 keeps its upper eight, so 1023 becomes
            // 255.
            out[x] = rgb(w >> 22 & 0xFF, w >> 12 & 0xFF, w >> 2 & 0xFF);
            continue;
        case kXbgr2101010:
        case kAbgr2101010:
            w = le32(src);
            out[x] = rgb(w >> 2 & 0xFF, w >> 12 & 0xFF, w >> 22 & 0xFF);
            continue;
        case kRgb888: // [23:0] R:G:B little-endian: B, G, R in memory
            out[x] = rgb(src[2], src[1], src[0]);
            continue;
        case kBgr888:
            out[x] = rgb(src[0], src[1], src[2]);
            continue;
        case kRgb565:
            w = uint32_t(src[0]) | uint32_t(src[1]) << 8;
            // w holds only 16 bits, so red needs no mask after the shift: 0xF800 gives 31, widened
            // to 255.
            out[x] = rgb(widen5(w >> 11), widen6(w >> 5 & 0x3F), widen5(w & 0x1F));
            continue;
        default:
            break;
        }
    }
    return true;
}

} // namespace platform::pixels
