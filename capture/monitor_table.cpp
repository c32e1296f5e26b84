// Finding the monitors and keeping their table, count and desktop extent.
#include "capture/monitor_table.h"

#include "platform/screen.h"

#include <algorithm>

// Fills a monitor table from the platform's screen enumeration and looks monitors up by number.
// enumerateMonitors restarts the count and passes reportScreen as the callback, with an
// Enumeration as its untyped context. reportScreen turns a rectangle's edges into a size and calls
// onMonitorEnumerated, which updates the table, extent and count before it tells the handler.
bool onMonitorEnumerated(Monitors& monitors, const MonitorRect& rect,
                         MonitorCountedHandler onCounted) {
    monitors.monitorTable.push_back(rect);
    // Recorded and counted in the extent before its item is shown.
    DesktopExtent& extent = monitors.desktopExtent;
    extent.left = std::min(extent.left, rect.left);
    extent.top = std::min(extent.top, rect.top);
    extent.right = std::max(extent.right, rect.left + rect.width);
    extent.bottom = std::max(extent.bottom, rect.top + rect.height);
    ++monitors.monitorCount;
    if (onCounted)
        onCounted(monitors.monitorCount);
    return true;
}

namespace {

struct Enumeration {
    Monitors& monitors;
    MonitorCountedHandler onCounted;
};

bool reportScreen(const platform::ScreenRect& r, void* context) {
    // Height goes first, as MonitorRect declares it: a 1920 x 1080 screen at the origin becomes
    // {0, 0, 1080, 1920}.
    const MonitorRect rect{r.left, r.top, r.bottom - r.top, r.right - r.left};
    const auto& enumeration = *static_cast<const Enumeration*>(context);
    return onMonitorEnumerated(enumeration.monitors, rect, enumeration.onCounted);
}

} // namespace

void enumerateMonitors(Monitors& monitors, MonitorCountedHandler onCounted) {
    monitors.monitorCount = 0;
    // Lives on this stack frame, so the context pointer must not be used after this function
    // returns.
    Enumeration enumeration{monitors, onCounted};
    platform::enumerateScreens(reportScreen, &enumeration);
}

const MonitorRect* monitorAt(const Monitors& monitors, int32_t n) {
    if (n < 1 || n > monitors.monitorCount ||
        n > static_cast<int32_t>(monitors.monitorTable.size()))
        return nullptr;
    return &monitors.monitorTable[static_cast<size_t>(n - 1)];
}
