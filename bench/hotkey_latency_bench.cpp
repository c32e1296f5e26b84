// How long the capture hotkey takes as a person sees it: from the key press (sent through
// XTEST, as a keyboard would) until the program's window is on the screen again showing the
// grab made after that press.
//
//     hotkey_latency_bench --window ID [--presses N] [--x X --y Y]
//
// ID is the program's main window (e.g. `xdotool search --name '^Quenvale - '`), in 1∶1
// mode, scrolled to the origin, so that its client point (X, Y) (default 100, 100) shows
// the desktop's point (X, Y). Before each press a small window of this bench that covers
// that desktop point takes a new colour; the press counts as done when the program's window
// shows that colour there. The rest of the desktop keeps one other colour, so a window that
// is mapped again but not yet painted (which shows what lies under it) is never mistaken
// for the new picture.
#include "platform/x11/xcb_reply.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

using platform::x11::Owned;

class Connection {
public:
    Connection() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(c_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    xcb_connection_t* get() const { return c_; }
    bool ok() const { return !xcb_connection_has_error(c_); }

private:
    xcb_connection_t* c_;
};

class KeySymbols {
public:
    explicit KeySymbols(xcb_connection_t* c) : s_(xcb_key_symbols_alloc(c)) {}
    ~KeySymbols() { xcb_key_symbols_free(s_); }
    KeySymbols(const KeySymbols&) = delete;
    KeySymbols& operator=(const KeySymbols&) = delete;

    xcb_keycode_t code(xcb_keysym_t sym) const {
        Owned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(s_, sym));
        return codes ? codes.get()[0] : XCB_NO_SYMBOL;
    }

private:
    xcb_key_symbols_t* s_;
};

// The bench's own patch of desktop: override-redirect, so no window manager moves it.
class Patch {
public:
    Patch(xcb_connection_t* c, const xcb_screen_t* screen, int16_t x, int16_t y)
        : c_(c), id_(xcb_generate_id(c)) {
        const uint32_t values[] = {0, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, screen->root, x, y, 32, 32, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, id_);
    }
    ~Patch() {
        xcb_destroy_window(c_, id_);
        xcb_flush(c_);
    }
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    void paint(uint32_t pixel) {
        xcb_change_window_attributes(c_, id_, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c_, 0, id_, 0, 0, 0, 0);
    }

private:
    xcb_connection_t* c_;
    xcb_window_t id_;
};

void roundTrip(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The window's pixel as 0xRRGGBB, or nothing while it is not viewable.
bool windowPixel(xcb_connection_t* c, xcb_window_t window, int16_t x, int16_t y, uint32_t& out) {
    xcb_generic_error_t* rawError = nullptr;
    Owned<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u), &rawError));
    Owned<xcb_generic_error_t> error(rawError);
    if (!image || xcb_get_image_data_length(image.get()) < 4)
        return false;
    const uint8_t* p = xcb_get_image_data(image.get());
    // 32-bit pixels of a depth-24 TrueColor visual, in the server's (little-endian) order.
    out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return true;
}

// Waits for the next event of `type` for `window`, dropping others, until `deadline`.
bool waitForEvent(xcb_connection_t* c, xcb_window_t window, uint8_t type,
                  Clock::time_point deadline, Clock::time_point& when) {
    while (Clock::now() < deadline) {
        Owned<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event) {
            if (xcb_connection_has_error(c))
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const uint8_t t = event->response_type & 0x7F;
        if (t != type)
            continue;
        const xcb_window_t w =
            t == XCB_MAP_NOTIFY ? reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window
                                : reinterpret_cast<xcb_unmap_notify_event_t*>(event.get())->window;
        if (w == window) {
            when = Clock::now();
            return true;
        }
    }
    return false;
}

