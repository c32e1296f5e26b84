// The right-click menu as one table: every item's text, place, state at creation and action,
// in menu order. The ids, the tree, the dispatch of a chosen item and the refresh periods'
// check marks are all read from it, so that an item (a refresh period, say) is one row.
#pragma once

#include "platform/common/menu_tree.h"
#include "platform/ids.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace menu {

using platform::MenuItemId;

// What choosing an item does. Items with children, separators and "隐藏窗口" do nothing.
enum class Action : std::uint8_t {
    None,
    StartRefresh,
    PauseRefresh,
    SetRefreshPeriod, // to the row's value, in milliseconds
    ManualRefresh,
    OneToOne,
    Proportional,
    Free,
    ShowAllMonitors,
    SelectMonitor, // the row's value: the monitor's number, from 1
    CopyToClipboard,
    SaveToFile,
    OpenProductsPage,
    ShowSupportContact,
    ShowAbout,
};

// An item's state at creation; the program changes it later through the menu tree.
enum class Initially : std::uint8_t { Unchecked, Checked, Hidden };

struct Row {
    int level;             // 0: in the menu itself; 1: in the sub-menu of the row above at 0
    std::string_view text; // UTF-8; "-" is a separator
    Action action = Action::None;
    std::int32_t value = 0;
    Initially initially = Initially::Unchecked;
};

// An item's id is its row's index + 1; id 0 is the root, never shown itself.
inline constexpr Row kRows[] = {
    {0, "开始", Action::StartRefresh},
    {0, "暂停", Action::PauseRefresh, 0, Initially::Checked},
    {0, "刷新时间"},
    {1, "500", Action::SetRefreshPeriod, 500},
    {1, "1000", Action::SetRefreshPeriod, 1000, Initially::Checked},
    {1, "1500", Action::SetRefreshPeriod, 1500},
    {1, "2000", Action::SetRefreshPeriod, 2000},
    {0, "-"},
    {0, "手动刷新", Action::ManualRefresh},
    {0, "隐藏窗口"}, // choosing it only closes the menu
    {0, "-"},
    {0, "显示模式"},
    {1, "1\u22361", Action::OneToOne}, // the ratio sign U+2236
    {1, "按比例调整", Action::Proportional},
    {1, "自由调整", Action::Free},
    {0, "-"},
    {0, "显示器"},
    {1, "全部显示", Action::ShowAllMonitors},
    // Hidden until a monitor is found for them.
    {1, "显示器[1]", Action::SelectMonitor, 1, Initially::Hidden},
    {1, "显示器[2]", Action::SelectMonitor, 2, Initially::Hidden},
    {1, "显示器[3]", Action::SelectMonitor, 3, Initially::Hidden},
    {1, "显示器[4]", Action::SelectMonitor, 4, Initially::Hidden},
    {1, "显示器[5]", Action::SelectMonitor, 5, Initially::Hidden},
    {1, "显示器[6]", Action::SelectMonitor, 6, Initially::Hidden},
    {1, "显示器[7]", Action::SelectMonitor, 7, Initially::Hidden},
    {1, "显示器[8]", Action::SelectMonitor, 8, Initially::Hidden},
    {1, "显示器[9]", Action::SelectMonitor, 9, Initially::Hidden},
    {1, "显示器[10]", Action::SelectMonitor, 10, Initially::Hidden},
    {0, "-"},
    {0, "复制到剪辑版", Action::CopyToClipboard},
    {0, "保存到文件", Action::SaveToFile},
    {0, "-"},
    {0, "查看其他产品", Action::OpenProductsPage},
    {0, "二次开发技术支持", Action::ShowSupportContact},
    {0, "关于", Action::ShowAbout},
};

inline constexpr std::size_t kRowCount = std::size(kRows);

constexpr MenuItemId idOfRow(std::size_t row) {
    return static_cast<MenuItemId>(row) + 1;
}

