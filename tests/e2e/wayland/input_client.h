// What the tests' input clients share (qv_virtual_pointer on sway, qv_kde_fake_input on
// KWin): dispatching the compositor's events until the seat offers what they need, and the
// evdev codes of the buttons their commands name.
#pragma once

#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace input_client {

// Dispatches events until (*capabilities & wanted) == wanted (the seat's capabilities, kept
// up to date by the client's seat listener), for at most `seconds`.
inline bool waitForSeat(wl_display* display, const uint32_t* capabilities, uint32_t wanted,
                        int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((*capabilities & wanted) != wanted) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) > 0) {
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

// "left", "right", "middle" as evdev button codes.
inline bool buttonCode(const std::string& name, uint32_t& code) {
    if (name == "left")
        code = BTN_LEFT;
    else if (name == "right")
        code = BTN_RIGHT;
    else if (name == "middle")
        code = BTN_MIDDLE;
    else
        return false;
    return true;
}

} // namespace input_client
