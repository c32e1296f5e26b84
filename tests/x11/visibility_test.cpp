// The runs of a picture row that show some monitor: clipped to the root and to the picture,
// mirrors merged, gaps between monitors left out, rows beside every monitor empty.
#include "platform/x11/visibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ScreenRect;
using platform::x11::Span;
using platform::x11::Visibility;

// One picture row and the runs expected from it. The root row looked at is `top + row`, so top -10
// with row 5 means root row -5, which lies above the root and shows nothing.
struct Case {
    const char* what;
    std::vector<ScreenRect> monitors;
    int32_t left, top, width; // the picture, on a 100 x 50 root
    int32_t row;
    // Half-open runs in picture pixels, a root column less `left`: a monitor over columns 30 to 60
    // seen from left 20 gives {10, 40}. Empty when the row shows no monitor.
    std::vector<Span> spans;
};

const std::vector<Case> kCases = {
    {"one monitor, the whole picture", {{0, 0, 100, 50}}, 0, 0, 100, 0, {{0, 100}}},
    {"two side by side meet in one run",
     {{0, 0, 60, 50}, {60, 0, 100, 50}},
     0,
     0,
     100,
     10,
     {{0, 100}}},
    {"a gap between monitors",
     {{0, 0, 40, 50}, {50, 0, 100, 50}},
     0,
     0,
     100,
     10,
     {{0, 40}, {50, 100}}},
    {"reported right to left, runs come left to right",
     {{50, 0, 100, 50}, {0, 0, 40, 50}},
     0,
     0,
     100,
     10,
     {{0, 40}, {50, 100}}},
    {"mirrors overlap and merge", {{0, 0, 70, 50}, {20, 0, 90, 50}}, 0, 0, 100, 10, {{0, 90}}},
    {"a monitor below a row shows nothing there",
     {{0, 0, 100, 20}, {0, 20, 50, 50}},
     0,
     0,
     100,
     30,
     {{0, 50}}},
    {"row beside every monitor", {{0, 0, 100, 20}}, 0, 0, 100, 25, {}},
    {"picture offset: runs in picture pixels", {{30, 0, 60, 50}}, 20, 5, 50, 0, {{10, 40}}},
    {"clipped to the picture's right edge", {{30, 0, 100, 50}}, 20, 0, 30, 0, {{10, 30}}},
    {"monitor left of the root is clipped to it", {{-40, 0, 10, 50}}, -5, 0, 20, 0, {{5, 15}}},
    {"monitor past the root's right edge is clipped", {{90, 0, 140, 50}}, 80, 0, 40, 0, {{10, 20}}},
    {"monitor below the root shows nothing", {{0, 50, 100, 80}}, 0, 50, 100, 0, {}},
    {"picture above the root", {{0, 0, 100, 50}}, 0, -10, 100, 5, {}},
    {"picture wholly right of a monitor", {{0, 0, 40, 50}}, 50, 0, 10, 0, {}},
};

TEST(Visibility, RowsShowTheirMonitorsRuns) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The root size is fixed here, and the clipped cases depend on it: a monitor over 90 to
        // 140 ends at 100, which from left 80 gives {10, 20}.
        Visibility visibility(c.monitors, 100, 50, c.left, c.top, c.width);
        const std::vector<Span>& got = visibility.row(c.row);
        // Stops the whole test on a mismatch, before the loop could index past the end of
        // `c.spans`. Touching runs left unmerged fail here too, though they cover the same pixels.
        ASSERT_EQ(got.size(), c.spans.size());
        // Compared position by position, so the runs must also come left to right, whatever order
        // the monitors were listed in.
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].begin, c.spans[i].begin) << "run " << i;
            EXPECT_EQ(got[i].end, c.spans[i].end) << "run " << i;
        }
    }
}

} // namespace
