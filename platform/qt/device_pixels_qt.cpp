// Converting between device pixels and Qt's scaled units: plain arithmetic, no screen.
#include "platform/qt/device_pixels_qt.h"

#include <cmath>

namespace platform::qt {

// Rectangles are rounded outwards, edge by edge, so a converted area keeps its partly covered
// border pixels, while single lengths go to the nearest unit. The caller supplies the ratio, which
// must be positive.
QRect coveringLogicalRect(const QRect& device, double ratio) {
    const int left = static_cast<int>(std::floor(device.x() / ratio));
    const int top = static_cast<int>(std::floor(device.y() / ratio));
    // The far edge is rounded, not the width: x 1, width 2 at ratio 2 spans 0.5 to 1.5, giving 0
    // to 2.
    const int right = static_cast<int>(std::ceil((device.x() + device.width()) / ratio));
    const int bottom = static_cast<int>(std::ceil((device.y() + device.height()) / ratio));
    return {left, top, right - left, bottom - top};
}

QRect coveringDeviceRect(const QRect& logical, double ratio) {
    const int left = static_cast<int>(std::floor(logical.x() * ratio));
    const int top = static_cast<int>(std::floor(logical.y() * ratio));
    const int right = static_cast<int>(std::ceil((logical.x() + logical.width()) * ratio));
    const int bottom = static_cast<int>(std::ceil((logical.y() + logical.height()) * ratio));
    return {left, top, right - left, bottom - top};
}

// Halves round away from zero, so a round trip may drift: 3 at ratio 2 gives 2, which toDevice
// makes 4.
int toLogical(int device, double ratio) {
    return static_cast<int>(std::lround(device / ratio));
}

int toDevice(int logical, double ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

} // namespace platform::qt
