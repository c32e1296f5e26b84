// What the viewer needs of the window toolkit: the main window, its controls, scroll bars,
// timers, the right-click menu, pending events and message boxes.
//
// platform/common/ defines all of these once, with the semantics every toolkit must share
// (clamping, stored scroll positions, timer phases, the menu tree, the message box caption),
// on top of each backend's raw primitives (platform/common/backend.h). Backends never define
// them.
#pragma once

#include "platform/ids.h"

#include <string_view>

namespace platform {

// --- main window
void setWindowTitle(std::string_view utf8);
void hideMainWindow();
// Shows the window, brings it to the front and activates it.
void showMainWindow();
Size clientSize();
Size outerSize();
// The scale of the monitor the main window is on (1 at 96 DPI; 1.5 at 144 DPI). Sizes and
// places are in device pixels: a fixed size of the window (a bar's thickness) is its value
// at scale 1 times this, truncated (platform/common/scale.h).
double displayScale();

// --- child controls. Writes are clamped: sizes into 0 ... 32627, left/top into
// -32627 ... 32627; reads return what the control really has.
int controlLeft(Control c);
int controlTop(Control c);
int controlWidth(Control c);
int controlHeight(Control c);
void setControlLeft(Control c, int left);
void setControlTop(Control c, int top);
void setControlWidth(Control c, int width);
void setControlHeight(Control c, int height);
bool controlVisible(Control c);
void setControlVisible(Control c, bool visible);
void setLabelText(std::string_view utf8);

// --- scroll bars (横向滚动条1, 纵向滚动条1). Maximum clamped into 0 ... 32767, range
// 0 ... maximum. A written position is clamped into 0 ... 32767 and stored as written; the
// thumb shows it clamped into the range; reading returns the stored value. Writing raises
// no event; only a user scroll does (the core's onHorizontalScroll / onVerticalScroll).
int scrollMaximum(Control bar);
void setScrollMaximum(Control bar, int maximum);
int scrollPosition(Control bar);
void setScrollPosition(Control bar, int position);

// --- timers. Negative -> 0; 0 stops; the same period again does nothing (the phase is
// kept); another positive period restarts, the first tick one full period later.
int timerPeriod(Timer t);
void setTimerPeriod(Timer t, int milliseconds);

// --- the right-click menu (the tree lives in platform/common/menu_tree.h)
bool menuChecked(MenuItemId item);
void setMenuChecked(MenuItemId item, bool checked);
bool menuVisible(MenuItemId item);
void setMenuVisible(MenuItemId item, bool visible);
// Opens the children of the root as a pop-up with its top-left corner at the screen point.
// Returns at once or after the menu's modal loop; either way the chosen item reaches the
// core as onMenuItemChosen after the calling handler has returned.
void popupContextMenu(Point screen);
Point cursorPosition();

// --- events: dispatches every event already waiting (ticks, paints, input, hotkey) and
// returns when the queue is empty; a quit request stays queued.
void processPendingEvents();

// --- message boxes: caption "信息：", an OK button, no owner, modal to the whole program.
enum class MessageIcon { Information, Error };
void showMessageBox(std::string_view textUtf8, MessageIcon icon);

} // namespace platform