// The row of an item, or nullptr for the root and ids the menu does not hold.
constexpr const Row* rowOf(MenuItemId item) {
    if (item < 1 || static_cast<std::size_t>(item) > kRowCount)
        return nullptr;
    return &kRows[static_cast<std::size_t>(item - 1)];
}

// The item whose sub-menu holds the row: the nearest row above it one level up.
constexpr MenuItemId parentOfRow(std::size_t row) {
    for (std::size_t above = row; above-- > 0;)
        if (kRows[above].level < kRows[row].level)
            return idOfRow(above);
    return platform::MenuTree::root();
}

// Lookups by what a row holds. In a constant, a row that is missing (or, looked up by its
// text, not alone) stops the build at the throw.
constexpr MenuItemId itemWithText(std::string_view text) {
    MenuItemId found = -1;
    for (std::size_t row = 0; row < kRowCount; ++row)
        if (kRows[row].text == text) {
            if (found >= 0)
                throw "two rows have this text";
            found = idOfRow(row);
        }
    if (found < 0)
        throw "no row has this text";
    return found;
}

constexpr MenuItemId itemWithAction(Action action, std::int32_t value) {
    for (std::size_t row = 0; row < kRowCount; ++row)
        if (kRows[row].action == action && kRows[row].value == value)
            return idOfRow(row);
    throw "no row has this action and value";
}

// The n-th separator, from 1.
constexpr MenuItemId separator(int n) {
    for (std::size_t row = 0; row < kRowCount; ++row)
        if (kRows[row].text == "-" && --n == 0)
            return idOfRow(row);
    throw "the menu has fewer separators";
}

constexpr MenuItemId refreshPeriodItem(std::int32_t milliseconds) {
    return itemWithAction(Action::SetRefreshPeriod, milliseconds);
}

constexpr MenuItemId monitorItem(std::int32_t n) {
    return itemWithAction(Action::SelectMonitor, n);
}

constexpr int countRows(Action action) {
    int n = 0;
    for (const Row& r : kRows)
        n += r.action == action;
    return n;
}

// The items by name, for the code that means one of them in particular.
constexpr MenuItemId 右键菜单 = platform::MenuTree::root();
constexpr MenuItemId 开始 = itemWithText("开始");
constexpr MenuItemId 暂停 = itemWithText("暂停");
constexpr MenuItemId 刷新时间 = itemWithText("刷新时间");
constexpr MenuItemId 刷新500 = refreshPeriodItem(500);
constexpr MenuItemId 刷新1000 = refreshPeriodItem(1000);
constexpr MenuItemId 刷新1500 = refreshPeriodItem(1500);
constexpr MenuItemId 刷新2000 = refreshPeriodItem(2000);
constexpr MenuItemId 分隔1 = separator(1);
constexpr MenuItemId 手动刷新 = itemWithText("手动刷新");
constexpr MenuItemId 隐藏窗口 = itemWithText("隐藏窗口");
constexpr MenuItemId 分隔2 = separator(2);
constexpr MenuItemId 显示模式 = itemWithText("显示模式");
constexpr MenuItemId 一比一 = itemWithText("1\u22361");
constexpr MenuItemId 按比例调整 = itemWithText("按比例调整");
constexpr MenuItemId 自由调整 = itemWithText("自由调整");
constexpr MenuItemId 分隔3 = separator(3);
constexpr MenuItemId 显示器 = itemWithText("显示器");
constexpr MenuItemId 全部显示 = itemWithText("全部显示");
constexpr MenuItemId 显示器1 = monitorItem(1); // "显示器[n]" is 显示器1 + n - 1
constexpr MenuItemId 显示器10 = monitorItem(10);
constexpr MenuItemId 分隔4 = separator(4);
constexpr MenuItemId 复制到剪辑版 = itemWithText("复制到剪辑版");
constexpr MenuItemId 保存到文件 = itemWithText("保存到文件");
constexpr MenuItemId 分隔5 = separator(5);
constexpr MenuItemId 查看其他产品 = itemWithText("查看其他产品");
constexpr MenuItemId 二次开发技术支持 = itemWithText("二次开发技术支持");
constexpr MenuItemId 关于 = itemWithText("关于");

