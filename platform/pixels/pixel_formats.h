// The pixel formats a compositor hands out, for a wlroots screen copy into shared memory or
// in the frames of a PipeWire video stream, turned into the 0x00RRGGBB pixels that
// capture/pixel_pack.h packs into a bitmap block. Pure code: tested without a compositor.
#pragma once

#include <cstdint>

namespace platform::pixels {

// Formats by their wl_shm codes, which PipeWire frames are mapped to as well: 0 and 1 are ARGB8888
// and XRGB8888, every other one is the DRM fourcc.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kArgb8888 = 0;
constexpr uint32_t kXrgb8888 = 1;
constexpr uint32_t kXbgr8888 = fourcc('X', 'B', '2', '4');
constexpr uint32_t kAbgr8888 = fourcc('A', 'B', '2', '4');
constexpr uint32_t kRgbx8888 = fourcc('R', 'X', '2', '4');
constexpr uint32_t kBgrx8888 = fourcc('B', 'X', '2', '4');
constexpr uint32_t kRgb888 = fourcc('R', 'G', '2', '4');
constexpr uint32_t kBgr888 = fourcc('B', 'G', '2', '4');
constexpr uint32_t kRgb565 = fourcc('R', 'G', '1', '6');
constexpr uint32_t kXrgb2101010 = fourcc('X', 'R', '3', '0');
constexpr uint32_t kArgb2101010 = fourcc('A', 'R', '3', '0');
constexpr uint32_t kXbgr2101010 = fourcc('X', 'B', '3', '0');
constexpr uint32_t kAbgr2101010 = fourcc('A', 'B', '3', '0');

// Bytes per pixel of a format this program reads; 0 for any other format.
int bytesPerPixel(uint32_t format);

// Converts `count` pixels of `format` (little-endian words as the formats define them) into
// 0x00RRGGBB. The alpha channel is dropped: a screen copy is opaque. False, with nothing
// written, for a format that bytesPerPixel does not know.
bool convertRow(uint32_t format, const uint8_t* src, int32_t count, uint32_t* out);

} // namespace platform::pixels
