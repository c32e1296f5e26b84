// The core's handlers for the main window's events. platform/common calls them from the
// event entry points that the backends call (platform/common/entry.h), once the window has
// been built and until it is destroyed.
#pragma once

#include "platform/ids.h"

#include <cstdint>

// The main window has been created (no event is delivered while it is being built).
void onWindowCreated();
// The main window's size changed (minimising included).
void applyLayout();
// Right mouse button pressed on 画板2 or 标签1 (only there).
void showContextMenu();
// An item of the pop-up was chosen; runs after the menu has closed and its opener returned.
void onMenuItemChosen(platform::MenuItemId item);
// A timer's periodic event.
void onTimerTick(platform::Timer timer);
// The feedback event of 标签1: a registered hotkey was pressed.
void onCaptureHotkey(int32_t identifier, int32_t zero);
// The main window is about to be destroyed.
void releaseCaptureHotkey();
// A user scroll changed a bar's stored position.
void onHorizontalScroll();
void onVerticalScroll();
