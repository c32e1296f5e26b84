// The pop-up menu's command identifiers: the WM_COMMAND that TrackPopupMenu posts names the
// chosen item of the menu tree through them. Internal to platform/win32.
#pragma once

#include "platform/ids.h"

#include <windows.h>

namespace win32 {

// The menu item a WM_COMMAND identifier stands for; false for any other identifier.
bool menuItemOfCommand(WORD command, platform::MenuItemId& item);
// The WM_COMMAND identifier of a menu item.
WORD commandOfMenuItem(platform::MenuItemId item);

} // namespace win32
