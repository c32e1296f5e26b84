// The raw primitives a window-toolkit backend implements (Win32, Qt, the recording fake).
// They carry no behaviour of the program: platform/common decides clamping, stored scroll
// positions, timer phases and menu states, and calls these only to make the native side
// show what it decided. None of them calls back into the core synchronously, except where
// stated; events reach the core through platform/common/entry.h.
//
// A backend also defines the functions of platform/canvas.h (the canvas and its pictures)
// and, for the capture, of platform/screen.h.
#pragma once

#include "platform/common/menu_tree.h"
#include "platform/common/window_description.h"
#include "platform/ids.h"
#include "platform/window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::backend {

// --- the main window. Every size and place is in device pixels (what the screen shows one
// pixel of a picture with); a toolkit that works in scaled units converts.
// Width and height of the primary screen, in pixels.
Size primaryScreenSize();
// The primary screen's scale (its DPI / 96, or the toolkit's device-pixel ratio there):
// the window is built on it, with its furniture scaled by it.
double primaryScreenScale();
// The window is now at another scale: controls have their scaled places already; this
// applies the rest of the description at that scale (the label's font).
void applyDisplayScale(const WindowDescription& scaled);
// Builds the main window hidden, with its outer top-left corner at `outerTopLeft`, and every
// control of the description with its parent, place, size, visibility, stacking and
// settings; the canvas gets a white backing image of its size. No event of the window or
// its controls reaches platform/common while this runs.
void createMainWindow(const WindowDescription& description, Point outerTopLeft);
void setWindowTitle(std::string_view utf8);
// Showing also brings the window to the front and activates it.
void showMainWindow();
void hideMainWindow();
Size clientSize(); // the client area, 0 x 0 when minimised
Size outerSize();  // the frame included

// --- child controls (already clamped by platform/common)
// Moves and sizes a control in its parent's client area. For 画板2 the backing image takes
// the new size at once: what was drawn stays at the top-left, new parts are white.
void applyControlGeometry(Control c, int left, int top, int width, int height);
void applyControlVisible(Control c, bool visible);
void setLabelText(std::string_view utf8); // 标签1; "\r\n" breaks the line

// --- scroll bars: show range 0 ... maximum (0 ... 32767) and the thumb at `thumb`
// (already inside the range). Line step 1 and page step 10 are fixed by the description.
// The native bar must not move on its own: a user scroll is reported through
// common::onUserScroll, and platform/common then calls this with the thumb to show.
void showScrollBar(Control bar, int maximum, int thumb);

// --- timers (periods already decided by platform/common)
// Starts the timer, or restarts it if it runs: the first tick `milliseconds` later (> 0),
// then every `milliseconds`. Each tick calls common::onNativeTimerTick on the GUI thread.
void startNativeTimer(Timer t, int milliseconds);
void stopNativeTimer(Timer t);

// --- the pop-up menu
// Opens the shown children of the tree's root as a pop-up whose top-left corner is at the
// screen point, owned by the main window; each item with children opens its shown
// children as a sub-menu; separators for "-"; check marks for checked items; no item
// disabled, no shortcuts; the left or the right mouse button chooses. The chosen item (a
// leaf that is not a separator) is delivered as common::onMenuCommand(id) from the event
// loop after the handler that opened the menu has returned (Win32: the WM_COMMAND that
// TrackPopupMenu posts; Qt: a queued call). Nothing is delivered when the menu closes
// without a choice.
void showPopupMenu(const MenuTree& tree, Point screenTopLeft);
Point cursorPosition(); // the mouse pointer on the screen

// --- events
// Dispatches every event already waiting in the GUI thread's queue (input, painting, menu
// commands, timer ticks, the hotkey) and returns when the queue is empty. A quit request
// stays queued and ends the call.
void processPendingEvents();
// Runs the event loop until the main window has been destroyed; the program's exit code.
int runEventLoop();

// --- message boxes: the text, the caption, an OK button, the icon; no owner window,
// modal to every window of the program; returns when it is closed. Events (ticks, the
// hotkey) are still dispatched while it is open.
void messageBox(std::string_view textUtf8, std::string_view captionUtf8, MessageIcon icon);

// --- the global hotkey: claim Ctrl/Alt `modifiers` (platform/hotkey.h) + virtual-key code
// (Windows codes: 74 = J, 76 = L) for the whole desktop under the identifier `id` (> 0,
// chosen by platform/common). False when the combination cannot be had. Each press, from
// whatever program has the focus, calls common::onHotkeyPressed(id) on the GUI thread.
bool registerHotkey(int32_t id, uint32_t modifiers, uint32_t virtualKey);
bool unregisterHotkey(int32_t id);
// The desktop's words for the combination it bound to `id` (platform/hotkey.h); empty where
// the combination is the one asked for, nullopt where the desktop withdrew the binding. A
// later change of the binding is reported with common::onHotkeyRebound(id). A backend whose
// desktop answers later may take the registration at once and report a refusal with
// common::onHotkeyRefused(id).
std::optional<std::string> hotkeyTrigger(int32_t id);

} // namespace platform::backend