constexpr int kMonitorItemCount = countRows(Action::SelectMonitor);

// The period the program starts with: the one whose item is checked at creation.
constexpr std::int32_t kInitialRefreshPeriodMs = [] {
    for (const Row& r : kRows)
        if (r.action == Action::SetRefreshPeriod && r.initially == Initially::Checked)
            return r.value;
    throw "no refresh period is checked at creation";
}();

// What the rest of the program assumes of the rows' order and contents.
namespace order {

// A sub-menu's rows follow its item directly; only plain commands carry an action.
constexpr bool subMenusNest() {
    for (std::size_t row = 0; row < kRowCount; ++row) {
        const int above = row == 0 ? 0 : kRows[row - 1].level + 1;
        if (kRows[row].level < 0 || kRows[row].level > above)
            return false;
        const bool opensSubMenu = row + 1 < kRowCount && kRows[row + 1].level > kRows[row].level;
        if ((opensSubMenu || kRows[row].text == "-") && kRows[row].action != Action::None)
            return false;
    }
    return true;
}

// Whether `text` is the decimal digits of `n` (n > 0), with nothing else.
constexpr bool isDecimal(std::string_view text, std::int32_t n) {
    for (std::size_t i = text.size(); i-- > 0; n /= 10)
        if (n == 0 || text[i] != '0' + n % 10)
            return false;
    return !text.empty() && n == 0;
}

// "显示器[n]" for n = 1, 2, ... on consecutive rows of one sub-menu, hidden at creation, so
// that the item of monitor n is 显示器1 + n - 1.
constexpr bool monitorRowsCountUp() {
    constexpr std::string_view prefix = "显示器[";
    const auto first = static_cast<std::size_t>(显示器1 - 1);
    std::int32_t n = 0;
    for (std::size_t row = 0; row < kRowCount; ++row) {
        const Row& r = kRows[row];
        if (r.action != Action::SelectMonitor)
            continue;
        ++n;
        const std::string_view text = r.text;
        if (row != first + static_cast<std::size_t>(n - 1) || r.value != n ||
            r.initially != Initially::Hidden || parentOfRow(row) != parentOfRow(first) ||
            !text.starts_with(prefix) || !text.ends_with("]") ||
            !isDecimal(text.substr(prefix.size(), text.size() - prefix.size() - 1), n))
            return false;
    }
    return true;
}

// Each period once, its item showing it, all in one sub-menu where exactly one is checked:
// the check mark moves among them as among radio buttons.
constexpr bool refreshPeriodRowsAgree() {
    MenuItemId subMenu = -1;
    int checked = 0;
    for (std::size_t row = 0; row < kRowCount; ++row) {
        const Row& r = kRows[row];
        if (r.action != Action::SetRefreshPeriod)
            continue;
        if (subMenu < 0)
            subMenu = parentOfRow(row);
        if (!isDecimal(r.text, r.value) || r.initially == Initially::Hidden ||
            parentOfRow(row) != subMenu || refreshPeriodItem(r.value) != idOfRow(row))
            return false;
        checked += r.initially == Initially::Checked;
    }
    return checked == 1;
}

} // namespace order

static_assert(order::subMenusNest(), "a sub-menu's rows follow its item, one level deeper; "
                                     "items that open a sub-menu and separators have no action");
static_assert(order::monitorRowsCountUp(),
              "the monitor items are 显示器[1], 显示器[2], ... on consecutive rows, hidden");
static_assert(order::refreshPeriodRowsAgree(),
              "each period once, its item showing it, all in one sub-menu, one of them checked");

} // namespace menu

// The menu tree at creation: every text, the order, separators, checked and visible states.
platform::MenuTree buildContextMenu();
