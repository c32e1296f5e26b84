// Fetching the pixels of one root rectangle: through a MIT-SHM segment kept between grabs
// (the server writes straight into our memory), else with a plain GetImage, as on a remote
// display. Asking and receiving are apart so that a grab can ask for the monitors in the
// same round trip.
#pragma once

#include "platform/x11/pixel_convert.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <xcb/shm.h>

namespace platform::x11 {

class ShmSegment;

// The request for the root pixels of one rectangle, sent but not yet answered.
struct ImageQuestion {
    bool shm = false;
    xcb_shm_get_image_cookie_t shmCookie{};
    xcb_get_image_cookie_t plainCookie{};
    const ShmSegment* segment = nullptr;
    size_t bytes = 0;
    ScreenRect area;
};

// The pixels of root rectangle `area` (inside the root, not empty) in `format`.
ImageQuestion askRootImage(const Display& d, const PixelFormat& format, const ScreenRect& area);

// The answer. `pixels` points into the shared segment (valid until the next grab) or into
// `plainReply`.
struct RootImage {
    RootPixels pixels;
    Owned<xcb_get_image_reply_t> plainReply;
};

// False when the server sent no image, or a shorter one than asked for.
bool receiveRootImage(const Display& d, const PixelFormat& format, const ImageQuestion& q,
                      RootImage& image);

} // namespace platform::x11
