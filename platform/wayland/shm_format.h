// The pixel formats a compositor may hand out for a screen copy into shared memory, turned
// into the 0x00RRGGBB pixels that capture/pixel_pack.h packs into a bitmap block. Pure code:
// tested without a compositor.
#pragma once

#include <cstdint>

namespace platform::wayland {

// wl_shm format codes: 0 and 1 are ARGB8888 and XRGB8888, every other one is the DRM fourcc.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kShmArgb8888 = 0;
constexpr uint32_t kShmXrgb8888 = 1;
constexpr uint32_t kShmXbgr8888 = fourcc('X', 'B', '2', '4');
constexpr uint32_t kShmAbgr8888 = fourcc('A', 'B', '2', '4');
constexpr uint32_t kShmRgbx8888 = fourcc('R', 'X', '2', '4');
constexpr uint32_t kShmBgrx8888 = fourcc('B', 'X', '2', '4');
constexpr uint32_t kShmRgb888 = fourcc('R', 'G', '2', '4');
constexpr uint32_t kShmBgr888 = fourcc('B', 'G', '2', '4');
constexpr uint32_t kShmRgb565 = fourcc('R', 'G', '1', '6');
constexpr uint32_t kShmXrgb2101010 = fourcc('X', 'R', '3', '0');
constexpr uint32_t kShmArgb2101010 = fourcc('A', 'R', '3', '0');
constexpr uint32_t kShmXbgr2101010 = fourcc('X', 'B', '3', '0');
constexpr uint32_t kShmAbgr2101010 = fourcc('A', 'B', '3', '0');

// Bytes per pixel of a format this program reads; 0 for any other format.
int bytesPerShmPixel(uint32_t format);

// Converts `count` pixels of `format` (little-endian words as the formats define them) into
// 0x00RRGGBB. The alpha channel is dropped: a screen copy is opaque. False, with nothing
// written, for a format that bytesPerShmPixel does not know.
bool convertShmRow(uint32_t format, const uint8_t* src, int32_t count, uint32_t* out);

} // namespace platform::wayland
