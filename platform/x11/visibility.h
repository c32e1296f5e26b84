// Which pixels of a picture show some monitor. The X root is a rectangle, but the desktop is
// only its monitors: the places between them exist on the root and must read as black.
// Plain geometry, no server.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <vector>

namespace platform::x11 {

// A run [begin, end) of one picture row, in picture pixels.
struct Span {
    int32_t begin, end;
};

// The runs of each picture row that show some monitor, for a picture of `width` pixels whose
// top-left corner is the root point (left, top). Monitors are clipped to the root, which the
// server never reads outside of.
class Visibility {
public:
    Visibility(const std::vector<ScreenRect>& monitors, int32_t rootWidth, int32_t rootHeight,
               int32_t left, int32_t top, int32_t width);

    // The runs of picture row `y`, left to right, overlapping monitors (mirrors) merged.
    // Valid until the next call.
    const std::vector<Span>& row(int32_t y);

private:
    int32_t left_, top_, width_;
    std::vector<ScreenRect> monitors_;
    std::vector<Span> spans_;
};

} // namespace platform::x11
