// Known colours at known places of a real X server, for the capture tests: each rectangle
// is an override-redirect window (no window manager moves it) whose background the server
// paints, shown until the painter is destroyed. Later rectangles lie on top of earlier ones.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

struct PaintRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t rgb = 0; // 0x00RRGGBB
    // Painted through a 32-bit ARGB window with this alpha byte, so that the root's pixels
    // carry it in their fourth byte (only on a depth-24 root; ignored elsewhere).
    uint8_t alpha = 0;
};

class X11Painter {
public:
    // Its own connection from $DISPLAY, apart from the backend's.
    X11Painter();
    ~X11Painter();
    X11Painter(const X11Painter&) = delete;
    X11Painter& operator=(const X11Painter&) = delete;

    // Shows the rectangles and waits (with a deadline) until the server shows the topmost
    // one. False with `error` set when the server refuses or never shows it.
    bool paint(const std::vector<PaintRect>& rects, std::string& error);

    int rootDepth() const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_colormap_t argbColormap_ = 0;
    std::vector<xcb_window_t> windows_;
};
