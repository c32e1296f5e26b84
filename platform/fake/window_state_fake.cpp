// The recording fake's state, its reset, the recorded lines and the event queue.
#include "platform/fake/fake_internal.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fake {

// Holds the single window state that the backend primitives write and tests read, together with
// the helpers for searching its recorded lines. Events given to post wait in the same state until
// dispatchPending runs them in order. Image stores its pixels row by row and throws on coordinates
// outside it.
Image::Image(int w, int h, uint32_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

uint32_t Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("image pixel");
    // Row-major index: in an image 10 wide, (3, 2) is pixel 23. The casts come before the
    // multiplication so that it cannot overflow int.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

void Image::set(int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("image pixel");
    pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = rgb;
}

WindowState& window() {
    static WindowState state;
    return state;
}

void resetWindow() {
    // Assigns into the same static object, so references obtained from window() stay valid while
    // recorded lines, queued events and hotkeys are replaced.
    window() = WindowState{};
}

const ControlView& control(platform::Control c) {
    return window().controls[static_cast<int>(c)];
}

const ScrollView& scrollBar(platform::Control bar) {
    return window().scrollBars[bar == platform::Control::纵向滚动条1 ? 1 : 0];
}

const TimerView& timer(platform::Timer t) {
    return window().timers[static_cast<int>(t)];
}

std::string_view controlName(platform::Control c) {
    switch (c) {
    case platform::Control::画板2:
        return "画板2";
    case platform::Control::标签1:
        return "标签1";
    case platform::Control::横向滚动条1:
        return "横向滚动条1";
    case platform::Control::纵向滚动条1:
        return "纵向滚动条1";
    case platform::Control::图片框1:
        return "图片框1";
    }
    return "?";
}

std::string_view timerName(platform::Timer t) {
    return t == platform::Timer::时钟1 ? "时钟1" : "时钟2";
}

// Empties just these three logs; controls, timers, hotkeys and queued events remain.
void clearCalls() {
    window().calls.clear();
    window().messageBoxes.clear();
    window().popups.clear();
}

std::vector<std::string> callsStartingWith(std::string_view prefix) {
    std::vector<std::string> found;
    for (const std::string& line : window().calls)
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}

int findCall(std::string_view prefix, int from) {
    const auto& calls = window().calls;
    // A negative start counts as 0, and one past the end finds nothing. Passing the last result
    // plus 1 finds the next match.
    for (int i = std::max(from, 0); i < static_cast<int>(calls.size()); ++i)
        if (calls[static_cast<size_t>(i)].starts_with(prefix))
            return i;
    return -1;
}

void post(std::function<void()> event) {
    window().pending.push_back(std::move(event));
}

void dispatchPending() {
    auto& queue = window().pending;
    // The queue is checked again after each event, so events posted by a running event are handled
    // in this same call.
    while (!queue.empty()) {
        // Taken out of the queue before it runs, so a nested dispatchPending cannot run it twice.
        std::function<void()> event = std::move(queue.front());
        queue.pop_front();
        // Calling an empty std::function would throw, so such an entry is dropped.
        if (event)
            event();
    }
}

namespace detail {

void record(std::string line) {
    window().calls.push_back(std::move(line));
}

} // namespace detail

} // namespace fake
