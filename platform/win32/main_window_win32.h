// What the Win32 backend's files share about the one main window: its handle, its child
// controls' handles, the brushes and the font its controls paint with. Internal to
// platform/win32.
#pragma once

#include "platform/ids.h"
#include "platform/win32/gdi_handles.h"

#include <windows.h>

#include <cstdint>

namespace win32 {

// A brush to fill with: either one this program made (deleted with it) or a system colour
// brush (never deleted).
struct FillBrush {
    Brush owned;
    HBRUSH handle = nullptr;
};

struct MainWindowState {
    HWND window = nullptr;
    HWND controls[platform::kControlCount] = {};
    // Platform/common hears of the window's events only once the window and every control
    // exist: CreateWindowExW itself sends WM_SIZE, WM_MOVE and more while it builds.
    bool ready = false;
    FillBrush background;                     // the main window's client area
    FillBrush fills[platform::kControlCount]; // each control's background
    Font labelFont;
    COLORREF labelTextColour = 0;
    // DWM took the request to hide and show the window without its transitions.
    bool transitionsDisabled = false;
};

MainWindowState& mainWindowState();
HWND mainWindowHandle();
HWND controlHandle(platform::Control c);
// The control a child window stands for; false for a window that is none of them.
bool controlOf(HWND window, platform::Control& c);

COLORREF colourRef(uint32_t rgb); // 0x00RRGGBB -> COLORREF

// The timers' identifiers on the main window (WM_TIMER's wParam).
constexpr UINT_PTR timerId(platform::Timer t) {
    return 1 + static_cast<UINT_PTR>(t);
}

// Marks the time a modal loop of the system runs (the pop-up menu, a message box, the save
// dialog): the keyboard and mouse input queued meanwhile is that loop's to take.
class ModalLoop {
public:
    ModalLoop() { ++depth(); }
    ~ModalLoop() { --depth(); }
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    static bool running() { return depth() > 0; }

private:
    static int& depth() {
        static int count = 0;
        return count;
    }
};

// Window procedures of the child controls (controls_win32.cpp, canvas_win32.cpp).
LRESULT CALLBACK canvasProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK pictureBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Reports right-button presses on a native scroll bar and keeps its own context menu shut.
void watchScrollBar(HWND bar);

// The canvas's backing image (canvas_win32.cpp).
void createCanvasImage(int width, int height);
void resizeCanvasImage(int width, int height);
void releaseCanvasImage();

} // namespace win32
