// Frame extents, the outermost window and waiting for an unmap, with plain xcb requests on
// the backend's display (Qt's own connection, handed over at start-up).
#include "platform/x11/window_x11.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <cstring>
#include <string>
#include <thread>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polling the server costs a round trip each time; this keeps a pause short against a
// window manager's reaction (a few milliseconds) without spinning.
constexpr milliseconds kPollInterval{2};

// With `onlyIfExists` the server creates nothing, and XCB_ATOM_NONE means that no client has used
// the name yet. A failed request gives the same value, so callers treat both as the feature being
// absent.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name, bool onlyIfExists = true) {
    const auto reply = waitForReply(
        c, xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(name.size()), name.data()),
        xcb_intern_atom_reply);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Comparing pointers works because `d.screen` is expected to point into this same setup data; if
// no entry matches, the answer is 0.
int screenNumber(const Display& d) {
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(d.connection)); it.rem > 0;
         xcb_screen_next(&it), ++number)
        if (it.data == d.screen)
            return number;
    return 0;
}

// A window manager that follows the EWMH names its check window on the root.
bool windowManagerRunning(const Display& d) {
    const xcb_atom_t check = atom(d.connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const auto reply = waitForReply(
        d.connection,
        xcb_get_property(d.connection, 0, d.screen->root, check, XCB_ATOM_WINDOW, 0, 1),
        xcb_get_property_reply);
    // The length is in bytes, so 4 stands for one window id. A missing property, or one of another
    // type, has length 0.
    return reply && xcb_get_property_value_length(reply.get()) >= 4;
}

// By convention a compositor owns a selection named after its screen, such as _NET_WM_CM_S0 for
// screen 0. The atom outlives the compositor, so the owner has to be asked for as well.
bool compositorRunning(const Display& d) {
    const xcb_atom_t selection =
        atom(d.connection, "_NET_WM_CM_S" + std::to_string(screenNumber(d)));
    if (selection == XCB_ATOM_NONE)
        return false;
    const auto owner = waitForReply(d.connection, xcb_get_selection_owner(d.connection, selection),
                                    xcb_get_selection_owner_reply);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

std::optional<FrameExtents> readExtents(const Display& d, xcb_window_t window) {
    const xcb_atom_t extents = atom(d.connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const auto reply = waitForReply(
        d.connection, xcb_get_property(d.connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
        xcb_get_property_reply);
    // Four 32-bit values make 16 bytes; a missing, shorter or differently typed property counts as
    // no answer.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    uint32_t v[4];
    std::memcpy(v, xcb_get_property_value(reply.get()), sizeof v);
    // left, right, top, bottom
    return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
}

} // namespace

// Sends the request once, then polls the property through readExtents, because the manager answers
// by setting it on the window. A property that is already there is accepted at the first look.
std::optional<FrameExtents> frameBeforeMapping(unsigned long window, milliseconds patience) {
    const Display d = display();
    if (!d.connection)
        return std::nullopt;
    if (!windowManagerRunning(d))
        return FrameExtents{};
    // If the atom does not exist, the manager has never named this request, and waiting for an
    // answer would only use up `patience`.
    const xcb_atom_t request = atom(d.connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE)
        return std::nullopt;
    // Zeroed, because the whole event goes out, including the data fields this message leaves
    // unused.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = request;
    // Sent to the root with these two masks, since that is where a window manager listens;
    // `message.window` says which window is meant.
    xcb_send_event(d.connection, 0, d.screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Pushes the message out before the deadline is set, so `patience` measures the manager's
    // time.
    xcb_flush(d.connection);
    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (auto extents = readExtents(d, static_cast<xcb_window_t>(window)))
            return extents;
        // Tested after the read, so even a `patience` of zero looks at the property once.
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::optional<FrameExtents> frameExtents(unsigned long window) {
    const Display d = display();
    if (!d.connection)
        return std::nullopt;
    return readExtents(d, static_cast<xcb_window_t>(window));
}

// Climbs from parent to parent, one round trip per level. For a client inside a frame under the
// root, the first step reaches the frame and the second finds the root above it and returns the
// frame. Without a display the window itself comes back.
unsigned long outermostWindow(unsigned long window) {
    const Display d = display();
    if (!d.connection)
        return window;
    xcb_window_t current = static_cast<xcb_window_t>(window);
    for (;;) {
        const auto tree =
            waitForReply(d.connection, xcb_query_tree(d.connection, current), xcb_query_tree_reply);
        // A failed query, as when the window vanishes meanwhile, ends the climb at the last window
        // reached. The root itself has no parent and is returned as it is.
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root)
            return current;
        current = tree->parent;
    }
}

void waitUntilOffScreen(unsigned long outer, milliseconds patience, double refreshHertz) {
    const Display d = display();
    if (!d.connection)
        return;
    const auto deadline = Clock::now() + patience;
    for (;;) {
        const auto attributes = waitForReply(
            d.connection, xcb_get_window_attributes(d.connection, static_cast<xcb_window_t>(outer)),
            xcb_get_window_attributes_reply);
        // Gone (the manager destroyed its frame) or unmapped: off the screen.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            break;
        // On a timeout the window is still viewable, so the compositor's frames are not waited
        // for.
        if (Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(kPollInterval);
    }
    if (!compositorRunning(d))
        return;
    // The compositor shows the unmap with its next frame; two frame times cover the one
    // being composed when the unmap arrived.
    const double hertz = refreshHertz >= 1 ? refreshHertz : 60;
    // 2000 / hertz is two frames in milliseconds, and the added one makes up for the fraction cut
    // off: at 60 Hz, 33.3 becomes 33 and the sleep is 34 ms.
    std::this_thread::sleep_for(milliseconds(static_cast<int>(2000 / hertz) + 1));
}

// Two conditions are polled in turn, first the parent and then WM_STATE. Nothing is returned, so a
// caller cannot tell a timeout from success.
void waitUntilWithdrawn(unsigned long window, milliseconds patience) {
    const Display d = display();
    if (!d.connection || !windowManagerRunning(d))
        return;
    // Looked up once before the loop. If no client has used the name by then, the parent alone
    // decides.
    const xcb_atom_t wmState = atom(d.connection, "WM_STATE");
    const auto client = static_cast<xcb_window_t>(window);
    const auto deadline = Clock::now() + patience;
    for (;;) {
        const auto tree =
            waitForReply(d.connection, xcb_query_tree(d.connection, client), xcb_query_tree_reply);
        if (!tree)
            return; // the window is gone
        // While the window still sits in a frame it is managed, and the property request is saved.
        bool managed = tree->parent != tree->root;
        if (!managed && wmState != XCB_ATOM_NONE) {
            const auto state = waitForReply(
                d.connection, xcb_get_property(d.connection, 0, client, wmState, wmState, 0, 1),
                xcb_get_property_reply);
            // WM_STATE's first field: 0 Withdrawn, 1 Normal, 3 Iconic.
            uint32_t value = 0;
            // A removed property has format 0, so `value` stays 0 and reads as Withdrawn.
            if (state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4)
                std::memcpy(&value, xcb_get_property_value(state.get()), sizeof value);
            managed = value != 0;
        }
        if (!managed || Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// The server handles a client's requests in order, so this reply comes after the events caused by
// earlier ones. The input focus is just a small question that has a reply; its content is not
// used.
void roundTrip() {
    const Display d = display();
    if (!d.connection)
        return;
    const auto reply =
        waitForReply(d.connection, xcb_get_input_focus(d.connection), xcb_get_input_focus_reply);
}

} // namespace platform::x11
