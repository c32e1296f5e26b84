// Prints how the end-to-end tests reach each item of the right-click menu with the keyboard,
// read from the menu tree the program itself builds, so that the tests' key presses follow
// every change to the menu's items or their order.
//
//     qv_menu_keys MONITORS
//
// MONITORS is how many monitors the program finds: that many "显示器[n]" items are shown.
// One line per shown item that is not a separator: its text, a tab, and its position among
// the shown items of its menu that are not separators (from 1), after the position of its
// parent for an item of a sub-menu: "开始\t1", "1000\t3 2". A person opens the menu, presses
// Down as often as the first number says, then, for a sub-menu, Right (which selects its
// first item) and Down one time less than the second number.
#include "viewer/context_menu.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void print(const platform::MenuTree& tree, platform::MenuItemId parent, const std::string& at) {
    int position = 0;
    for (platform::MenuItemId id : tree.shownChildren(parent)) {
        const platform::MenuNode& n = tree.node(id);
        if (n.isSeparator())
            continue;
        const std::string here = at + (at.empty() ? "" : " ") + std::to_string(++position);
        std::printf("%s\t%s\n", n.text.c_str(), here.c_str());
        print(tree, id, here);
    }
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long monitors = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || *end != '\0' || monitors < 0 || monitors > menu::kMonitorItemCount) {
        std::fprintf(stderr, "usage: qv_menu_keys MONITORS (0 to %d)\n", menu::kMonitorItemCount);
        return 2;
    }
    platform::MenuTree tree = buildContextMenu();
    for (int n = 0; n < monitors; ++n)
        tree.node(menu::显示器1 + n).visible = true;
    print(tree, platform::MenuTree::root(), "");
    return 0;
}
