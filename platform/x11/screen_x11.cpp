// The X11 screen provider: the monitors, the display depth and one grab, put together from
// the RandR monitors, the root's pixel format, the root image and the pixel conversion.
#include "platform/x11/screen_x11.h"

#include "capture/bitmap_info.h"
#include "platform/x11/pixel_convert.h"
#include "platform/x11/randr_monitors.h"
#include "platform/x11/root_image.h"
#include "platform/x11/visual_format.h"
#include "platform/x11/x11_connection.h"

#include <algorithm>

namespace platform::x11 {

void enumerateScreens(ScreenReport report, void* context) {
    const Display d = display();
    if (!d.connection)
        return;
    for (const ScreenRect& rect : screenMonitors(d))
        if (!report(rect, context))
            break;
}

int32_t displayBitCount() {
    const Display d = display();
    return d.connection ? rootBitsPerPixel(d) : 0;
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    const std::optional<PixelArea> blockArea = writablePixelArea(block);
    if (!blockArea)
        return false;
    const auto [width, height, stride, offset] = *blockArea;

    const Display d = display();
    if (!d.connection)
        return false;
    const std::optional<PixelFormat> format = readRootFormat(d);
    if (!format)
        return false;

    // The monitors and the pixels are asked for together and arrive in one round trip: the
    // image is the area's part of the root (the server has nothing outside it), and the
    // monitors then say which of its pixels are shown and which stay black.
    const int32_t rootWidth = d.screen->width_in_pixels, rootHeight = d.screen->height_in_pixels;
    const ScreenRect area{
        std::max(left, 0), std::max(top, 0),
        static_cast<int32_t>(std::min<int64_t>(int64_t(left) + width, rootWidth)),
        static_cast<int32_t>(std::min<int64_t>(int64_t(top) + height, rootHeight))};
    const bool inRoot = area.left < area.right && area.top < area.bottom;
    const MonitorsQuestion monitorsAsked = askMonitors(d);
    ImageQuestion imageAsked;
    if (inRoot)
        imageAsked = askRootImage(d, *format, area);
    Visibility visibility(screenMonitors(d, monitorsAsked), rootWidth, rootHeight, left, top,
                          width);
    RootImage image;
    if (inRoot && !receiveRootImage(d, *format, imageAsked, image))
        return false;
    writePictureRows(*format, image.pixels, visibility, left, top, block);
    return true;
}

const session::CaptureProvider* captureProvider() {
    static const session::CaptureProvider provider{"x11", enumerateScreens, displayBitCount,
                                                   copyScreenArea};
    return &provider;
}

} // namespace platform::x11
