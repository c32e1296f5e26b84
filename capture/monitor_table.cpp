// Finding the monitors and keeping their table, count and desktop extent.
#include "capture/monitor_table.h"

#include "platform/screen.h"

#include <algorithm>

std::vector<MonitorRect> monitorTable;
int32_t monitorCount = 0;
DesktopExtent desktopExtent;

bool onMonitorEnumerated(const MonitorRect& rect, MonitorCountedHandler onCounted) {
    monitorTable.push_back(rect);
    // Recorded and counted in the extent before its item is shown.
    desktopExtent.left = std::min(desktopExtent.left, rect.left);
    desktopExtent.top = std::min(desktopExtent.top, rect.top);
    desktopExtent.right = std::max(desktopExtent.right, rect.left + rect.width);
    desktopExtent.bottom = std::max(desktopExtent.bottom, rect.top + rect.height);
    ++monitorCount;
    if (onCounted)
        onCounted(monitorCount);
    return true;
}

namespace {

bool reportScreen(const platform::ScreenRect& r, void* context) {
    const MonitorRect rect{r.left, r.top, r.bottom - r.top, r.right - r.left};
    return onMonitorEnumerated(rect, *static_cast<const MonitorCountedHandler*>(context));
}

} // namespace

void enumerateMonitors(MonitorCountedHandler onCounted) {
    monitorCount = 0;
    platform::enumerateScreens(reportScreen, &onCounted);
}

const MonitorRect* monitorAt(int32_t n) {
    if (n < 1 || n > monitorCount || n > static_cast<int32_t>(monitorTable.size()))
        return nullptr;
    return &monitorTable[static_cast<size_t>(n - 1)];
}

void clearMonitorTable() {
    monitorTable.clear();
    monitorCount = 0;
    desktopExtent = {};
}
