// The menu tree's bookkeeping.
#include "platform/common/menu_tree.h"

#include <stdexcept>
#include <utility>

namespace platform {

MenuTree::MenuTree(std::string rootText) {
    MenuNode root;
    root.text = std::move(rootText);
    nodes_.push_back(std::move(root));
}

MenuItemId MenuTree::add(MenuItemId parent, std::string_view text, bool checked, bool visible) {
    if (!contains(parent))
        throw std::out_of_range("menu parent");
    // The id is the index the new node is about to take: with only the root present, size() is 1,
    // so the first item gets 1.
    const MenuItemId id = size();
    MenuNode n;
    n.text = std::string(text);
    n.parent = parent;
    n.checked = checked;
    n.visible = visible;
    nodes_.push_back(std::move(n));
    // The parent is looked up by index after push_back, which may reallocate nodes_ and would
    // invalidate a reference taken earlier.
    nodes_[static_cast<size_t>(parent)].children.push_back(id);
    return id;
}

bool MenuTree::contains(MenuItemId item) const {
    return item >= 0 && item < size();
}

const MenuNode& MenuTree::node(MenuItemId item) const {
    if (!contains(item))
        throw std::out_of_range("menu item");
    return nodes_[static_cast<size_t>(item)];
}

// The reference holds only until the next add, which may move the nodes.
MenuNode& MenuTree::node(MenuItemId item) {
    if (!contains(item))
        throw std::out_of_range("menu item");
    return nodes_[static_cast<size_t>(item)];
}

std::vector<MenuItemId> MenuTree::shownChildren(MenuItemId item) const {
    std::vector<MenuItemId> shown;
    for (MenuItemId child : node(item).children)
        if (node(child).visible)
            shown.push_back(child);
    return shown;
}

bool MenuTree::isCommand(MenuItemId item) const {
    // Testing contains first makes an unknown id answer false, where node() would throw.
    if (!contains(item) || item == root())
        return false;
    const MenuNode& n = node(item);
    // Hidden children still count here, so a header whose children are all hidden does not become
    // a command. Hidden ancestors are not looked at.
    return n.visible && !n.isSeparator() && !n.hasChildren();
}

} // namespace platform
