// The recording fake's pop-up menu: the entries a backend would build are recorded as text,
// and the test's scripted choice arrives later from the event queue, as a posted command.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/fake/fake_internal.h"

#include <string>

namespace platform::backend {

namespace {

void render(const MenuTree& tree, MenuItemId parent, const std::string& indent,
            std::vector<std::string>& lines) {
    for (MenuItemId id : tree.shownChildren(parent)) {
        const MenuNode& n = tree.node(id);
        lines.push_back(indent + (n.checked ? "[x] " : "") + n.text);
        if (n.hasChildren())
            render(tree, id, indent + "  ", lines);
    }
}

} // namespace

void showPopupMenu(const MenuTree& tree, Point screenTopLeft) {
    fake::WindowState& w = fake::window();
    fake::detail::record("popup " + std::to_string(screenTopLeft.x) + " " +
                         std::to_string(screenTopLeft.y));
    fake::PopupRecord popup{screenTopLeft, {}};
    render(tree, MenuTree::root(), "", popup.lines);
    w.popups.push_back(std::move(popup));
    if (w.popupChoice) {
        const MenuItemId chosen = *w.popupChoice;
        w.popupChoice.reset();
        fake::post([chosen] { common::onMenuCommand(chosen); });
    }
}

} // namespace platform::backend
