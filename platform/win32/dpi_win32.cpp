// Reading DPIs. GetDpiForWindow is looked up at run time: the program also runs on Windows 7
// and 8, which know only the system DPI.
#include "platform/win32/dpi_win32.h"

#include "platform/win32/gdi_handles.h"

namespace win32 {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
// shcore's GetDpiForMonitor (Windows 8.1 and later); 0 is MDT_EFFECTIVE_DPI.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

template <typename Fn> Fn lookUp(const wchar_t* module, const char* name) {
    const HMODULE m = GetModuleHandleW(module);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

GetDpiForWindowFn getDpiForWindow() {
    static const auto fn = lookUp<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    return fn;
}

// shcore stays loaded for the process's life once looked for: the function is kept. Only
// the system folder is searched, so no shcore.dll beside the program is ever loaded.
GetDpiForMonitorFn getDpiForMonitor() {
    static const auto fn = [] {
        LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return lookUp<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    }();
    return fn;
}

} // namespace

UINT primaryDpi() {
    // The primary monitor's own DPI, which differs from the system DPI once its scale has
    // been changed without logging off.
    if (const GetDpiForMonitorFn fn = getDpiForMonitor()) {
        UINT x = 0;
        UINT y = 0;
        const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (primary && SUCCEEDED(fn(primary, 0, &x, &y)) && x > 0)
            return x;
    }
    const WindowDC screen(nullptr);
    if (!screen)
        return kBaseDpi;
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

UINT windowDpi(HWND window) {
    if (window) {
        if (const GetDpiForWindowFn fn = getDpiForWindow()) {
            const UINT dpi = fn(window);
            if (dpi > 0)
                return dpi;
        }
    }
    return primaryDpi();
}

} // namespace win32
