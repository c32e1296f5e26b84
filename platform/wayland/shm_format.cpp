// Conversion of screen-copy pixel formats into 0x00RRGGBB (shm_format.h).
#include "platform/wayland/shm_format.h"

namespace platform::wayland {

namespace {

// Turns one row of compositor pixels into 0x00RRGGBB words. bytesPerShmPixel() is both the list of
// readable formats and the step through the source, so convertShmRow() asks it first and refuses a
// format with size 0. Words are assembled byte by byte, which makes the result independent of the
// host's byte order and the source's alignment. A new format needs a case in both switches.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// Widens an n-bit channel to 8 bits the way displays show it: the top bits repeated below.
uint32_t widen5(uint32_t v) {
    // Full scale stays full: 31 becomes 248 | 7 = 255, where a plain shift would stop at 248. The
    // input must be at most 31.
    return v << 3 | v >> 2;
}
uint32_t widen6(uint32_t v) {
    // Likewise 63 becomes 252 | 3 = 255.
    return v << 2 | v >> 4;
}

} // namespace

int bytesPerShmPixel(uint32_t format) {
    switch (format) {
    case kShmArgb8888:
    case kShmXrgb8888:
    case kShmXbgr8888:
    case kShmAbgr8888:
    case kShmRgbx8888:
    case kShmBgrx8888:
    case kShmXrgb2101010:
    case kShmArgb2101010:
    case kShmXbgr2101010:
    case kShmAbgr2101010:
        return 4;
    case kShmRgb888:
    case kShmBgr888:
        return 3;
    case kShmRgb565:
        return 2;
    default:
        return 0;
    }
}

bool convertShmRow(uint32_t format, const uint8_t* src, int32_t count, uint32_t* out) {
    const int bytes = bytesPerShmPixel(format);
    if (bytes == 0)
        return false;
    for (int32_t x = 0; x < count; ++x, src += bytes) {
        uint32_t w = 0;
        switch (format) {
        case kShmArgb8888:
        case kShmXrgb8888:
            // The mask clears the top byte, which holds alpha or undefined filler.
            out[x] = le32(src) & 0xFFFFFFu;
            continue;
        case kShmXbgr8888:
        case kShmAbgr8888:
            w = le32(src);
            out[x] = rgb(w & 0xFF, w >> 8 & 0xFF, w >> 16 & 0xFF);
            continue;
        case kShmRgbx8888:
            // The filler is the lowest byte here, so one shift drops it and lines up all three
            // channels.
            out[x] = le32(src) >> 8;
            continue;
        case kShmBgrx8888:
            w = le32(src);
            out[x] = rgb(w >> 8 & 0xFF, w >> 16 & 0xFF, w >> 24);
            continue;
        case kShmXrgb2101010:
        case kShmArgb2101010:
            w = le32(src);
            // Each channel has 10 bits, with red at bits 20 to 29. Shifting by 22 keeps its upper
            // eight, so 1023 becomes 255.
            out[x] = rgb(w >> 22 & 0xFF, w >> 12 & 0xFF, w >> 2 & 0xFF);
            continue;
        case kShmXbgr2101010:
        case kShmAbgr2101010:
            w = le32(src);
            out[x] = rgb(w >> 2 & 0xFF, w >> 12 & 0xFF, w >> 22 & 0xFF);
            continue;
        case kShmRgb888: // [23:0] R:G:B little-endian: B, G, R in memory
            out[x] = rgb(src[2], src[1], src[0]);
            continue;
        case kShmBgr888:
            out[x] = rgb(src[0], src[1], src[2]);
            continue;
        case kShmRgb565:
            w = uint32_t(src[0]) | uint32_t(src[1]) << 8;
            out[x] = rgb(widen5(w >> 11), widen6(w >> 5 & 0x3F), widen5(w & 0x1F));
            continue;
        default:
            break;
        }
    }
    return true;
}

} // namespace platform::wayland
