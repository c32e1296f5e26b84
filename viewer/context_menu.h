// The right-click menu: the ids of its items (each named after its text) and the tree with
// every item's text, order and state at creation.
#pragma once

#include "platform/common/menu_tree.h"
#include "platform/ids.h"

namespace menu {

using platform::MenuItemId;

// Ids in the order the items are added, which is their order in the menu.
constexpr MenuItemId 右键菜单 = 0; // the root, never shown itself
constexpr MenuItemId 开始 = 1;
constexpr MenuItemId 暂停 = 2;
constexpr MenuItemId 刷新时间 = 3;
constexpr MenuItemId 刷新500 = 4; // "500"
constexpr MenuItemId 刷新1000 = 5;
constexpr MenuItemId 刷新1500 = 6;
constexpr MenuItemId 刷新2000 = 7;
constexpr MenuItemId 分隔1 = 8; // "-"
constexpr MenuItemId 手动刷新 = 9;
constexpr MenuItemId 隐藏窗口 = 10;
constexpr MenuItemId 分隔2 = 11;
constexpr MenuItemId 显示模式 = 12;
constexpr MenuItemId 一比一 = 13; // "1∶1", the ratio sign U+2236
constexpr MenuItemId 按比例调整 = 14;
constexpr MenuItemId 自由调整 = 15;
constexpr MenuItemId 分隔3 = 16;
constexpr MenuItemId 显示器 = 17;
constexpr MenuItemId 全部显示 = 18;
constexpr MenuItemId 显示器1 = 19; // "显示器[1]"; "显示器[n]" is 显示器1 + n - 1
constexpr MenuItemId 显示器10 = 28;
constexpr MenuItemId 分隔4 = 29;
constexpr MenuItemId 复制到剪辑版 = 30;
constexpr MenuItemId 保存到文件 = 31;
constexpr MenuItemId 分隔5 = 32;
constexpr MenuItemId 查看其他产品 = 33;
constexpr MenuItemId 二次开发技术支持 = 34;
constexpr MenuItemId 关于 = 35;

constexpr int kMonitorItemCount = 10;

} // namespace menu

// The menu tree at creation: every text, the order, separators, checked and visible states.
platform::MenuTree buildContextMenu();
