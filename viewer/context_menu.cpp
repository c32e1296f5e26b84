// The right-click menu's tree, built from its table.
#include "viewer/context_menu.h"

platform::MenuTree buildContextMenu() {
    platform::MenuTree tree("右键菜单");
    // The tree numbers its items in the order of adding, which is the table's: each row's
    // item gets idOfRow(row).
    for (std::size_t row = 0; row < menu::kRowCount; ++row) {
        const menu::Row& r = menu::kRows[row];
        tree.add(menu::parentOfRow(row), r.text, r.initially == menu::Initially::Checked,
                 r.initially != menu::Initially::Hidden);
    }
    return tree;
}
