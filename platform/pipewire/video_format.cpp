// The SPA to pixel format table (video_format.h).
#include "platform/pipewire/video_format.h"

#include "platform/pixels/pixel_formats.h"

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
    FormatPair{SPA_VIDEO_FORMAT_BGRx, pixels::kXrgb8888},
    FormatPair{SPA_VIDEO_FORMAT_BGRA, pixels::kArgb8888},
    FormatPair{SPA_VIDEO_FORMAT_RGBx, pixels::kXbgr8888},
    FormatPair{SPA_VIDEO_FORMAT_RGBA, pixels::kAbgr8888},
    FormatPair{SPA_VIDEO_FORMAT_xRGB, pixels::kBgrx8888},
    FormatPair{SPA_VIDEO_FORMAT_xBGR, pixels::kRgbx8888},
    FormatPair{SPA_VIDEO_FORMAT_RGB, pixels::kBgr888},
    FormatPair{SPA_VIDEO_FORMAT_BGR, pixels::kRgb888},
    FormatPair{SPA_VIDEO_FORMAT_RGB16, pixels::kRgb565},
    FormatPair{SPA_VIDEO_FORMAT_xRGB_210LE, pixels::kXrgb2101010},
    FormatPair{SPA_VIDEO_FORMAT_ARGB_210LE, pixels::kArgb2101010},
    FormatPair{SPA_VIDEO_FORMAT_xBGR_210LE, pixels::kXbgr2101010},
    FormatPair{SPA_VIDEO_FORMAT_ABGR_210LE, pixels::kAbgr2101010},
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

uint32_t pixelFormatOf(uint32_t spaVideoFormat) {
    for (const FormatPair& f : kFormats)
        if (f.spa == spaVideoFormat)
            return f.shm;
    return kNoPixelFormat;
}

} // namespace platform::pipewire
