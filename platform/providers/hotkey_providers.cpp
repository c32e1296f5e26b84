// The hotkey primitives of platform/common/backend.h on Linux, passed on to the hotkey table
// of the session: X key grabs on X11; on a compositor without a global-shortcut service
// nothing can be registered, which the core reports to the user as it does a taken key.
#include "platform/common/backend.h"
#include "platform/providers/capture_provider.h"

namespace platform::backend {

bool registerHotkey(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    const session::HotkeyProvider* p = session::installedHotkeys();
    return p && p->registerHotkey && p->registerHotkey(id, modifiers, virtualKey);
}

bool unregisterHotkey(int32_t id) {
    const session::HotkeyProvider* p = session::installedHotkeys();
    return p && p->unregisterHotkey && p->unregisterHotkey(id);
}

std::optional<std::string> hotkeyTrigger(int32_t id) {
    const session::HotkeyProvider* p = session::installedHotkeys();
    if (p && p->trigger)
        return p->trigger(id);
    return std::string();
}

} // namespace platform::backend
