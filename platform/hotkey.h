// The global-hotkey service. A press of a registered combination, from whatever program has
// the focus, reaches the core at once as onCaptureHotkey(identifier, 0) on the GUI thread.
// Defined by platform/common (which hands out the identifiers) over the backend's
// registerHotkey / unregisterHotkey primitives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

constexpr uint32_t kModAlt = 0x0001;     // MOD_ALT
constexpr uint32_t kModControl = 0x0002; // MOD_CONTROL

// Claims modifiers + virtual-key code (Windows codes: 74 = J, 76 = L) for the whole desktop,
// owned by the main window. Returns a new non-zero identifier, or 0 when the combination
// cannot be had (for instance because another program holds it).
int32_t registerHotkey(uint32_t modifiers, uint32_t virtualKey);

// Releases a registration; identifier 0, or one not registered, fails and has no effect.
bool releaseHotkey(int32_t identifier);

// The combination a registration is bound to, in the desktop's own words ("Ctrl+Alt+J"),
// where the desktop decides the binding (the GlobalShortcuts portal: the user may have
// chosen another combination in its dialog or settings); empty where the registration holds
// just the combination asked for; nullopt where nothing is bound (an identifier not
// registered, a binding the desktop withdrew). When the desktop changes or withdraws a
// binding later, the core hears of it (onHotkeyRebound).
std::optional<std::string> hotkeyTrigger(int32_t identifier);

} // namespace platform
