// The global hotkey of an X11 session, for the session's hotkey table.
#pragma once

#include "platform/providers/capture_provider.h"

namespace platform::qt {

// X key grabs whose presses a filter on Qt's X event stream turns into the hotkey event.
const session::HotkeyProvider* x11HotkeyProvider();

} // namespace platform::qt
