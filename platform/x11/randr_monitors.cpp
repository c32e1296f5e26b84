// RandR 1.5 monitors of the backend's screen.
#include "platform/x11/randr_monitors.h"

#include "platform/x11/xcb_reply.h"

namespace platform::x11 {

namespace {

// The server's monitors; empty when it has no RandR 1.5.
std::vector<ScreenRect> randrMonitors(xcb_connection_t* c, const MonitorsQuestion& q) {
    if (!q.sent)
        return {};
    const auto version = waitForReply(c, q.version, xcb_randr_query_version_reply);
    const auto monitors = waitForReply(c, q.monitors, xcb_randr_get_monitors_reply);
    if (!version || !monitors || (version->major_version == 1 && version->minor_version < 5) ||
        version->major_version < 1)
        return {};

    std::vector<ScreenRect> list;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        list.push_back({m->x, m->y, m->x + m->width, m->y + m->height});
    }
    return list;
}

} // namespace

MonitorsQuestion askMonitors(const Display& d) {
    MonitorsQuestion q;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(d.connection, &xcb_randr_id);
    if (!ext || !ext->present)
        return q;
    // Both requests go out together: the version is agreed before the server reads the
    // second one, and the two replies cost one round trip.
    q.version = xcb_randr_query_version(d.connection, 1, 5);
    q.monitors = xcb_randr_get_monitors(d.connection, d.screen->root, 1);
    q.sent = true;
    return q;
}

std::vector<ScreenRect> screenMonitors(const Display& d, const MonitorsQuestion& q) {
    auto list = randrMonitors(d.connection, q);
    if (list.empty())
        list.push_back({0, 0, d.screen->width_in_pixels, d.screen->height_in_pixels});
    return list;
}

std::vector<ScreenRect> screenMonitors(const Display& d) {
    return screenMonitors(d, askMonitors(d));
}

} // namespace platform::x11
