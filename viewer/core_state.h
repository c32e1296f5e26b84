// The core's mutable state, in one object: the monitor table, the slots through which the
// monitor items are reached, the view state that the controls cannot hold themselves (the
// selection and the refresh period), and the hotkey's identifier. Everything else the
// program remembers is held by the controls (timer periods, check marks, geometry).
#pragma once

#include "capture/monitor_table.h"
#include "platform/ids.h"
#include "viewer/context_menu.h"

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

// One slot per monitor item of the menu.
constexpr int kMonitorMenuSlotCount = menu::kMonitorItemCount;

namespace core {

// Every value at program start.
struct State {
    // The monitors found at start-up, their count and the desktop's extent.
    Monitors monitors;
    // Slot k (1 ... 10) is monitorMenuSlots[k - 1] and refers to the item "显示器[k]".
    std::array<MonitorMenuSlot, kMonitorMenuSlotCount> monitorMenuSlots{};
    // 0: the whole desktop; n in 1 ... 10: monitor n of the monitor table.
    int32_t selectedMonitor = 0;
    // The period "开始" gives the fitting timer, in ms: one of the menu's refresh periods.
    int32_t refreshPeriodMs = menu::kInitialRefreshPeriodMs;
    // The hotkey registration's identifier: non-zero while a hotkey is registered, 0 when
    // none is (before start-up, or when both registrations failed).
    int32_t hotkeyId = 0;
};

// The program's one state, from start to end.
State& state();
// Back to the values at program start (empty slots, empty table, no hotkey).
void resetState();

} // namespace core

// The menu item of slot k, or -1 when k has no filled slot.
platform::MenuItemId monitorSlotItem(int32_t k);
