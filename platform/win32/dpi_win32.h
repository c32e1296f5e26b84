// The DPI a window or the primary screen has. The program is per-monitor DPI aware: sizes
// are in device pixels, and the window's furniture is scaled by DPI / 96.
#pragma once

#include <windows.h>

namespace win32 {

constexpr UINT kBaseDpi = 96;

// The DPI of the monitor the window is on (GetDpiForWindow, Windows 10 and later); on older
// systems, and for no window, the system's DPI that every monitor has there.
UINT windowDpi(HWND window);
// The primary monitor's DPI (GetDpiForMonitor, Windows 8.1 and later); on older systems the
// system DPI.
UINT primaryDpi();

} // namespace win32
