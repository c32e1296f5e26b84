// Another X client for the end-to-end tests: it paints known colours at known places of the
// screen, or holds key combinations the way a desktop's shortcut service does, until it is
// ended; or it checks whether a combination is free.
//
//     qv_x11_helper paint X,Y,W,H,RRGGBB...   paint, print "ready", wait to be ended
//     qv_x11_helper hold LETTER...             grab Ctrl+Alt+LETTER on the root (no lock
//                                              variants), print "ready", wait to be ended
//     qv_x11_helper can-grab LETTER            exit 0 when Ctrl+Alt+LETTER can be grabbed
#include "tests/integration/x11_paint.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

int usage() {
    std::fprintf(stderr, "usage: qv_x11_helper paint X,Y,W,H,RRGGBB... | hold LETTER... | "
                         "can-grab LETTER\n");
    return 2;
}

void ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

// Waits until a signal ends the process; the X server then drops everything it holds.
[[noreturn]] void waitToBeEnded() {
    for (;;)
        pause();
}

int paint(int argc, char** argv) {
    std::vector<PaintRect> rects;
    for (int i = 2; i < argc; ++i) {
        PaintRect r;
        unsigned rgb = 0;
        if (std::sscanf(argv[i], "%d,%d,%d,%d,%x", &r.x, &r.y, &r.width, &r.height, &rgb) != 5)
            return usage();
        r.rgb = rgb;
        rects.push_back(r);
    }
    X11Painter painter;
    std::string error;
    if (!painter.paint(rects, error)) {
        std::fprintf(stderr, "qv_x11_helper: %s\n", error.c_str());
        return 1;
    }
    ready();
    waitToBeEnded();
}

// Grabs Ctrl+Alt+letter for each letter; 0 when all were free, 3 when one was taken.
int grab(int argc, char** argv, bool hold) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "qv_x11_helper: no X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    int result = 0;
    for (int i = 2; i < argc; ++i) {
        const char letter = argv[i][0];
        if (letter < 'a' || letter > 'z' || argv[i][1] != '\0')
            return usage();
        std::unique_ptr<xcb_keycode_t, FreeDeleter> codes(
            xcb_key_symbols_get_keycode(symbols, XK_a + (letter - 'a')));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
            return 1;
        std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                    codes.get()[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        if (error)
            result = 3;
    }
    xcb_key_symbols_free(symbols);
    if (hold && result == 0) {
        ready();
        waitToBeEnded();
    }
    xcb_disconnect(c);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "paint")
        return paint(argc, argv);
    if (command == "hold")
        return grab(argc, argv, true);
    if (command == "can-grab")
        return argc == 3 ? grab(argc, argv, false) : usage();
    return usage();
}
