// The global hotkey on Win32: RegisterHotKey on the main window, whose window procedure
// passes each WM_HOTKEY to the core. platform/common hands out the identifiers.
#include "platform/common/backend.h"
#include "platform/win32/main_window_win32.h"
#include "platform/win32/system_error_win32.h"

#include <windows.h>

namespace platform::backend {

bool registerHotkey(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    // platform::kModControl and kModAlt are MOD_CONTROL and MOD_ALT. Without MOD_NOREPEAT:
    // holding the keys down repeats the hotkey.
    if (RegisterHotKey(win32::mainWindowHandle(), id, modifiers, virtualKey))
        return true;
    win32::keepLastError("RegisterHotKey"); // 1409: another program holds the combination
    return false;
}

bool unregisterHotkey(int32_t id) {
    return UnregisterHotKey(win32::mainWindowHandle(), id) != 0;
}

// RegisterHotKey holds exactly the combination asked for.
std::optional<std::string> hotkeyTrigger(int32_t) {
    return std::string();
}

} // namespace platform::backend
