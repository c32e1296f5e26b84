// Output rectangles (output_geometry.h).
#include "platform/wayland/output_geometry.h"

#include "platform/pixels/upright_buffer.h"

#include <algorithm>

namespace platform::wayland {

namespace {

// Computes an output's rectangle in 64-bit sums, clamped to the int32_t range.
int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

ScreenRect monitorRect(const OutputGeometry& output) {
    int32_t w = 0, h = 0;
    pixels::uprightSize(output.transform, std::max(output.pixelWidth, 0),
                        std::max(output.pixelHeight, 0), w, h);
    // A logicalX of 2147483000 plus a width of 1920 gives 2147483647 instead of wrapping to a
    // negative edge.
    return {output.logicalX, output.logicalY, clampToInt32(int64_t(output.logicalX) + w),
            clampToInt32(int64_t(output.logicalY) + h)};
}

} // namespace platform::wayland