void sendKey(xcb_connection_t* c, uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const char* option(int argc, char** argv, std::string_view name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const char* windowText = option(argc, argv, "--window");
    const xcb_window_t window =
        windowText ? static_cast<xcb_window_t>(std::strtoul(windowText, nullptr, 0)) : 0;
    const char* pressesText = option(argc, argv, "--presses");
    const int presses = std::max(1, pressesText ? std::atoi(pressesText) : 20);
    const char* xText = option(argc, argv, "--x");
    const char* yText = option(argc, argv, "--y");
    const auto px = static_cast<int16_t>(xText ? std::atoi(xText) : 100);
    const auto py = static_cast<int16_t>(yText ? std::atoi(yText) : 100);
    const bool tsv = [&] {
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]) == "--tsv")
                return true;
        return false;
    }();
    if (window == 0) {
        std::fprintf(stderr, "hotkey_latency_bench: --window ID of the program is needed\n");
        return 2;
    }

    Connection connection;
    if (!connection.ok()) {
        std::fprintf(stderr, "hotkey_latency_bench: no X display\n");
        return 1;
    }
    xcb_connection_t* c = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24) {
        std::fprintf(stderr, "hotkey_latency_bench: needs a depth-24 screen\n");
        return 1;
    }
    Owned<xcb_query_extension_reply_t> xtest(
        xcb_query_extension_reply(c, xcb_query_extension(c, 5, "XTEST"), nullptr));
    if (!xtest || !xtest->present) {
        std::fprintf(stderr, "hotkey_latency_bench: the server has no XTEST\n");
        return 1;
    }

    // The window must not lie over the desktop point it is to show.
    Owned<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr));
    Owned<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!at || !size) {
        std::fprintf(stderr, "hotkey_latency_bench: no window 0x%x\n", window);
        return 1;
    }
    const int margin = 40;
    if (px + margin > at->dst_x && px - margin < at->dst_x + size->width &&
        py + margin > at->dst_y && py - margin < at->dst_y + size->height) {
        std::fprintf(stderr, "hotkey_latency_bench: the window covers the desktop at (%d, %d)\n",
                     px, py);
        return 1;
    }

    // One colour for the whole desktop, another, changing, for the patch.
    const uint32_t desktopPixel = 0x404040;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &desktopPixel);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    Patch patch(c, screen, static_cast<int16_t>(px - 16), static_cast<int16_t>(py - 16));
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    roundTrip(c);

    const KeySymbols keys(c);
    const xcb_keycode_t control = keys.code(XK_Control_L), alt = keys.code(XK_Alt_L),
                        j = keys.code(XK_j);
    if (control == XCB_NO_SYMBOL || alt == XCB_NO_SYMBOL || j == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "hotkey_latency_bench: no key codes for Control_L, Alt_L, j\n");
        return 1;
    }

    constexpr std::array<uint32_t, 4> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<double> toMapped, toPicture;
    int failures = 0;
    for (int i = 0; i < presses; ++i) {
        const uint32_t colour = kColours[size_t(i) % kColours.size()];
        patch.paint(colour);
        roundTrip(c);
        // Events left from the previous press (none should be) are not this press's.
        while (Owned<xcb_generic_event_t>(xcb_poll_for_event(c))) {
        }

        const auto start = Clock::now();
        sendKey(c, XCB_KEY_PRESS, control);
        sendKey(c, XCB_KEY_PRESS, alt);
        sendKey(c, XCB_KEY_PRESS, j);
        sendKey(c, XCB_KEY_RELEASE, j);
        sendKey(c, XCB_KEY_RELEASE, alt);
        sendKey(c, XCB_KEY_RELEASE, control);
        xcb_flush(c);

        const auto deadline = start + std::chrono::seconds(5);
        Clock::time_point unmapped, mapped, shown;
        bool ok = waitForEvent(c, window, XCB_UNMAP_NOTIFY, deadline, unmapped) &&
                  waitForEvent(c, window, XCB_MAP_NOTIFY, deadline, mapped);
        if (ok) {
            uint32_t pixel = 0;
            ok = false;
            while (Clock::now() < deadline) {
                if (windowPixel(c, window, px, py, pixel) && pixel == colour) {
                    shown = Clock::now();
                    ok = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        if (!ok) {
            ++failures;
            std::fprintf(stderr,
                         "hotkey_latency_bench: press %d: the window did not come back "
                         "with the new picture within 5 s\n",
                         i + 1);
            continue;
        }
        toMapped.push_back(Ms(mapped - start).count());
        toPicture.push_back(Ms(shown - start).count());
        if (!tsv)
            std::printf("  press %2d: unmapped %7.1f  mapped %7.1f  picture %7.1f ms\n", i + 1,
                        Ms(unmapped - start).count(), toMapped.back(), toPicture.back());
        // Let the program finish the press (focus, the manager's frame) before the next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    if (toPicture.empty()) {
        std::fprintf(stderr, "hotkey_latency_bench: no press succeeded\n");
        return 1;
    }
    const double mappedMedian = median(toMapped), pictureMedian = median(toPicture);
    const double mappedMax = *std::max_element(toMapped.begin(), toMapped.end());
    const double pictureMax = *std::max_element(toPicture.begin(), toPicture.end());
    const char* verdict = pictureMedian <= 100 ? "met" : "not met";
    if (tsv) {
        std::printf("hotkey\t%zu\t%d\t%.1f\t%.1f\t%.1f\t%.1f\t%s\t%.1f\n", toPicture.size(),
                    failures, mappedMedian, mappedMax, pictureMedian, pictureMax, verdict,
                    toPicture.front());
    } else {
        std::printf("Ctrl+Alt+J, %zu presses (%d failed), ms from the press\n", toPicture.size(),
                    failures);
        std::printf("  window mapped again   median %7.1f   max %7.1f\n", mappedMedian, mappedMax);
        std::printf("  new picture shown     median %7.1f   max %7.1f   (goal <= 100: %s)\n",
                    pictureMedian, pictureMax, verdict);
    }
    return failures == 0 ? 0 : 1;
}
