// The right-click menu's items as the window description gives them.
#include "viewer/context_menu.h"

#include <stdexcept>
#include <string>

platform::MenuTree buildContextMenu() {
    using namespace menu;
    struct Item {
        MenuItemId id;
        MenuItemId parent;
        const char* text;
        bool checked;
    };
    // Every item is unchecked and visible at creation except "暂停" and "1000" (checked)
    // and the ten monitor items (hidden until a monitor is found for them).
    static constexpr Item kItems[] = {
        {开始, 右键菜单, "开始", false},         {暂停, 右键菜单, "暂停", true},
        {刷新时间, 右键菜单, "刷新时间", false}, {刷新500, 刷新时间, "500", false},
        {刷新1000, 刷新时间, "1000", true},      {刷新1500, 刷新时间, "1500", false},
        {刷新2000, 刷新时间, "2000", false},     {分隔1, 右键菜单, "-", false},
        {手动刷新, 右键菜单, "手动刷新", false}, {隐藏窗口, 右键菜单, "隐藏窗口", false},
        {分隔2, 右键菜单, "-", false},           {显示模式, 右键菜单, "显示模式", false},
        {一比一, 显示模式, "1\u22361", false},   {按比例调整, 显示模式, "按比例调整", false},
        {自由调整, 显示模式, "自由调整", false}, {分隔3, 右键菜单, "-", false},
        {显示器, 右键菜单, "显示器", false},     {全部显示, 显示器, "全部显示", false},
    };
    static constexpr Item kTail[] = {
        {分隔4, 右键菜单, "-", false},
        {复制到剪辑版, 右键菜单, "复制到剪辑版", false},
        {保存到文件, 右键菜单, "保存到文件", false},
        {分隔5, 右键菜单, "-", false},
        {查看其他产品, 右键菜单, "查看其他产品", false},
        {二次开发技术支持, 右键菜单, "二次开发技术支持", false},
        {关于, 右键菜单, "关于", false},
    };

    platform::MenuTree tree("右键菜单");
    // The ids above are the order of adding; a mismatch would bind items to wrong actions.
    auto add = [&tree](MenuItemId expected, MenuItemId parent, const std::string& text,
                       bool checked, bool visible) {
        if (tree.add(parent, text, checked, visible) != expected)
            throw std::logic_error("menu id out of order: " + text);
    };
    for (const Item& i : kItems)
        add(i.id, i.parent, i.text, i.checked, true);
    for (int n = 1; n <= kMonitorItemCount; ++n)
        add(显示器1 + n - 1, 显示器, "显示器[" + std::to_string(n) + "]", false, false);
    for (const Item& i : kTail)
        add(i.id, i.parent, i.text, i.checked, true);
    return tree;
}
