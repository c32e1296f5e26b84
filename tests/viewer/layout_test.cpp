// The three display modes: the sizes and places the layout writes for a client area and a
// selection, the order of its writes, and how scroll positions survive layouts.
#include "viewer_fixture.h"

#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/layout.h"

#include <string>
#include <vector>

namespace viewer_test {
namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added mode. Free leaves the switch for the final return, which gives every path a value.
platform::MenuItemId modeItem(ViewMode mode) {
    switch (mode) {
    case ViewMode::OneToOne:
        return menu::一比一;
    case ViewMode::Proportional:
        return menu::按比例调整;
    case ViewMode::Free:
        break;
    }
    return menu::自由调整;
}

// A row for the two modes without scroll bars. The expected canvas box is written as left, top,
// width, height.
struct LayoutCase {
    const char* name;
    std::vector<ScreenRect> monitors;
    ViewMode mode;
    platform::Size client;
    Box canvas;
};

TEST_F(ViewerTest, ProportionalAndFreeModesSizeTheCanvasAtTheOrigin) {
    const std::vector<ScreenRect> wide = {{0, 0, 1920, 1080}};
    const std::vector<ScreenRect> square = {{0, 0, 1280, 1024}};
    // The narrower aspect decides which side is bound. 800 x 600 (1.33) is narrower than 16:9
    // (1.78), so the width is kept and the height is 800 / 1.78 = 450. 1000 x 500 (2.0) is wider,
    // so the height is kept and 500 * 1.78 = 888.9 is cut to 888. For the 1280 x 1024 monitor, 638
    // * 1.25 = 797.5 is cut to 797, not rounded up.
    const LayoutCase cases[] = {
        {"relatively narrower client: width bound",
         wide,
         ViewMode::Proportional,
         {800, 600},
         {0, 0, 800, 450}},
        {"relatively wider client: height bound",
         wide,
         ViewMode::Proportional,
         {1000, 500},
         {0, 0, 888, 500}},
        {"fraction truncated", square, ViewMode::Proportional, {806, 638}, {0, 0, 797, 638}},
        {"equal aspects take the width bound",
         wide,
         ViewMode::Proportional,
         {1600, 900},
         {0, 0, 1600, 900}},
        {"minimised", wide, ViewMode::Proportional, {0, 0}, {0, 0, 0, 0}},
        {"client without height", wide, ViewMode::Proportional, {500, 0}, {0, 0, 0, 0}},
        {"client without width", wide, ViewMode::Proportional, {0, 500}, {0, 0, 0, 0}},
        {"no monitor: no aspect, no division",
         {},
         ViewMode::Proportional,
         {806, 638},
         {0, 0, 0, 0}},
        {"a 0 x 0 monitor", {{0, 0, 0, 0}}, ViewMode::Proportional, {806, 638}, {0, 0, 0, 0}},
        {"free stretches over the client", wide, ViewMode::Free, {806, 638}, {0, 0, 806, 638}},
        {"free, minimised", wide, ViewMode::Free, {0, 0}, {0, 0, 0, 0}},
        {"free, no monitor", {}, ViewMode::Free, {806, 638}, {0, 0, 806, 638}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        start(c.monitors);
        // The mode is chosen before the resize, so the box checked below has to hold for a client
        // size that arrives while the mode is already active.
        choose(modeItem(c.mode));
        fake::resizeClient(c.client.width, c.client.height);
        EXPECT_EQ(box(Control::画板2), c.canvas);
        EXPECT_EQ(currentViewMode(), c.mode);
        // The bars and the corner box belong to one-to-one mode, so both modes here must leave all
        // three hidden, even with an empty client or no monitor.
        for (Control hidden : {Control::横向滚动条1, Control::纵向滚动条1, Control::图片框1})
            EXPECT_FALSE(fake::control(hidden).visible);
    }
}

TEST_F(ViewerTest, OneToOneGivesTheSelectionsSizeAndBarsAlongTheClientEdges) {
    struct Case {
        const char* name;
        std::vector<ScreenRect> monitors;
        int select; // monitor chosen from the menu; 0: the whole desktop
        platform::Size client;
        // The bars are 16 thick and each stops short of the other. For a client of w x h the
        // horizontal one is {0, h - 16, w - 16, 16}, the vertical one {w - 16, 0, 16, h - 16}, and
        // the 40 x 40 corner box starts at {w - 16, h - 16}.
        Box canvas, hbar, vbar, corner;
        // A maximum is the part of the canvas that the area between the bars can't show, and never
        // less than 0: 1920 - 790 = 1130 and 1080 - 622 = 458. A minimised client has bars of
        // length 0, not -16, so the maxima are the full 1920 and 1080.
        int hmax, vmax;
    };
    const Case cases[] = {
        {"1920 x 1080 in 806 x 638",
         {{0, 0, 1920, 1080}},
         0,
         {806, 638},
         {0, 0, 1920, 1080},
         {0, 622, 790, 16},
         {790, 0, 16, 622},
         {790, 622, 40, 40},
         1130,
         458},
        {"canvas smaller than the client",
         {{0, 0, 640, 480}},
         0,
         {806, 638},
         {0, 0, 640, 480},
         {0, 622, 790, 16},
         {790, 0, 16, 622},
         {790, 622, 40, 40},
         0,
         0},
        {"minimised: the canvas keeps its size, bars of length 0",
         {{0, 0, 1920, 1080}},
         0,
         {0, 0},
         {0, 0, 1920, 1080},
         {0, -16, 0, 16},
         {-16, 0, 16, 0},
         {0, -16, 40, 40},
         1920,
         1080},
        {"second monitor",
         kTwoMonitors,
         2,
         {806, 638},
         {0, 0, 1280, 1024},
         {0, 622, 790, 16},
         {790, 0, 16, 622},
         {790, 622, 40, 40},
         490,
         402},
        {"desktop with a monitor left of the primary one",
         {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
         0,
         {806, 638},
         {0, 0, 3200, 1080},
         {0, 622, 790, 16},
         {790, 0, 16, 622},
         {790, 622, 40, 40},
         2410,
         458},
        {"desktop wider than the toolkit allows",
         {{0, 0, 33000, 100}},
         0,
         {1000, 800},
         {0, 0, 32627, 100},
         {0, 784, 984, 16},
         {984, 0, 16, 784},
         {984, 784, 40, 40},
         32627 - 984,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        start(c.monitors);
        // The monitor items have consecutive identifiers and select counts from 1, so 2 chooses
        // 显示器1 + 1. With 0 nothing is chosen and the selection made at start, the whole desktop,
        // stays.
        if (c.select != 0)
            choose(menu::显示器1 + c.select - 1);
        fake::resizeClient(c.client.width, c.client.height);
        EXPECT_EQ(box(Control::画板2), c.canvas);
        EXPECT_EQ(box(Control::横向滚动条1), c.hbar);
        EXPECT_EQ(box(Control::纵向滚动条1), c.vbar);
        EXPECT_EQ(box(Control::图片框1), c.corner);
        EXPECT_EQ(platform::scrollMaximum(Control::横向滚动条1), c.hmax);
        EXPECT_EQ(platform::scrollMaximum(Control::纵向滚动条1), c.vmax);
        // The bars stay visible even where both maxima are 0, as with the 640 x 480 monitor:
        // one-to-one mode doesn't hide a bar that has nothing to scroll.
        for (Control shown : {Control::横向滚动条1, Control::纵向滚动条1, Control::图片框1})
            EXPECT_TRUE(fake::control(shown).visible);
    }
}

// The first two words of each recorded line after `from`: what was written to which control.
std::vector<std::string> writes(int from) {
    std::vector<std::string> out;
    const auto& calls = fake::window().calls;
    for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i) {
        const std::string& line = calls[i];
        // The cut is at the second space, so "geometry 画板2 0 0 800 600" becomes "geometry 画板2". A
        // line with fewer than two spaces finds npos and is kept whole.
        const size_t second = line.find(' ', line.find(' ') + 1);
        out.push_back(line.substr(0, second));
    }
    return out;
}

TEST_F(ViewerTest, OneToOneLayoutWritesInItsOrder) {
    start();
    // Drops what start() recorded, so that index 0 below is the first write of the resize.
    fake::clearCalls();
    fake::resizeClient(900, 700);
    // Left, top, width and height are written one at a time, and each write records a line, hence
    // the pairs. The whole list is compared, so an added, missing or swapped write fails the test.
    const std::vector<std::string> expected = {
        "visible 横向滚动条1",  "visible 图片框1",      "visible 纵向滚动条1", // bars shown
        "geometry 画板2",       "geometry 画板2",                              // width, height
        "geometry 横向滚动条1", "geometry 横向滚动条1",                        // width, top
        "geometry 纵向滚动条1", "geometry 纵向滚动条1",                        // left, height
        "scroll 横向滚动条1",   "scroll 纵向滚动条1",                          // maxima
        "geometry 画板2",       "geometry 画板2",                              // left, top
        "geometry 图片框1",     "geometry 图片框1",                            // top, left
    };
    EXPECT_EQ(writes(0), expected);
    const auto corner = fake::callsStartingWith("geometry 图片框1");
    // Two lines must exist before they are indexed. The first still has the old left edge, 806 -
    // 16 = 790, beside the new top, 700 - 16 = 684, which proves that the top is written first.
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0], "geometry 图片框1 790 684 40 40"); // top first
    EXPECT_EQ(corner[1], "geometry 图片框1 884 684 40 40");
}

TEST_F(ViewerTest, ProportionalWritesTheBoundingSideFirstAndFreeHidesBarsLast) {
    struct Case {
        ViewMode mode;
        platform::Size client;
        std::vector<std::string> canvasWrites;
    };
    // The first line of each pair joins one new side with the other side left over from one-to-one
    // mode at 1920 x 1080. "1920 500" therefore means that the height came first, "800 1080" that
    // the width did.
    const Case cases[] = {
        {ViewMode::Proportional,
         {1000, 500},
         {"geometry 画板2 0 0 1920 500", "geometry 画板2 0 0 888 500"}},
        {ViewMode::Proportional,
         {800, 600},
         {"geometry 画板2 0 0 800 1080", "geometry 画板2 0 0 800 450"}},
        {ViewMode::Free, {800, 600}, {"geometry 画板2 0 0 800 1080", "geometry 画板2 0 0 800 600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width);
        nextRow();
        start();
        // The size is assigned directly instead of going through resizeClient, so the layout run
        // by setViewMode is the one under test.
        fake::window().client = c.client;
        fake::clearCalls();
        setViewMode(c.mode);
        // After the mode command's own "canvas to the origin" writes:
        auto canvas = fake::callsStartingWith("geometry 画板2");
        // Two writes to the origin and two for the size. The check has to stop the test here,
        // since erasing two entries from a shorter list would be undefined.
        ASSERT_EQ(canvas.size(), 4u);
        canvas.erase(canvas.begin(), canvas.begin() + 2);
        EXPECT_EQ(canvas, c.canvasWrites);
        const int lastCanvas = fake::findCall(c.canvasWrites.back());
        const int firstHide = fake::findCall("visible 横向滚动条1 0");
        // Free mode sizes the canvas and then hides the bars, while proportional mode hides them
        // before its first size write.
        if (c.mode == ViewMode::Free)
            EXPECT_GT(firstHide, lastCanvas);
        else
            EXPECT_LT(firstHide, fake::findCall(c.canvasWrites.front()));
    }
}

TEST_F(ViewerTest, ScrollingMovesTheCanvasAndAStalePositionSurvivesEnlargingUntilTheNextScroll) {
    start(); // 1920 x 1080 one-to-one in 806 x 638: maxima 1130 and 458
    // The canvas is placed at the negated scroll positions, so the end of the range, 1130, gives a
    // left edge of -1130.
    fake::userScroll(Control::横向滚动条1, Action::ToEnd);
    fake::userScroll(Control::纵向滚动条1, Action::ThumbMove, 300);
    EXPECT_EQ(box(Control::画板2), (Box{-1130, -300, 1920, 1080}));

    fake::resizeClient(1206, 838); // maxima 730 and 258
    EXPECT_EQ(platform::scrollMaximum(Control::横向滚动条1), 730);
    // Enlarging lowers the maximum but leaves the stored position alone, so the position may
    // exceed the maximum until the user scrolls.
    EXPECT_EQ(platform::scrollPosition(Control::横向滚动条1), 1130);
    EXPECT_EQ(fake::scrollBar(Control::横向滚动条1).thumb, 730); // shown clamped
    EXPECT_EQ(box(Control::画板2), (Box{-1130, -300, 1920, 1080})) << "offset kept";

    // The next user scroll starts from the stored position and clamps into the range.
    fake::userScroll(Control::横向滚动条1, Action::LineBack);
    // This shows which value the step starts from: a step back from the clamped thumb at 730 would
    // end below 730, while one from the stored 1130 is still beyond the range and is cut to 730.
    EXPECT_EQ(platform::scrollPosition(Control::横向滚动条1), 730);
    EXPECT_EQ(fake::control(Control::画板2).left, -730);
    fake::userScroll(Control::纵向滚动条1, Action::PageForward);
    EXPECT_EQ(fake::control(Control::画板2).top, -258);
}

TEST_F(ViewerTest, ModeCommandsReturnToTheOriginAndOnlyOneToOneResetsThePositions) {
    start();
    fake::userScroll(Control::横向滚动条1, Action::ThumbMove, 500);
    fake::userScroll(Control::纵向滚动条1, Action::ThumbMove, 200);
    // Leaving one-to-one mode moves the canvas without touching the stored positions, so the
    // canvas edge and the position disagree until one-to-one is chosen again.
    choose(menu::按比例调整);
    EXPECT_EQ(fake::control(Control::画板2).left, 0);
    EXPECT_EQ(fake::control(Control::画板2).top, 0);
    EXPECT_EQ(platform::scrollPosition(Control::横向滚动条1), 500) << "kept while hidden";
    fake::resizeClient(900, 600);
    EXPECT_EQ(fake::control(Control::画板2).left, 0) << "proportional never moves the canvas";

    choose(menu::一比一);
    EXPECT_EQ(platform::scrollPosition(Control::横向滚动条1), 0);
    EXPECT_EQ(platform::scrollPosition(Control::纵向滚动条1), 0);
    EXPECT_EQ(box(Control::画板2), (Box{0, 0, 1920, 1080}));

    // "1∶1" again while already one-to-one scrolls back to the origin too.
    fake::userScroll(Control::横向滚动条1, Action::PageForward);
    // The page step is 10, counted from the position 0 that the previous command restored.
    EXPECT_EQ(fake::control(Control::画板2).left, -10);
    choose(menu::一比一);
    EXPECT_EQ(fake::control(Control::画板2).left, 0);
    // Choosing the active mode again must not toggle its mark off.
    EXPECT_TRUE(checked(menu::一比一));
    EXPECT_FALSE(checked(menu::按比例调整));
    EXPECT_FALSE(checked(menu::自由调整));
}

TEST_F(ViewerTest, ModeIsReadFromTheCheckMarksInItsOrder) {
    struct Case {
        bool oneToOne, proportional, free;
        ViewMode expected;
    };
    // One-to-one wins over the other marks, then free, and proportional is what remains, even with
    // no mark set.
    const Case cases[] = {
        {true, false, false, ViewMode::OneToOne},     {true, true, true, ViewMode::OneToOne},
        {false, true, true, ViewMode::Free},          {false, false, true, ViewMode::Free},
        {false, true, false, ViewMode::Proportional}, {false, false, false, ViewMode::Proportional},
    };
    start();
    for (const Case& c : cases) {
        // Setting the marks directly allows combinations such as all three at once. Each row
        // writes all three, so one start() serves the whole table.
        platform::setMenuChecked(menu::一比一, c.oneToOne);
        platform::setMenuChecked(menu::按比例调整, c.proportional);
        platform::setMenuChecked(menu::自由调整, c.free);
        EXPECT_EQ(currentViewMode(), c.expected) << c.oneToOne << c.proportional << c.free;
    }
}

TEST(ProportionalCanvas, ExtremeSelectionsStayFiniteAndTruncated) {
    struct Case {
        platform::Size client, selection, expected;
    };
    // A side shorter than one pixel becomes 0: 806 / 100000 is cut to 0. A selection of width 0
    // has aspect 0 and takes the height bound, 638 * 0 = 0, and one of height 0 gives 0 x 0. The
    // tolerance keeps nearly equal aspects from losing a pixel: without it the 4.4e-8 row would
    // take the height bound, and 1599.99996 would be cut to 1599.
    const Case cases[] = {
        {{806, 638}, {100000, 1}, {806, 0}},
        {{806, 638}, {1, 100000}, {0, 638}},
        {{806, 638}, {0, 1080}, {0, 638}},
        {{806, 638}, {1920, 0}, {0, 0}},
        {{3, 1}, {2, 1}, {2, 1}},  // 3 - 2 > 1e-7: height bound, trunc(1 * 2)
        {{1, 3}, {1, 2}, {1, 2}},  // width bound, trunc(1 / 0.5)
        {{7, 3}, {1, 1}, {3, 3}},  // trunc(3 * 1.0)
        {{10, 3}, {3, 1}, {9, 3}}, // 10/3 - 3 = 0.33 > 1e-7: height bound
        // Client relatively wider by 4.4e-8, within the tolerance: the width bound.
        {{1600, 900}, {159999996, 90000000}, {1600, 900}},
        // ... by 2.2e-7, beyond it: the height bound, trunc(1599.9998).
        {{1600, 900}, {159999980, 90000000}, {1599, 900}},
    };
    for (const Case& c : cases) {
        const platform::Size s = proportionalCanvasSize(c.client, c.selection);
        EXPECT_EQ(s.width, c.expected.width) << c.selection.width << "x" << c.selection.height;
        EXPECT_EQ(s.height, c.expected.height) << c.selection.width << "x" << c.selection.height;
    }
}

} // namespace
} // namespace viewer_test
