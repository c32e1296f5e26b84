// The main window's child controls on Win32: the hint label and the corner picture box (small
// window classes of our own), the two native scroll bars, and the primitives that place,
// show and fill them.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/win32/main_window_win32.h"
#include "platform/win32/utf.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

using platform::Control;

namespace win32 {

namespace {

void fillWith(HWND window, HDC dc, HBRUSH brush) {
    RECT client{};
    GetClientRect(window, &client);
    if (brush)
        FillRect(dc, &client, brush);
}

HBRUSH fillOf(HWND window) {
    Control c{};
    return controlOf(window, c) ? mainWindowState().fills[static_cast<int>(c)].handle : nullptr;
}

void reportRightButton(HWND window) {
    Control c{};
    if (mainWindowState().ready && controlOf(window, c))
        platform::common::onRightButtonPressed(c);
}

void paintLabel(HWND window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    fillWith(window, dc, fillOf(window));
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    const MainWindowState& s = mainWindowState();
    {
        SelectedObject font(dc, s.labelFont.get());
        SetTextColor(dc, s.labelTextColour);
        SetBkMode(dc, TRANSPARENT);
        RECT area{};
        GetClientRect(window, &area);
        // Wrapped at word boundaries; "\r\n" in the text breaks the line.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK scrollBarSubclass(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
    switch (message) {
    case WM_RBUTTONDOWN:
        reportRightButton(bar);
        break;
    case WM_CONTEXTMENU:
        // The bar's own scroll menu would be a menu the program does not have.
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(bar, scrollBarSubclass, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(bar, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // the paint fills the whole label
    case WM_PAINT:
        paintLabel(window);
        return 0;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_RBUTTONDOWN:
        reportRightButton(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK pictureBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        fillWith(window, reinterpret_cast<HDC>(wParam), fillOf(window));
        return 1;
    case WM_RBUTTONDOWN:
        reportRightButton(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void watchScrollBar(HWND bar) {
    if (bar)
        SetWindowSubclass(bar, scrollBarSubclass, 0, 0);
}

} // namespace win32

namespace platform::backend {

void applyControlGeometry(Control c, int left, int top, int width, int height) {
    // The canvas's image takes its new size first, so the repaint that the move causes
    // already paints from it.
    if (c == Control::画板2)
        win32::resizeCanvasImage(width, height);
    SetWindowPos(win32::controlHandle(c), nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void applyControlVisible(Control c, bool visible) {
    ShowWindow(win32::controlHandle(c), visible ? SW_SHOWNA : SW_HIDE);
}

void setLabelText(std::string_view utf8) {
    SetWindowTextW(win32::controlHandle(Control::标签1), win32::widen(utf8).c_str());
}

void showScrollBar(Control bar, int maximum, int thumb) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPos = thumb;
    SetScrollInfo(win32::controlHandle(bar), SB_CTL, &info, TRUE);
}

} // namespace platform::backend
