// platform/screen.h where X11 is the only screen provider: each seam function is the X11
// provider's own.
#include "platform/screen.h"

#include "platform/x11/screen_x11.h"

namespace platform {

void enumerateScreens(ScreenReport report, void* context) {
    x11::enumerateScreens(report, context);
}

int32_t currentDisplayBitCount() {
    return x11::displayBitCount();
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    return x11::copyScreenArea(left, top, block);
}

} // namespace platform
