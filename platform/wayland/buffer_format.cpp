// The buffer format of a capture into shared memory (buffer_format.h).
#include "platform/wayland/buffer_format.h"

#include "platform/pixels/pixel_formats.h"

#include <algorithm>

namespace platform::wayland {

std::optional<uint32_t> chooseShmFormat(std::span<const uint32_t> offered) {
    // The outer loop walks the preferences, so XRGB8888 wins even when ARGB8888 stands earlier in
    // the offer.
    for (const uint32_t preferred : {pixels::kXrgb8888, pixels::kArgb8888})
        if (std::find(offered.begin(), offered.end(), preferred) != offered.end())
            return preferred;
    for (const uint32_t format : offered)
        if (pixels::bytesPerPixel(format) > 0)
            return format;
    return std::nullopt;
}

int32_t shmStride(uint32_t format, int32_t width) {
    // The product is taken in 64 bits so that a wide row cannot overflow before the range check; a
    // negative width counts as 0 and returns 0.
    const int64_t bytes = int64_t(pixels::bytesPerPixel(format)) * std::max(width, 0);
    // Rounds up to a multiple of 4: 5 pixels of 3 bytes are 15 bytes and give 16.
    const int64_t stride = (bytes + 3) / 4 * 4;
    return stride > 0 && stride <= INT32_MAX ? static_cast<int32_t>(stride) : 0;
}

} // namespace platform::wayland
