// The right-click menu: states kept in the tree, the pop-up opened from it, and the chosen
// item handed to the core.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/guard.h"
#include "platform/common/state.h"
#include "platform/window.h"

namespace platform {

bool menuChecked(MenuItemId item) {
    return common::windowState().menu.node(item).checked;
}

void setMenuChecked(MenuItemId item, bool checked) {
    common::windowState().menu.node(item).checked = checked;
}

bool menuVisible(MenuItemId item) {
    return common::windowState().menu.node(item).visible;
}

void setMenuVisible(MenuItemId item, bool visible) {
    common::windowState().menu.node(item).visible = visible;
}

void popupContextMenu(Point screen) {
    backend::showPopupMenu(common::windowState().menu, screen);
}

} // namespace platform

namespace platform::common {

const MenuTree& menuTree() {
    return windowState().menu;
}

void onMenuCommand(MenuItemId item) noexcept {
    guarded("onMenuItemChosen", [item] {
        // Sub-menu headers, separators and hidden items carry no action.
        const auto handler = windowState().handlers.onMenuItemChosen;
        if (mainWindowOpen() && handler && windowState().menu.isCommand(item))
            handler(item);
    });
}

} // namespace platform::common
