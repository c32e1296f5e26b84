// The SPA to wl_shm format table (video_format.h).
#include "platform/pipewire/video_format.h"

#include "platform/wayland/shm_format.h"

#include <spa/param/video/raw.h>

#include <array>

namespace platform::pipewire {

namespace {

struct FormatPair {
    uint32_t spa;
    uint32_t shm;
};

// Same bytes, two names: BGRx in memory is the little-endian word x:R:G:B (XRGB8888), RGB
// is the word B:G:R (BGR888), RGB16 (native, little-endian here) is RGB565, xRGB_210LE is
// XRGB2101010.
constexpr std::array kFormats{
    FormatPair{SPA_VIDEO_FORMAT_BGRx, wayland::kShmXrgb8888},
    FormatPair{SPA_VIDEO_FORMAT_BGRA, wayland::kShmArgb8888},
    FormatPair{SPA_VIDEO_FORMAT_RGBx, wayland::kShmXbgr8888},
    FormatPair{SPA_VIDEO_FORMAT_RGBA, wayland::kShmAbgr8888},
    FormatPair{SPA_VIDEO_FORMAT_xRGB, wayland::kShmBgrx8888},
    FormatPair{SPA_VIDEO_FORMAT_xBGR, wayland::kShmRgbx8888},
    FormatPair{SPA_VIDEO_FORMAT_RGB, wayland::kShmBgr888},
    FormatPair{SPA_VIDEO_FORMAT_BGR, wayland::kShmRgb888},
    FormatPair{SPA_VIDEO_FORMAT_RGB16, wayland::kShmRgb565},
    FormatPair{SPA_VIDEO_FORMAT_xRGB_210LE, wayland::kShmXrgb2101010},
    FormatPair{SPA_VIDEO_FORMAT_ARGB_210LE, wayland::kShmArgb2101010},
    FormatPair{SPA_VIDEO_FORMAT_xBGR_210LE, wayland::kShmXbgr2101010},
    FormatPair{SPA_VIDEO_FORMAT_ABGR_210LE, wayland::kShmAbgr2101010},
};

constexpr std::array<uint32_t, kFormats.size()> spaCodes() {
    std::array<uint32_t, kFormats.size()> codes{};
    for (size_t i = 0; i < kFormats.size(); ++i)
        codes[i] = kFormats[i].spa;
    return codes;
}
constexpr std::array kSpaCodes = spaCodes();

} // namespace

std::span<const uint32_t> offeredVideoFormats() {
    return kSpaCodes;
}

uint32_t shmFormatOf(uint32_t spaVideoFormat) {
    for (const FormatPair& f : kFormats)
        if (f.spa == spaVideoFormat)
            return f.shm;
    return kNoShmFormat;
}

} // namespace platform::pipewire
