// Where the program meets its event loop. A backend calls the start-up and the event
// entry points below, one call per native event, with plain values; platform/common
// applies the shared semantics and calls the core's handlers, which the core hands over at
// start-up as a table: platform/common includes nothing of the core.
//
// Every event entry point is noexcept: an exception that escapes a handler ends that
// event's handling, is kept as the last error (platform/common/last_error.h), and the
// program goes on. No exception ever reaches a toolkit's callback or event loop.
#pragma once

#include "platform/common/window_description.h"
#include "platform/ids.h"

#include <cstdint>

namespace platform::common {

// The core's handlers of the main window's events. An empty entry is an event without a
// handler.
struct CoreHandlers {
    // The main window has been created (no event is delivered while it is being built).
    void (*onWindowCreated)() = nullptr;
    // The main window's size changed (minimising included).
    void (*applyLayout)() = nullptr;
    // Right mouse button pressed on a control whose press opens the menu (画板2, 标签1).
    void (*showContextMenu)() = nullptr;
    // An item of the pop-up with an action was chosen, after the menu closed and its
    // opener returned.
    void (*onMenuItemChosen)(MenuItemId item) = nullptr;
    // A running timer's periodic event.
    void (*onTimerTick)(Timer timer) = nullptr;
    // The feedback event of 标签1: a registered hotkey was pressed (its identifier, and 0).
    void (*onCaptureHotkey)(int32_t identifier, int32_t zero) = nullptr;
    // The main window is about to be destroyed.
    void (*releaseCaptureHotkey)() = nullptr;
    // The desktop bound a registered hotkey to another combination, or withdrew it.
    void (*onHotkeyRebound)(int32_t identifier) = nullptr;
    // The desktop refused a registration it answers later (the registration is gone).
    void (*onHotkeyRefused)(int32_t identifier) = nullptr;
    // A user scroll changed a bar's stored position.
    void (*onHorizontalScroll)() = nullptr;
    void (*onVerticalScroll)() = nullptr;
};

// --- start-up, in the order the program needs: builds the window hidden (centred on the
// primary screen from its outer size), takes the initial control, scroll bar, timer and
// menu states from the description, takes the handlers, delivers creation complete
// (onWindowCreated), moved (no handler) and size changed (applyLayout), then shows the
// window. From then until the window is destroyed, events reach the handlers.
void openMainWindow(const WindowDescription& description, const CoreHandlers& handlers);
// The event loop, until the main window has been destroyed.
int runEventLoop();

// Whether the main window has been built and not yet destroyed: events reach the core
// only then; before and after, they are dropped.
bool mainWindowOpen();

// --- events a backend reports
// The main window's client area changed size (minimising and restoring included).
void onClientSizeChanged() noexcept;
// The main window is now on a monitor of another scale (Windows: WM_DPICHANGED, after the
// window took the size the system suggests; Qt: a change of its device-pixel ratio). The
// furniture is scaled again and the layout runs; pictures stay in device pixels.
void onDisplayScaleChanged(double scale) noexcept;
// The right mouse button was pressed on a control (only 画板2 and 标签1 open the menu).
void onRightButtonPressed(Control c) noexcept;
// An item of the pop-up was chosen (after the menu closed and its opener returned).
void onMenuCommand(MenuItemId item) noexcept;

enum class ScrollAction {
    LineBack,    // arrow towards 0: one line step back
    LineForward, // arrow away from 0
    PageBack,    // the track between 0 and the thumb
    PageForward,
    ThumbMove, // the thumb dragged (or released) at `thumb`
    ToStart,   // jump to 0
    ToEnd,     // jump to the maximum
};
// The user scrolled a bar. The new position is the stored one moved by the step, or the
// thumb's position, or the end, clamped into 0 ... maximum; only a changed position is
// stored and raises onHorizontalScroll / onVerticalScroll. The thumb is shown again in
// every case, so the native bar can never drift from the stored position.
void onUserScroll(Control bar, ScrollAction action, int thumb = 0) noexcept;

// A native timer ticked (ignored once the timer has been stopped).
void onNativeTimerTick(Timer t) noexcept;
// A registered hotkey was pressed: the feedback event of 标签1.
void onHotkeyPressed(int32_t id) noexcept;
// The desktop changed or withdrew the binding of a registered hotkey (platform::hotkeyTrigger
// tells the new one).
void onHotkeyRebound(int32_t id) noexcept;
// A desktop that answers a registration later (a portal: the user may decide in its dialog)
// refused it: the registration is dropped, and the core may ask for another combination.
void onHotkeyRefused(int32_t id) noexcept;
// Another start of the program asked for a capture (`quenvale --capture`, which the
// desktop's own key bindings can run where no global hotkey can be registered): the same
// sequence as a press of the hotkey.
void onCaptureRequested() noexcept;
// The main window is about to be destroyed (the close box, the system menu, Alt+F4).
void onMainWindowDestroying() noexcept;

// --- the semantics themselves, for the backends' and the tests' use
constexpr int kMaxControlSize = 32627;
constexpr int kMaxControlOffset = 32627;
constexpr int kMaxScrollValue = 32767;
constexpr int kScrollLineStep = 1;
constexpr int kScrollPageStep = 10;
constexpr const char* kMessageBoxCaption = "信息：";

int clampControlSize(int size);
int clampControlOffset(int offset);
int clampScrollValue(int value);
// The position a user scroll leads to, before the "changed?" test.
int scrolledPosition(int stored, int maximum, ScrollAction action, int thumb);

// The menu tree the program reads and writes (the backends build pop-ups from it).
const MenuTree& menuTree();

} // namespace platform::common
