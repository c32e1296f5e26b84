// Driving the program through the fake as the user and the system would: each action
// becomes the event entry point a real backend would call.
#include "platform/common/entry.h"
#include "platform/fake/fake_internal.h"

namespace fake {

// Plays user, system and clock input into the program by calling the platform::common entry points
// directly, so a handler has finished when the function returns. Where an event alters the shared
// WindowState, the state is changed first and the handler finds it as the event left it;
// closeWindow does the reverse. Only advanceTime drains the event queue itself; events posted
// during the other actions may wait for dispatchPending.
void advanceTime(int64_t milliseconds) {
    WindowState& w = window();
    const int64_t end = w.now + milliseconds;
    for (;;) {
        int due = -1;
        for (int t = 0; t < platform::kTimerCount; ++t) {
            const TimerView& v = w.timers[t];
            // The strict comparison gives a tie to the lower timer index. With period 100 and next
            // tick 100, advancing from 0 by 250 fires at 100 and 200 and leaves 300 pending.
            if (v.periodMs > 0 && v.nextTickAt <= end &&
                (due < 0 || v.nextTickAt < w.timers[due].nextTickAt))
                due = t;
        }
        if (due < 0)
            break;
        TimerView& v = w.timers[due];
        w.now = v.nextTickAt;
        // Rescheduled before the handler runs, so a stop or restart made by the handler is not
        // overwritten afterwards.
        v.nextTickAt += v.periodMs;
        platform::common::onNativeTimerTick(static_cast<platform::Timer>(due));
        dispatchPending();
    }
    w.now = end;
}

void resizeClient(int width, int height) {
    window().client = {width, height};
    platform::common::onClientSizeChanged();
}

void changeDisplayScale(double scale, int clientWidth, int clientHeight) {
    window().client = {clientWidth, clientHeight};
    platform::common::onDisplayScaleChanged(scale);
}

void rightClick(platform::Control c) {
    platform::common::onRightButtonPressed(c);
}

void userScroll(platform::Control bar, platform::common::ScrollAction action, int thumb) {
    platform::common::onUserScroll(bar, action, thumb);
}

namespace {

// The registration that holds `virtualKey` (at most one does); 0 when none does.
int32_t registrationOf(uint32_t virtualKey) {
    for (const auto& [id, key] : window().hotkeys)
        if (key == virtualKey)
            return id;
    return 0;
}

} // namespace

void pressHotkey(uint32_t virtualKey) {
    if (const int32_t id = registrationOf(virtualKey))
        platform::common::onHotkeyPressed(id);
}

void rebindHotkey(uint32_t virtualKey, const std::string& words) {
    // Stored even when no registration holds the key, and before the event, so the handler can
    // already find the new words.
    window().desktopTriggers[virtualKey] = words;
    if (const int32_t id = registrationOf(virtualKey))
        platform::common::onHotkeyRebound(id);
}

void withdrawHotkey(uint32_t virtualKey) {
    if (const int32_t id = registrationOf(virtualKey)) {
        // The id was copied out of the map, so it stays usable for the event after the erase.
        window().hotkeys.erase(id);
        platform::common::onHotkeyRebound(id);
    }
}

void refuseHotkey(uint32_t virtualKey) {
    if (const int32_t id = registrationOf(virtualKey)) {
        window().hotkeys.erase(id);
        platform::common::onHotkeyRefused(id);
    }
}

void closeWindow() {
    platform::common::onMainWindowDestroying();
    window().created = false;
    window().shown = false;
}

} // namespace fake
