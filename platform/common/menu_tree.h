// The right-click menu as plain data: a tree of items, each with its text, its parent, its
// children in order and the two states the program changes (checked, visible). The program
// reads and writes only this tree; a backend builds its native pop-up from it each time
// the menu opens, so the native menu never holds state of its own.
#pragma once

#include "platform/ids.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MenuNode {
    std::string text; // UTF-8; "-" is a separator
    MenuItemId parent = -1;
    std::vector<MenuItemId> children; // in menu order
    bool checked = false;
    bool visible = true;

    bool isSeparator() const { return text == "-"; }
    bool hasChildren() const { return !children.empty(); }
};

class MenuTree {
public:
    // A tree holding only its root (item 0), which is never shown itself.
    explicit MenuTree(std::string rootText = {});

    static constexpr MenuItemId root() { return 0; }

    // Appends an item as the last child of `parent` and returns its id: the ids count up
    // from 1 in the order of adding. An invalid parent is a programming error and throws.
    MenuItemId add(MenuItemId parent, std::string_view text, bool checked = false,
                   bool visible = true);

    bool contains(MenuItemId item) const;
    // Every accessor below throws std::out_of_range for an id the tree does not hold.
    const MenuNode& node(MenuItemId item) const;
    MenuNode& node(MenuItemId item);
    int size() const { return static_cast<int>(nodes_.size()); }

    // The children of `item` that a pop-up shows: hidden ones are left out.
    std::vector<MenuItemId> shownChildren(MenuItemId item) const;

    // Whether choosing the item can run an action: a shown leaf that is not a separator.
    bool isCommand(MenuItemId item) const;

private:
    std::vector<MenuNode> nodes_;
};

} // namespace platform
