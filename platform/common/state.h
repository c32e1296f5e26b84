// The authoritative state of the main window's controls, kept by platform/common: what
// the program reads back is what it decided, whatever the native toolkit holds.
#pragma once

#include "platform/common/entry.h"
#include "platform/common/menu_tree.h"
#include "platform/common/window_description.h"
#include "platform/ids.h"

#include <cstdint>
#include <set>

namespace platform::common {

struct ControlState {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool rightButtonOpensMenu = false;
};

struct ScrollBarState {
    int maximum = 0;
    int position = 0; // the stored position, 0 ... 32767, possibly beyond the maximum
};

struct WindowState {
    bool open = false;     // built and not yet destroyed: events reach the core
    CoreHandlers handlers; // the core's, from start-up until the window is destroyed
    ControlState controls[kControlCount];
    ScrollBarState scrollBars[2]; // 横向滚动条1, 纵向滚动条1
    int timerPeriods[kTimerCount] = {};
    MenuTree menu;
    int32_t nextHotkeyId = 1;
    std::set<int32_t> hotkeys; // identifiers registered and not yet released
    // The scale of the monitor the window is on, and the description at scale 1 that the
    // furniture is scaled from.
    double scale = 1.0;
    WindowDescription description;
};

WindowState& windowState();

// Resets the state to the description's initial values (window not open), which are
// those of `description` at `scale`.
void loadDescription(const WindowDescription& description, double scale = 1.0);

ControlState& controlState(Control c);
// The state of a scroll bar; nullptr for a control that is not one.
ScrollBarState* scrollBarState(Control bar);

} // namespace platform::common
