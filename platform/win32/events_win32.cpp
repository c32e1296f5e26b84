// The event side of the Win32 backend: the message loop, processing what is already queued,
// the two timers and message boxes.
#include "platform/common/backend.h"
#include "platform/win32/main_window_win32.h"
#include "platform/win32/system_error_win32.h"
#include "platform/win32/utf.h"

#include <windows.h>

namespace platform::backend {

void processPendingEvents() {
    // WM_PAINT and WM_TIMER are made up by PeekMessage while they are due, so this also
    // carries out pending repaints and ticks. The loop ends when nothing is left.
    UINT which = PM_REMOVE;
    // Inside a modal loop (a tick while the menu or a message box is open) keys and clicks
    // are left to that loop: taken from here they would reach the main window instead, and
    // the menu or the box would never see them.
    if (win32::ModalLoop::running())
        which |= PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, which)) {
        if (message.message == WM_QUIT) {
            // The quit request stays queued for the event loop that ends the program.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int runEventLoop() {
    MSG message{};
    // The main window posts WM_QUIT when it is destroyed; GetMessageW returns 0 for it.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void startNativeTimer(Timer t, int milliseconds) {
    // SetTimer with the identifier of a running timer replaces it: the first tick comes a
    // full period after this call.
    if (!SetTimer(win32::mainWindowHandle(), win32::timerId(t), static_cast<UINT>(milliseconds),
                  nullptr))
        win32::keepLastError("SetTimer");
}

void stopNativeTimer(Timer t) {
    // Also removes a WM_TIMER of this timer that is already queued.
    KillTimer(win32::mainWindowHandle(), win32::timerId(t));
}

void messageBox(std::string_view textUtf8, std::string_view captionUtf8, MessageIcon icon) {
    const UINT iconStyle = icon == MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    // No owner, MB_TASKMODAL: every window of the program is disabled while it is open. Its
    // own loop keeps dispatching the program's messages (ticks, the hotkey).
    const win32::ModalLoop modal;
    MessageBoxW(nullptr, win32::widen(textUtf8).c_str(), win32::widen(captionUtf8).c_str(),
                MB_OK | MB_TASKMODAL | iconStyle);
}

} // namespace platform::backend
