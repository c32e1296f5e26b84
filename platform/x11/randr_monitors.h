// The monitors of the X screen: RandR 1.5 monitors in the server's order (the primary one
// first), else the whole root as one monitor.
#pragma once

#include "platform/screen.h"
#include "platform/x11/x11_connection.h"

#include <xcb/randr.h>

#include <vector>

namespace platform::x11 {

// A question for the active monitors, sent but not yet answered, so that a grab can send its
// image request behind it and wait for both answers in one round trip.
struct MonitorsQuestion {
    bool sent = false;
    xcb_randr_query_version_cookie_t version{};
    xcb_randr_get_monitors_cookie_t monitors{};
};

MonitorsQuestion askMonitors(const Display& d);

// The answer: the server's monitors, or the whole root when it reports none (no RandR 1.5).
std::vector<ScreenRect> screenMonitors(const Display& d, const MonitorsQuestion& q);

// Asks and waits.
std::vector<ScreenRect> screenMonitors(const Display& d);

} // namespace platform::x11
