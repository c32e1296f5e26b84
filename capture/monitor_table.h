// The monitor table: every monitor's rectangle, found once when the main window has been
// created and kept for the life of the process, with the count and the desktop's extent.
// The program's one table lives in the core's state (viewer/core_state.h); the functions
// here work on the table they are given.
#pragma once

#include <cstdint>
#include <vector>

// One monitor's rectangle in virtual-screen pixels. Height comes before width.
struct MonitorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t height = 0;
    int32_t width = 0;
};

// The rectangle that holds every monitor: (left, top)-(right, bottom). left and top are the
// smallest left and top edges, each at most 0, so monitors left of or above the primary one
// are inside it; right and bottom are the largest right and bottom edges. Only ever grows.
struct DesktopExtent {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// The table, its count and the extent. Empty at program start.
struct Monitors {
    // Monitor n, counted from 1, is monitorTable[n - 1] everywhere in the program.
    std::vector<MonitorRect> monitorTable;
    int32_t monitorCount = 0;
    DesktopExtent desktopExtent;
};

// Told the new count after each monitor has been recorded and counted; the viewer makes
// the monitor's menu item visible from it.
using MonitorCountedHandler = void (*)(int32_t count);

// Sets monitorCount to 0, then records every monitor the system reports, in its order.
void enumerateMonitors(Monitors& monitors, MonitorCountedHandler onCounted);

// Records one reported monitor: appended, counted in the extent, counted, then reported.
bool onMonitorEnumerated(Monitors& monitors, const MonitorRect& rect,
                         MonitorCountedHandler onCounted);

// Monitor n (1 ... monitorCount), or nullptr for any other n.
const MonitorRect* monitorAt(const Monitors& monitors, int32_t n);
