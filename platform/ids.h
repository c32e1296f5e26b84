// Names of the main window's controls and timers, shared by the core and every backend.
#pragma once

namespace platform {

// The main window's visible child controls (the names of the window description).
enum class Control : int {
    画板2,       // canvas with a backing image
    标签1,       // hint label, child of the canvas
    横向滚动条1, // horizontal scroll bar
    纵向滚动条1, // vertical scroll bar
    图片框1,     // corner picture box
};
constexpr int kControlCount = 5;

enum class Timer : int { 时钟1, 时钟2 };
constexpr int kTimerCount = 2;

// A menu item: its index in the menu tree (platform/common/menu_tree.h). 0 is the root.
using MenuItemId = int;

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

} // namespace platform
