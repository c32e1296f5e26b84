// The raw video formats this program takes from a PipeWire stream, named by the wl_shm /
// DRM format codes whose conversion and composing platform/pixels does: a PipeWire
// format names the bytes in memory order (BGRx is B, G, R, x), a DRM code names a
// little-endian word (XRGB8888), so each one here is the other's name for the same bytes.
// Pure code: tested without PipeWire.
#pragma once

#include <cstdint>
#include <span>

namespace platform::pipewire {

// The SPA video formats (enum spa_video_format values) offered to a producer, in the order
// of preference: 32-bit first (what desktops hand out), then the packed 24- and 16-bit and
// the 10-bit ones.
std::span<const uint32_t> offeredVideoFormats();

// The pixel format (platform/pixels/pixel_formats.h) of an SPA video format; 0xFFFFFFFF for a
// format not offered.
constexpr uint32_t kNoPixelFormat = 0xFFFFFFFFu;
uint32_t pixelFormatOf(uint32_t spaVideoFormat);

} // namespace platform::pipewire
