// Reading DPIs. GetDpiForWindow is looked up at run time: the program also runs on Windows 7
// and 8, which know only the system DPI.
#include "platform/win32/dpi_win32.h"

namespace win32 {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

GetDpiForWindowFn getDpiForWindow() {
    static const auto fn = [] {
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<GetDpiForWindowFn>(
                            reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                      : nullptr;
    }();
    return fn;
}

} // namespace

UINT primaryDpi() {
    const HDC screen = GetDC(nullptr);
    if (!screen)
        return kBaseDpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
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
