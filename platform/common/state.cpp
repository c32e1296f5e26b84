// The window state's storage and its initial values.
#include "platform/common/state.h"

#include "platform/common/scale.h"

namespace platform::common {

WindowState& windowState() {
    static WindowState state;
    return state;
}

ControlState& controlState(Control c) {
    return windowState().controls[static_cast<int>(c)];
}

// Index 0 is the horizontal bar and 1 the vertical one; loadDescription fills the array in the
// same order.
ScrollBarState* scrollBarState(Control bar) {
    switch (bar) {
    case Control::横向滚动条1:
        return &windowState().scrollBars[0];
    case Control::纵向滚动条1:
        return &windowState().scrollBars[1];
    default:
        return nullptr;
    }
}

void loadDescription(const WindowDescription& unscaled, double scale) {
    const WindowDescription description = scaledDescription(unscaled, scale);
    WindowState fresh;
    fresh.scale = usableScale(scale);
    // Kept unscaled so that each rescaling starts from the values at scale 1 and truncation does
    // not add up: 15 at 1.5 becomes 22, and 22 divided by 1.5 would come back as 14.
    fresh.description = unscaled;
    for (const ControlDescription& d : description.controls) {
        ControlState& c = fresh.controls[static_cast<int>(d.control)];
        c.left = d.left;
        c.top = d.top;
        c.width = d.width;
        c.height = d.height;
        c.visible = d.visible;
        c.rightButtonOpensMenu = d.rightButtonOpensMenu;
    }
    for (const ScrollBarDescription& d : description.scrollBars) {
        const int i = d.bar == Control::纵向滚动条1 ? 1 : 0;
        fresh.scrollBars[i].maximum = d.maximum;
        fresh.scrollBars[i].position = d.position;
    }
    for (const TimerDescription& d : description.timers)
        fresh.timerPeriods[static_cast<int>(d.timer)] = d.periodMs;
    fresh.menu = description.menu;
    // Replaces everything at once, so an exception while copying above leaves the old state
    // intact. Handlers, the open flag, the hotkey set and its counter are reset too, which is why
    // openMainWindow loads before it sets them.
    windowState() = std::move(fresh);
}

} // namespace platform::common
