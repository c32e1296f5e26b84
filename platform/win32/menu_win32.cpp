// The right-click menu on Win32: a native pop-up built afresh from the menu tree each time it
// opens, tracked by TrackPopupMenu, and destroyed when it closes. The chosen item comes back
// as the WM_COMMAND that the menu posts to the main window, so its action runs from the
// event loop after the handler that opened the menu has returned.
#include "platform/win32/menu_win32.h"
#include "platform/common/backend.h"
#include "platform/win32/main_window_win32.h"
#include "platform/win32/utf.h"

#include <windows.h>

#include <utility>

namespace win32 {

namespace {

// Command identifiers start here, well clear of 0, which TrackPopupMenu uses for "nothing".
constexpr WORD kFirstCommand = 0x100;

// A menu that DestroyMenu ends, with every sub-menu attached to it.
class PopupMenu {
public:
    PopupMenu() : menu_(CreatePopupMenu()) {}
    ~PopupMenu() {
        if (menu_)
            DestroyMenu(menu_);
    }
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    HMENU get() const { return menu_; }
    explicit operator bool() const { return menu_ != nullptr; }
    // Handed to a parent menu, which destroys it from then on.
    HMENU release() { return std::exchange(menu_, nullptr); }

private:
    HMENU menu_;
};

// "&" would underline the next character as a keyboard shortcut; the items have none.
std::wstring menuText(const std::string& utf8) {
    std::wstring text;
    for (wchar_t c : widen(utf8)) {
        text += c;
        if (c == L'&')
            text += L'&';
    }
    return text;
}

void appendItems(HMENU menu, const platform::MenuTree& tree, platform::MenuItemId parent) {
    for (platform::MenuItemId id : tree.shownChildren(parent)) {
        const platform::MenuNode& node = tree.node(id);
        const UINT checked = node.checked ? MF_CHECKED : MF_UNCHECKED;
        if (node.isSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (node.hasChildren()) {
            PopupMenu sub;
            if (!sub)
                continue;
            appendItems(sub.get(), tree, id);
            if (AppendMenuW(menu, MF_POPUP | MF_STRING | checked,
                            reinterpret_cast<UINT_PTR>(sub.get()), menuText(node.text).c_str()))
                sub.release();
        } else {
            AppendMenuW(menu, MF_STRING | checked, commandOfMenuItem(id),
                        menuText(node.text).c_str());
        }
    }
}

} // namespace

WORD commandOfMenuItem(platform::MenuItemId item) {
    return static_cast<WORD>(kFirstCommand + item);
}

bool menuItemOfCommand(WORD command, platform::MenuItemId& item) {
    if (command < kFirstCommand)
        return false;
    item = static_cast<platform::MenuItemId>(command - kFirstCommand);
    return true;
}

} // namespace win32

namespace platform::backend {

void showPopupMenu(const MenuTree& tree, Point screenTopLeft) {
    const HWND owner = win32::mainWindowHandle();
    win32::PopupMenu menu;
    if (!owner || !menu)
        return;
    win32::appendItems(menu.get(), tree, MenuTree::root());
    // The owner must be the foreground window, or a click elsewhere would not close the menu.
    SetForegroundWindow(owner);
    // Without TPM_RETURNCMD the chosen item is posted to the owner as WM_COMMAND.
    const win32::ModalLoop modal;
    TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screenTopLeft.x,
                   screenTopLeft.y, 0, owner, nullptr);
}

} // namespace platform::backend
