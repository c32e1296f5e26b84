// The view state's storage, with its values at program start.
#include "viewer/view_state.h"

std::array<MonitorMenuSlot, kMonitorMenuSlotCount> monitorMenuSlots{};
int32_t selectedMonitor = 0;
int32_t refreshPeriodMs = 1000;

platform::MenuItemId monitorSlotItem(int32_t k) {
    if (k < 1 || k > kMonitorMenuSlotCount)
        return -1;
    return monitorMenuSlots[static_cast<std::size_t>(k - 1)].item;
}
