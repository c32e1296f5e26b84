// Painting the capture tests' scenes with real X windows.
#include "tests/integration/x11_paint.h"

#include "platform/x11/xcb_reply.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using platform::x11::Owned;

// Gives the first TrueColor visual of depth 32 on the screen, or 0 when it offers none. paint()
// relies on that 0 as "no ARGB here" and then draws an opaque window instead.
xcb_visualid_t argbVisual(const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d))
        if (d.data->depth == 32)
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
                if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                    return v.data->visual_id;
    return 0;
}

} // namespace

X11Painter::X11Painter() {
    int number = 0;
    // xcb_connect returns a connection object even when it fails, so the destructor disconnects in
    // either case. `number` receives the screen number named in the display string.
    connection_ = xcb_connect(nullptr, &number);
    if (xcb_connection_has_error(connection_))
        return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps through the roots to the requested screen: with number 1 the loop advances once. A
    // number past the last screen runs `rem` down to 0, which leaves screen_ null.
    for (; it.rem > 0 && number > 0; --number)
        xcb_screen_next(&it);
    // The screen data belongs to the connection, so this pointer is good only until
    // xcb_disconnect. Null stands for "no usable display": paint() refuses and rootDepth() gives
    // 0.
    screen_ = it.rem > 0 ? it.data : nullptr;
}

X11Painter::~X11Painter() {
    // Closing the connection destroys its windows and colormaps on the server.
    xcb_disconnect(connection_);
}

int X11Painter::rootDepth() const {
    return screen_ ? screen_->root_depth : 0;
}

bool X11Painter::paint(const std::vector<PaintRect>& rects, std::string& error) {
    if (!screen_) {
        error = "cannot connect to the X server";
        return false;
    }
    xcb_connection_t* c = connection_;
    uint32_t topPixel = 0;
    for (const PaintRect& r : rects) {
        // The ARGB window needs all three: a non-zero alpha, a depth-24 root and a 32-bit visual.
        // Otherwise the alpha is dropped and the root's own depth and visual are used.
        const bool argb = r.alpha != 0 && screen_->root_depth == 24 && argbVisual(screen_);
        const uint32_t red = (r.rgb >> 16) & 0xFF, green = (r.rgb >> 8) & 0xFF, blue = r.rgb & 0xFF;
        uint32_t pixel = 0;
        uint8_t depth = XCB_COPY_FROM_PARENT;
        xcb_visualid_t visual = XCB_COPY_FROM_PARENT;
        if (argb) {
            // A window whose visual differs from its parent's needs a colormap made for that
            // visual. One is created on first use and shared by later ARGB windows, in later
            // paint() calls too.
            if (!argbColormap_) {
                argbColormap_ = xcb_generate_id(c);
                xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, argbColormap_, screen_->root,
                                    argbVisual(screen_));
            }
            // With alpha 0x80 and rgb 0x123456 the pixel is 0x80123456.
            pixel = uint32_t(r.alpha) << 24 | r.rgb;
            depth = 32;
            visual = argbVisual(screen_);
        } else {
            xcb_generic_error_t* rawError = nullptr;
            // The server chooses the pixel value for the root's default colormap. X colour
            // channels have 16 bits, and multiplying by 257 repeats the byte: 0x12 becomes 0x1212
            // and 0xFF becomes 0xFFFF.
            Owned<xcb_alloc_color_reply_t> colour(xcb_alloc_color_reply(
                c,
                xcb_alloc_color(c, screen_->default_colormap, static_cast<uint16_t>(red * 257),
                                static_cast<uint16_t>(green * 257),
                                static_cast<uint16_t>(blue * 257)),
                &rawError));
            Owned<xcb_generic_error_t> allocError(rawError);
            if (!colour) {
                error = "cannot allocate a colour";
                return false;
            }
            pixel = colour->pixel;
        }
        const xcb_window_t window = xcb_generate_id(c);
        // Values in the order of their mask bits.
        const uint32_t values[] = {pixel, 0, 1, argbColormap_};
        // The border pixel is set although the border is 0 wide: the default copies the parent's
        // border, which the server rejects with a Match error when the depths differ. The colormap
        // is the last value, so without its bit that entry is simply not read.
        uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT;
        if (argb)
            mask |= XCB_CW_COLORMAP;
        // Waits for the server's answer, so a refused window, such as one of zero width, is
        // reported here and not as a timeout later. Windows mapped before the failure stay up
        // until the painter is destroyed.
        Owned<xcb_generic_error_t> createError(xcb_request_check(
            c, xcb_create_window_checked(c, depth, window, screen_->root, static_cast<int16_t>(r.x),
                                         static_cast<int16_t>(r.y), static_cast<uint16_t>(r.width),
                                         static_cast<uint16_t>(r.height), 0,
                                         XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values)));
        if (createError) {
            error =
                "cannot create a window (X error " + std::to_string(createError->error_code) + ")";
            return false;
        }
        windows_.push_back(window);
        // The map request is only queued here; waiting for a later reply sends it.
        xcb_map_window(c, window);
        topPixel = pixel;
    }
    if (rects.empty())
        return true;

    // The server paints a window's background while it maps it; reading the topmost
    // rectangle back proves that every map before it has been carried out.
    const PaintRect& top = rects.back();
    // Compares only the bits the root really has: depth 24 gives 0xFFFFFF, so the fourth byte is
    // ignored. Depth 32 is a separate case because shifting a 32-bit value by 32 is undefined.
    const uint32_t planes = screen_->root_depth >= 32 ? ~0u : (1u << screen_->root_depth) - 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Reads one pixel at the rectangle's centre. A failed read gives a null reply and counts
        // as "not shown yet", so it is retried until the deadline.
        Owned<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                          static_cast<int16_t>(top.x + top.width / 2),
                          static_cast<int16_t>(top.y + top.height / 2), 1, 1, ~0u),
            nullptr));
        if (image) {
            const uint8_t* d = xcb_get_image_data(image.get());
            const int n = xcb_get_image_data_length(image.get());
            uint32_t value = 0;
            // Puts the bytes together lowest first: 56 34 12 00 becomes 0x00123456.
            for (int i = 0; i < n && i < 4; ++i)
                value |= uint32_t(d[i]) << (8 * i);
            if ((value & planes) == (topPixel & planes))
                return true;
        }
        // Checked after the read, so at least one attempt is made.
        if (std::chrono::steady_clock::now() > deadline) {
            error = "the painted windows never showed";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
