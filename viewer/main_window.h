// The main window: its fixed description, the start-up that runs once it has been created,
// the right-click handler, and the program's way in.
#pragma once

#include "platform/common/window_description.h"

// Texts at creation (the hotkey registration may replace them).
inline constexpr const char* kTitleWithHotkeyJ =
    "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图";
inline constexpr const char* kHintWithHotkeyJ =
    "点击右键打开操作菜单\r\n按CTRL + ALT + J 可以隐藏窗口并截屏";

// The window as it is created: frame, title, 822 x 676, background, controls, stacking,
// settings, timers, the save dialog's settings and the right-click menu.
const platform::WindowDescription& mainWindowDescription();

// Builds and shows the main window with the core's state at its program-start values
// (the monitor slots empty, the monitor table empty), handing platform/common the core's
// handlers of the window's events.
void startViewer();
// startViewer, then the event loop until the window has been destroyed; the exit code.
int runViewer();

// Creation complete: fill the slots, find the monitors, set the view state and the check
// marks, lay out, register the hotkey.
void onWindowCreated();
// Right mouse button on the canvas or the hint: hide the hint, open the menu.
void showContextMenu();
