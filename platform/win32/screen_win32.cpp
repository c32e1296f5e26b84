// The screen through Win32 USER and GDI: monitors from EnumDisplayMonitors, the depth from the
// current display settings, and a screen area copied with one BitBlt into a DIB section.
#include "platform/screen.h"

#include "capture/bitmap_info.h"
#include "platform/common/last_error.h"
#include "platform/win32/gdi_handles.h"
#include "platform/win32/system_error_win32.h"

#include <windows.h>

#include <cstring>
#include <exception>

namespace {

struct Enumeration {
    platform::ScreenReport report;
    void* context;
};

BOOL CALLBACK onMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    const auto& enumeration = *reinterpret_cast<const Enumeration*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor that cannot be described is still a monitor: it is reported, as 0 x 0 at
    // the origin.
    if (!GetMonitorInfoW(monitor, &info))
        info.rcMonitor = RECT{};
    const platform::ScreenRect rect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                                    info.rcMonitor.bottom};
    // No exception may cross user32's frames on its way back to EnumDisplayMonitors: one
    // that would (the table running out of memory) ends the enumeration instead.
    try {
        return enumeration.report(rect, enumeration.context) ? TRUE : FALSE;
    } catch (const std::exception& e) {
        platform::common::keepError({"EnumDisplayMonitors", 0, e.what()});
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

} // namespace

namespace platform {

void enumerateScreens(ScreenReport report, void* context) {
    Enumeration enumeration{report, context};
    EnumDisplayMonitors(nullptr, nullptr, onMonitor, reinterpret_cast<LPARAM>(&enumeration));
}

int32_t currentDisplayBitCount() {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return 0;
    return static_cast<int32_t>(mode.dmBitsPerPel);
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    const int32_t width = pixelWidth(block);
    const int32_t height = pixelHeight(block);
    const int32_t offset = pixelOffset(block);
    const int32_t bytes = pixelBytes(block);
    if (width <= 0 || height <= 0 || bytes <= 0 ||
        block.size() < static_cast<size_t>(offset) + static_cast<size_t>(bytes))
        return false;

    // The DIB is made from the block's own header and colour table, so its pixel memory has
    // exactly the layout of the block's pixel rows and the picture moves in one flat copy.
    // They are handed to GDI from an aligned copy: inside a BMP file the block starts 14
    // bytes in, where a BITMAPINFO may not be read in place.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    static_assert(sizeof info.header == kInfoHeaderBytes);
    if (static_cast<size_t>(offset) > sizeof info)
        return false;
    std::memcpy(&info, block.data(), static_cast<size_t>(offset));

    win32::WindowDC screen(nullptr);
    if (!screen)
        return false;
    win32::MemoryDC memory(screen.get());
    if (!memory)
        return false;
    void* bits = nullptr;
    win32::Bitmap dib(CreateDIBSection(screen.get(), reinterpret_cast<const BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) {
        win32::keepLastError("CreateDIBSection");
        return false;
    }
    {
        win32::SelectedObject selected(memory.get(), dib.get());
        // Virtual-screen coordinates: a monitor left of or above the primary one has negative
        // ones, and the screen DC's origin is the primary monitor's top-left corner.
        if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), left, top, SRCCOPY))
            win32::keepLastError("BitBlt");
        GdiFlush();
    }
    // Every byte of the rows, padding included: the DIB's memory starts zeroed.
    std::memcpy(block.data() + offset, bits, static_cast<size_t>(bytes));
    return true;
}

} // namespace platform
