// The global-hotkey service. A press of a registered combination, from whatever program has
// the focus, reaches the core at once as onCaptureHotkey(identifier, 0) on the GUI thread.
// Defined by platform/common (which hands out the identifiers) over the backend's
// registerHotkey / unregisterHotkey primitives.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kModAlt = 0x0001;     // MOD_ALT
constexpr uint32_t kModControl = 0x0002; // MOD_CONTROL

// Claims modifiers + virtual-key code (Windows codes: 74 = J, 76 = L) for the whole desktop,
// owned by the main window. Returns a new non-zero identifier, or 0 when the combination
// cannot be had (for instance because another program holds it).
int32_t registerHotkey(uint32_t modifiers, uint32_t virtualKey);

// Releases a registration; identifier 0, or one not registered, fails and has no effect.
bool releaseHotkey(int32_t identifier);

} // namespace platform
