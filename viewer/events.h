// The core's handlers that a backend calls, one call per window message or toolkit event,
// with plain values.
#pragma once

#include "platform/ids.h"

#include <cstdint>

// The main window has been created (no event is delivered while it is being built).
void onWindowCreated();
// The main window's size changed (minimising included).
void applyLayout();
// Right mouse button pressed on 画板2 or 标签1 (only there).
void showContextMenu();
// An item of the pop-up was chosen; runs after the menu has closed.
void onMenuItemChosen(platform::MenuItemId item);
// A timer's periodic event.
void onTimerTick(platform::Timer timer);
// The feedback event of 标签1: a registered hotkey was pressed.
void onCaptureHotkey(int32_t identifier, int32_t zero);
// The main window is about to be destroyed.
void releaseCaptureHotkey();
// A user scroll changed a bar's stored position (raised by platform/common).
void onHorizontalScroll();
void onVerticalScroll();
