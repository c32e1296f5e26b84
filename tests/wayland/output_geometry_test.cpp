// Output rectangles from xdg-output positions and mode sizes: turned and scaled outputs,
// negative places.
#include "platform/wayland/output_geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::wayland;

// Each output is given as its place, its mode size and its wl_output transform number; the
// expected rectangle is left, top, right, bottom. Odd transforms swap the mode's sides: transform
// 7 turns 1280 x 1024 into 1024 x 1280, so the right edge is 0 + 1024 and the bottom 0 + 1280.
// Transform 2 keeps them.
TEST(OutputGeometry, MonitorRectangles) {
    struct Row {
        const char* what;
        OutputGeometry output;
        platform::ScreenRect expected;
    };
    const Row rows[] = {
        {"plain", {0, 0, 1920, 1080, 0}, {0, 0, 1920, 1080}},
        {"right of another", {1920, 0, 1280, 1024, 0}, {1920, 0, 3200, 1024}},
        {"left of the first: negative", {-1280, 0, 1280, 1024, 0}, {-1280, 0, 0, 1024}},
        {"above: negative", {448, -768, 1024, 768, 0}, {448, -768, 1472, 0}},
        {"turned 90: upright size", {0, 0, 1920, 1080, 1}, {0, 0, 1080, 1920}},
        {"turned 180", {10, 20, 1920, 1080, 2}, {10, 20, 1930, 1100}},
        {"flipped 270", {0, 0, 1280, 1024, 7}, {0, 0, 1024, 1280}},
        // Scaled by 2: the logical position, but every pixel of the output.
        {"scaled output keeps its pixels", {1920, 0, 3840, 2160, 0}, {1920, 0, 5760, 2160}},
        {"no mode known", {5, 5, 0, 0, 0}, {5, 5, 5, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The edges are compared one by one, so that a failure names the wrong side together with
        // the row's trace.
        const platform::ScreenRect r = monitorRect(row.output);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
}

} // namespace
