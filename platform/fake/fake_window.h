// Test-only control of the recording fake's window toolkit: what the program wrote (in
// order, as short text lines), the canvas's backing image, message boxes, pop-ups, timers,
// hotkeys, and the means to drive it (resize, right-click, scroll, time, hotkey presses,
// pending events, the user's menu choice).
//
// Recorded call lines (calls), one per backend primitive, in the order they happened:
//   "create <left> <top>"                 the window built hidden at that outer position
//   "title <text>"  "show"  "hide"
//   "geometry <control> <left> <top> <width> <height>"
//   "visible <control> <0|1>"
//   "label <text>"
//   "scale <label character height>"     applyDisplayScale: the rest of the furniture
//   "scroll <bar> <maximum> <thumb>"
//   "timer <timer> start <ms>"  "timer <timer> stop"
//   "popup <x> <y>"
//   "process events"
//   "message box <text>"
//   "load picture <width>x<height>"  "load picture failed"  "unload picture"
//   "draw <x> <y> <width> <height> <smooth|nearest>"
//   "canvas picture"                      takeCanvasPicture
//   "hotkey register <id> <modifiers> <key> <ok|taken>"  "hotkey release <id>"
#pragma once

#include "platform/common/entry.h"
#include "platform/ids.h"
#include "platform/window.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

// A picture as the tests see it: 0x00RRGGBB pixels, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0xFFFFFF);
    uint32_t at(int x, int y) const;
    void set(int x, int y, uint32_t rgb);
    bool operator==(const Image&) const = default;
};

struct MessageBoxRecord {
    std::string text;
    std::string caption;
    platform::MessageIcon icon = platform::MessageIcon::Information;
    bool windowShown = false; // whether the main window was showing when it opened
};

struct PopupRecord {
    platform::Point at;
    // The pop-up as a backend builds it: one line per shown entry, two blanks of indent per
    // sub-menu level, "[x] " before a checked item, "-" for a separator, e.g.
    //   "暂停" checked -> "[x] 暂停";  "显示器[1]" in "显示器" -> "  显示器[1]".
    std::vector<std::string> lines;
};

struct ControlView {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
};

struct ScrollView {
    int maximum = 0;
    int thumb = 0;
};

struct TimerView {
    int periodMs = 0; // 0: not running
    int64_t nextTickAt = 0;
    int starts = 0; // how often it was (re)started
};

struct WindowState {
    // --- set by the test
    platform::Size primaryScreen{1920, 1080};
    double primaryScale = 1.0; // the primary screen's scale (DPI / 96)
    platform::Size client{806, 638};
    platform::Size frame{16, 38}; // outer size = client + frame
    platform::Point cursor{100, 200};
    // Virtual-key codes another program holds: registering them fails.
    std::vector<uint32_t> keysHeldElsewhere;
    // Virtual-key code -> the desktop's words for what it binds when that key is asked for
    // (a desktop that decides the binding, as the GlobalShortcuts portal); none: the key.
    std::map<uint32_t, std::string> desktopTriggers;
    // The item the user picks in the next pop-up (consumed); none closes it without choice.
    std::optional<platform::MenuItemId> popupChoice;
    // Runs inside each message box's modal loop, while the box is open.
    std::function<void(const MessageBoxRecord&)> whileMessageBoxOpen;

    // --- recorded
    std::vector<std::string> calls;
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<PopupRecord> popups;
    bool created = false;
    bool shown = false;
    platform::Point outerTopLeft;
    std::string title;
    std::string labelText;
    ControlView controls[platform::kControlCount];
    ScrollView scrollBars[2]; // [0] 横向滚动条1, [1] 纵向滚动条1
    TimerView timers[platform::kTimerCount];
    std::map<int32_t, uint32_t> hotkeys; // registered id -> virtual-key code
    int64_t now = 0;                     // virtual milliseconds, moved by advanceTime

    // --- the canvas 画板2: its backing image (white at first, sized with the control);
    // a test may also set it directly. Pictures loaded and not yet unloaded are counted.
    Image canvas;
    int livePictures = 0;

    // Events waiting in the GUI queue; processPendingEvents and dispatchPending run them.
    std::deque<std::function<void()>> pending;
};

WindowState& window();
// Back to a fresh, unbuilt window with the defaults above (the screen is reset apart:
// resetScreen in fake_screen.h).
void resetWindow();

const ControlView& control(platform::Control c);
const ScrollView& scrollBar(platform::Control bar);
const TimerView& timer(platform::Timer t);

// Names as the call lines spell them: "画板2", "横向滚动条1", "时钟1", ...
std::string_view controlName(platform::Control c);
std::string_view timerName(platform::Timer t);

// --- recorded calls
// Forgets the recorded calls, message boxes and pop-ups (the state stays).
void clearCalls();
// The recorded lines that start with `prefix`, in order.
std::vector<std::string> callsStartingWith(std::string_view prefix);
// Index of the first line at or after `from` that starts with `prefix`; -1 if none.
int findCall(std::string_view prefix, int from = 0);

// --- driving the program as the user and the system would
// Queues an event; it runs in processPendingEvents or dispatchPending.
void post(std::function<void()> event);
// The main loop: runs queued events (and those they queue) until none is left.
void dispatchPending();
// Moves the virtual clock, firing every timer tick that falls due, in time order, each
// followed by the queued events it left (as the main loop would run them).
void advanceTime(int64_t milliseconds);
// The user resized the window: new client size, then the size-changed event.
void resizeClient(int width, int height);
// The window moved to a monitor of another scale and took the client size the system
// suggests for it; then the scale-change event.
void changeDisplayScale(double scale, int clientWidth, int clientHeight);
void rightClick(platform::Control c);
void userScroll(platform::Control bar, platform::common::ScrollAction action, int thumb = 0);
// A press of a combination: delivered if some registration holds the key.
void pressHotkey(uint32_t virtualKey);
// The desktop bound the registration of `virtualKey` to `words` instead, and says so.
void rebindHotkey(uint32_t virtualKey, const std::string& words);
// The desktop withdrew the binding of `virtualKey` (its presses no longer come), and says so.
void withdrawHotkey(uint32_t virtualKey);
// The desktop, answering late, refused the registration of `virtualKey`, and says so.
void refuseHotkey(uint32_t virtualKey);
void closeWindow();

// --- the canvas picture
// A BMP file's pixels as an Image (1, 4, 8, 16, 24, 32 bits, colour table honoured);
// nullopt when the bytes are not a BMP file this fake can read.
std::optional<Image> decodeBmp(const uint8_t* bytes, size_t size);
inline std::optional<Image> decodeBmp(const std::vector<uint8_t>& bmp) {
    return decodeBmp(bmp.data(), bmp.size());
}

} // namespace fake
