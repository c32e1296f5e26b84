// The recording fake's window toolkit primitives: each call is recorded as one line and
// mirrored in the state that tests read.
#include "platform/common/backend.h"
#include "platform/fake/fake_internal.h"

#include <algorithm>
#include <string>

namespace platform::backend {

namespace {

// Stands in for a window toolkit by keeping everything in the one state object behind
// fake::window(). Calls that change something update its fields and add a text line through
// fake::detail::record, while plain queries such as clientSize read the fields and leave no line.
// The words and spacing of those lines matter, because callsStartingWith and findCall match them
// by prefix. No real event loop exists: events wait in the state's queue until
// processPendingEvents or runEventLoop drains it.
std::string number(int v) {
    return std::to_string(v);
}

} // namespace

Size primaryScreenSize() {
    return fake::window().primaryScreen;
}

double primaryScreenScale() {
    return fake::window().primaryScale;
}

// Leaves the window state untouched: the label's character pixel height in the recorded line is
// the one trace of the call.
void applyDisplayScale(const WindowDescription& scaled) {
    fake::detail::record("scale " + number(scaled.label.characterPixelHeight));
}

void createMainWindow(const WindowDescription& description, Point outerTopLeft) {
    fake::WindowState& w = fake::window();
    fake::detail::record("create " + number(outerTopLeft.x) + " " + number(outerTopLeft.y));
    w.created = true;
    w.shown = false;
    w.outerTopLeft = outerTopLeft;
    w.title = description.title;
    w.labelText = description.label.text;
    // The enum value is the array index, so a control absent from the description keeps what its
    // slot held before.
    for (const ControlDescription& d : description.controls)
        w.controls[static_cast<int>(d.control)] = {d.left, d.top, d.width, d.height, d.visible};
    for (const ScrollBarDescription& d : description.scrollBars) {
        const int i = d.bar == Control::纵向滚动条1 ? 1 : 0;
        // A position outside the range is pulled to its nearer end: with maximum 50, a position of
        // 80 is stored as 50. std::clamp requires a maximum of at least 0.
        w.scrollBars[i] = {d.maximum, std::clamp(d.position, 0, d.maximum)};
    }
    // Must follow the loop above, which fills this slot with the canvas size just described.
    const fake::ControlView& canvas = w.controls[static_cast<int>(Control::画板2)];
    // Each side is at least 1, so a 0 by 300 canvas gets a 1 by 300 white image. A negative side
    // would become a huge size_t in the Image constructor.
    w.canvas = fake::Image(std::max(canvas.width, 1), std::max(canvas.height, 1), 0xFFFFFF);
}

void setWindowTitle(std::string_view utf8) {
    fake::window().title = std::string(utf8);
    fake::detail::record("title " + std::string(utf8));
}

void showMainWindow() {
    fake::window().shown = true;
    fake::detail::record("show");
}

void hideMainWindow() {
    fake::window().shown = false;
    fake::detail::record("hide");
}

Size clientSize() {
    return fake::window().client;
}

Size outerSize() {
    const fake::WindowState& w = fake::window();
    // The frame holds the total extra width and height, not one border: client width 800 with
    // frame width 16 gives 816.
    return {w.client.width + w.frame.width, w.client.height + w.frame.height};
}

void applyControlGeometry(Control c, int left, int top, int width, int height) {
    fake::ControlView& v = fake::window().controls[static_cast<int>(c)];
    v.left = left;
    v.top = top;
    v.width = width;
    v.height = height;
    fake::detail::record("geometry " + std::string(fake::controlName(c)) + " " + number(left) +
                         " " + number(top) + " " + number(width) + " " + number(height));
    // The canvas alone has a backing image, which has to follow its new size.
    if (c == Control::画板2)
        fake::detail::resizeCanvas(width, height);
}

void applyControlVisible(Control c, bool visible) {
    fake::window().controls[static_cast<int>(c)].visible = visible;
    fake::detail::record("visible " + std::string(fake::controlName(c)) + (visible ? " 1" : " 0"));
}

void setLabelText(std::string_view utf8) {
    fake::window().labelText = std::string(utf8);
    fake::detail::record("label " + std::string(utf8));
}

void showScrollBar(Control bar, int maximum, int thumb) {
    // Stores the values as given, without the clamping that createMainWindow applies.
    fake::window().scrollBars[bar == Control::纵向滚动条1 ? 1 : 0] = {maximum, thumb};
    fake::detail::record("scroll " + std::string(fake::controlName(bar)) + " " + number(maximum) +
                         " " + number(thumb));
}

void startNativeTimer(Timer t, int milliseconds) {
    fake::WindowState& w = fake::window();
    fake::TimerView& v = w.timers[static_cast<int>(t)];
    v.periodMs = milliseconds;
    // Due times count from the fake's own clock, so at now 1000 a period of 50 falls due at 1050.
    // Starting a running timer again replaces its period and due time.
    v.nextTickAt = w.now + milliseconds;
    ++v.starts;
    fake::detail::record("timer " + std::string(fake::timerName(t)) + " start " +
                         number(milliseconds));
}

void stopNativeTimer(Timer t) {
    // A zero period is how the state shows a stopped timer; the due time and the count of starts
    // stay as they were.
    fake::window().timers[static_cast<int>(t)].periodMs = 0;
    fake::detail::record("timer " + std::string(fake::timerName(t)) + " stop");
}

Point cursorPosition() {
    return fake::window().cursor;
}

void processPendingEvents() {
    fake::detail::record("process events");
    fake::dispatchPending();
}

int runEventLoop() {
    // Returns as soon as the queue is empty instead of waiting for a quit, so a test gets control
    // back.
    fake::dispatchPending();
    return 0;
}

bool registerHotkey(int32_t id, uint32_t modifiers, uint32_t virtualKey) {
    fake::WindowState& w = fake::window();
    // Held by another program, or by an earlier registration of this one.
    const bool taken = std::find(w.keysHeldElsewhere.begin(), w.keysHeldElsewhere.end(),
                                 virtualKey) != w.keysHeldElsewhere.end() ||
                       std::any_of(w.hotkeys.begin(), w.hotkeys.end(),
                                   [virtualKey](const auto& h) { return h.second == virtualKey; });
    // Recorded before the refusal below, so failed attempts can be found in the calls as well.
    fake::detail::record("hotkey register " + number(id) + " " +
                         number(static_cast<int>(modifiers)) + " " +
                         number(static_cast<int>(virtualKey)) + (taken ? " taken" : " ok"));
    if (taken)
        return false;
    w.hotkeys[id] = virtualKey;
    return true;
}

bool unregisterHotkey(int32_t id) {
    fake::detail::record("hotkey release " + number(id));
    // erase gives the number of entries removed, so an unknown id returns false, though its line
    // is still recorded.
    return fake::window().hotkeys.erase(id) == 1;
}

std::optional<std::string> hotkeyTrigger(int32_t id) {
    const fake::WindowState& w = fake::window();
    const auto hotkey = w.hotkeys.find(id);
    if (hotkey == w.hotkeys.end())
        return std::nullopt;
    // The words are looked up by key code, not by id. A registered key without an entry gives an
    // empty string, which differs from nullopt for an unregistered id.
    const auto words = w.desktopTriggers.find(hotkey->second);
    return words == w.desktopTriggers.end() ? std::string() : words->second;
}

} // namespace platform::backend
