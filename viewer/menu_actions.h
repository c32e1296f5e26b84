// The binding of the right-click menu's items to their actions.
#pragma once

#include "platform/ids.h"

// An item of the pop-up was chosen; runs after the menu has closed and its opener returned.
// Items with children, separators and "隐藏窗口" have no action.
void onMenuItemChosen(platform::MenuItemId item);
