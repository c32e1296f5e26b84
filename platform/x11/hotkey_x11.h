// The global hotkey on X11: passive key grabs on the root window of the backend's display
// (platform/x11/x11_connection.h), one for every combination of the lock modifiers, so that
// CapsLock or NumLock being on does not switch the hotkey off. Another client's grab of the
// same combination is reported as "taken", as RegisterHotKey does on Windows.
#pragma once

#include <cstdint>

// As xcb declares it; only the hotkey tests need its members (<xcb/xcb.h>).
struct xcb_key_press_event_t;

namespace platform::x11 {

// The keysym of a Windows virtual-key code: the letters 'A' ... 'Z' (65 ... 90) as their
// lower-case keysyms (74 -> XK_j, 76 -> XK_l), the digits '0' ... '9' (48 ... 57); 0 for any
// other code.
uint32_t keysymForVirtualKey(uint32_t virtualKey);

// Grabs `modifiers` (platform::kModControl and kModAlt of platform/hotkey.h; MOD_SHIFT 4 and
// MOD_WIN 8 as on Windows)
// plus the key of `virtualKey` on the root window under the identifier `id` (> 0, not in use).
// Every lock-modifier variant is grabbed and checked at once; when any of them is held by
// another client, or the key is not on the keyboard, or there is no display, nothing stays
// grabbed and the result is false.
bool grabHotkey(int32_t id, uint32_t modifiers, uint32_t virtualKey);

// Releases every grab of `id`; false when `id` holds none.
bool ungrabHotkey(int32_t id);

// The identifier whose combination this key press is, whatever lock modifiers are on and
// whichever of our windows it was reported to (an open pop-up menu holds the keyboard, and
// then the press reaches it instead of the root); 0 for any other key press.
int32_t hotkeyOfKeyPress(const xcb_key_press_event_t& press);

// The same for any event as xcb delivers it (an xcb_generic_event_t, as a toolkit's native
// event filter hands it on): the identifier for a key press from the server of a grabbed
// combination, else 0.
int32_t hotkeyOfEvent(const void* xcbEvent);

} // namespace platform::x11
