// The global hotkey: identifiers are handed out here, so that every registration gets a new
// non-zero one on every backend, and a press of a released or failed one goes nowhere.
#include "platform/hotkey.h"

#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/guard.h"
#include "platform/common/state.h"

namespace platform {

// The identifier is used up before the backend is asked, so a refusal leaves a gap: if 1 is
// refused, the caller gets 0 and the next attempt uses 2. Counting starts at 1, which leaves 0
// free to mean failure.
int32_t registerHotkey(uint32_t modifiers, uint32_t virtualKey) {
    common::WindowState& s = common::windowState();
    const int32_t id = s.nextHotkeyId++;
    if (!backend::registerHotkey(id, modifiers, virtualKey))
        return 0;
    // Entered only once the backend has accepted; a press or rebinding whose identifier is not in
    // this set is dropped.
    s.hotkeys.insert(id);
    return id;
}

bool releaseHotkey(int32_t identifier) {
    common::WindowState& s = common::windowState();
    // Erasing first means a press still queued is dropped whatever the backend then answers. A
    // second release of the same identifier, or a release of 0, returns false without reaching the
    // backend.
    if (s.hotkeys.erase(identifier) == 0)
        return false;
    return backend::unregisterHotkey(identifier);
}

std::optional<std::string> hotkeyTrigger(int32_t identifier) {
    if (!common::windowState().hotkeys.contains(identifier))
        return std::nullopt;
    return backend::hotkeyTrigger(identifier);
}

} // namespace platform

namespace platform::common {

void onHotkeyPressed(int32_t id) noexcept {
    guarded("onCaptureHotkey", [id] {
        const auto handler = windowState().handlers.onCaptureHotkey;
        if (mainWindowOpen() && handler && windowState().hotkeys.contains(id))
            handler(id, 0);
    });
}

void onHotkeyRebound(int32_t id) noexcept {
    guarded("onHotkeyRebound", [id] {
        const auto handler = windowState().handlers.onHotkeyRebound;
        if (mainWindowOpen() && handler && windowState().hotkeys.contains(id))
            handler(id);
    });
}

void onHotkeyRefused(int32_t id) noexcept {
    guarded("onHotkeyRefused", [id] {
        const auto handler = windowState().handlers.onHotkeyRefused;
        // Erased ahead of the window and handler tests, so the registration goes even when nobody
        // can be told. An identifier already released is not reported.
        if (windowState().hotkeys.erase(id) == 0)
            return;
        if (mainWindowOpen() && handler)
            handler(id);
    });
}

void onCaptureRequested() noexcept {
    guarded("onCaptureHotkey", [] {
        const auto handler = windowState().handlers.onCaptureHotkey;
        // Passes 0 and skips the set lookup, since no registration stands behind this request.
        if (mainWindowOpen() && handler)
            handler(0, 0);
    });
}

} // namespace platform::common
