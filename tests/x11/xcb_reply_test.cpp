// The one owner of xcb results on a real X server: a reply comes with no error code; an
// error comes as its X error code instead of a reply (never left in the event queue); a
// checked request that another client's grab refuses answers BadAccess.
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <gtest/gtest.h>

namespace x11 = platform::x11;

namespace {

TEST(XcbReply, RepliesAndErrorsKeepTheirCodes) {
    const x11::Display d = x11::display();
    ASSERT_NE(d.connection, nullptr) << "no X display";
    xcb_connection_t* c = d.connection;

    const auto root =
        x11::waitForReply(c, xcb_get_geometry(c, d.screen->root), xcb_get_geometry_reply);
    ASSERT_TRUE(root);
    EXPECT_EQ(root.error, 0);
    EXPECT_EQ(root->width, d.screen->width_in_pixels);

    // A window id nobody made.
    const xcb_window_t missing = xcb_generate_id(c);
    const auto none = x11::waitForReply(c, xcb_get_geometry(c, missing), xcb_get_geometry_reply);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.error, XCB_DRAWABLE);
    EXPECT_EQ(x11::requestError(c, xcb_map_window_checked(c, missing)), XCB_WINDOW);
    EXPECT_EQ(x11::requestError(c, xcb_map_window_checked(c, d.screen->root)), 0);

    // The errors were answers, not events: nothing waits in the queue.
    xcb_flush(c);
    x11::Owned<xcb_generic_event_t> event(xcb_poll_for_event(c));
    EXPECT_FALSE(event && event->response_type == 0) << "an error went to the event queue";
}

TEST(XcbReply, AGrabAnotherClientHoldsIsBadAccess) {
    const x11::Display d = x11::display();
    ASSERT_NE(d.connection, nullptr) << "no X display";
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_keycode_t key = xcb_get_setup(other)->max_keycode;
    const auto grab = [&](xcb_connection_t* c) {
        return x11::requestError(c, xcb_grab_key_checked(c, 0, d.screen->root, XCB_MOD_MASK_CONTROL,
                                                         key, XCB_GRAB_MODE_ASYNC,
                                                         XCB_GRAB_MODE_ASYNC));
    };
    EXPECT_EQ(grab(other), 0);
    EXPECT_EQ(grab(d.connection), XCB_ACCESS);
    xcb_disconnect(other);
}

} // namespace
