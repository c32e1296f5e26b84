// The furniture of the main window at a display scale, and its rescaling when the window
// moves to a monitor of another scale.
#include "platform/common/scale.h"

#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/guard.h"
#include "platform/common/state.h"

#include <climits>
#include <cmath>

namespace platform::common {

namespace {

// DPI / 96 and the toolkits' ratios are exact in binary for every common setting (1.25,
// 1.5, 1.75, 2); a ratio such as 1.15 is not, and 100 × 1.15 gives 114.99999999999999.
constexpr double kRoundingSlack = 1e-9;

} // namespace

double usableScale(double scale) {
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

int scaledPixels(int value, double scale) {
    const double product = static_cast<double>(value) * usableScale(scale);
    const double t = std::trunc(product + (product >= 0 ? kRoundingSlack : -kRoundingSlack));
    if (t <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (t >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(t);
}

WindowDescription scaledDescription(const WindowDescription& description, double scale) {
    WindowDescription d = description;
    d.outerSize = {scaledPixels(d.outerSize.width, scale), scaledPixels(d.outerSize.height, scale)};
    for (ControlDescription& c : d.controls) {
        c.left = scaledPixels(c.left, scale);
        c.top = scaledPixels(c.top, scale);
        c.width = scaledPixels(c.width, scale);
        c.height = scaledPixels(c.height, scale);
    }
    d.label.characterPixelHeight = scaledPixels(d.label.characterPixelHeight, scale);
    return d;
}

void rescaleWindow(double scale) {
    WindowState& w = windowState();
    w.scale = usableScale(scale);
    const WindowDescription scaled = scaledDescription(w.description, w.scale);
    // The sizes no layout writes; the layout below places and sizes the rest.
    auto take = [&](Control c, bool place, bool width, bool height) {
        const ControlDescription& d = scaled.control(c);
        ControlState& s = controlState(c);
        if (place) {
            s.left = clampControlOffset(d.left);
            s.top = clampControlOffset(d.top);
        }
        if (width)
            s.width = clampControlSize(d.width);
        if (height)
            s.height = clampControlSize(d.height);
        backend::applyControlGeometry(c, s.left, s.top, s.width, s.height);
    };
    take(Control::标签1, true, true, true);
    take(Control::横向滚动条1, false, false, true);
    take(Control::纵向滚动条1, false, true, false);
    take(Control::图片框1, false, true, true);
    backend::applyDisplayScale(scaled);
    if (mainWindowOpen() && w.handlers.applyLayout)
        w.handlers.applyLayout();
}

} // namespace platform::common
