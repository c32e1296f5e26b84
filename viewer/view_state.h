// The view state of the main window that the controls cannot hold themselves: the
// selection, the refresh period, and the slots through which the monitor items are reached.
#pragma once

#include "platform/ids.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The window that owns a menu item; the program has only its main window.
enum class OwnerWindow { None, Main };

// A reference to one menu item.
struct MonitorMenuSlot {
    OwnerWindow window = OwnerWindow::None;
    platform::MenuItemId item = -1; // -1: empty
};

constexpr int kMonitorMenuSlotCount = 10;

// Slot k (1 ... 10) is monitorMenuSlots[k - 1] and refers to the item "显示器[k]".
extern std::array<MonitorMenuSlot, kMonitorMenuSlotCount> monitorMenuSlots;

// 0: the whole desktop; n in 1 ... 10: monitor n of the monitor table.
extern int32_t selectedMonitor;
// The period "开始" gives the fitting timer: 500, 1000, 1500 or 2000 ms.
extern int32_t refreshPeriodMs;

// The menu item of slot k, or -1 when k has no filled slot.
platform::MenuItemId monitorSlotItem(int32_t k);
