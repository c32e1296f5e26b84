// Live refresh and monitor selection: which timer runs after each command, the timers'
// phases, what a refresh draws where, and what a failed grab leaves.
#include "viewer_fixture.h"

#include "capture/monitor_table.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/refresh.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace viewer_test {
namespace {

// Counts the draw calls recorded since the fake's call list was last cleared. The timer tests
// don't clear it between steps, so they compare running totals.
int draws() {
    return static_cast<int>(fake::callsStartingWith("draw").size());
}

// A selection/refresh state to start from: which selection, and whether refresh runs.
enum class Before { Stopped, MonitorRefresh, DesktopRefresh };

// Each row brings the viewer into a refresh state, changes the selection 700 ms later and looks at
// both timers. A timer goes on only if it served the old selection's kind and still fits the new
// one: 时钟1 for a single monitor, 时钟2 for the whole desktop. Crossing from one kind to the other
// leaves both stopped.
TEST_F(ViewerTest, ChangingTheSelectionRestartsOnlyATimerThatStillFits) {
    struct Case {
        const char* name;
        Before before;
        platform::MenuItemId chosen;
        int expectedMonitor;
        Timer restarted; // meaningful when `runs`
        bool runs;
    };
    const Case cases[] = {
        {"stopped, all monitors", Before::Stopped, menu::全部显示, 0, Timer::时钟2, false},
        {"stopped, a monitor", Before::Stopped, menu::显示器1 + 1, 2, Timer::时钟1, false},
        {"monitor refresh, another monitor", Before::MonitorRefresh, menu::显示器1 + 1, 2,
         Timer::时钟1, true},
        {"monitor refresh, the same monitor", Before::MonitorRefresh, menu::显示器1, 1,
         Timer::时钟1, true},
        {"monitor refresh, all monitors", Before::MonitorRefresh, menu::全部显示, 0, Timer::时钟2,
         false},
        {"desktop refresh, all monitors", Before::DesktopRefresh, menu::全部显示, 0, Timer::时钟2,
         true},
        {"desktop refresh, a monitor", Before::DesktopRefresh, menu::显示器1, 1, Timer::时钟1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        start(kSmallMonitors);
        // Old period 1500; the stored period then changes to 500, which no restart may use.
        choose(menu::刷新1500);
        // The monitor has to be selected before 开始, because 开始 picks its timer from the selection
        // at that moment.
        if (c.before == Before::MonitorRefresh)
            choose(menu::显示器1);
        if (c.before != Before::Stopped)
            choose(menu::开始);
        // Chosen after 开始, so the running timer still has 1500 while the stored period is 500. A
        // restart that read the stored period would show up as 500 below.
        choose(menu::刷新500);
        // 700 ms is less than the old period, so no tick has happened yet and the timer is in
        // mid-phase. Keeping the phase would put the next tick 800 ms after the choice, starting
        // anew puts it 1500 ms after.
        fake::advanceTime(700);
        const int64_t choiceAt = fake::window().now;

        choose(c.chosen);
        EXPECT_EQ(core::state().selectedMonitor, c.expectedMonitor);
        // The timer that doesn't fit the new selection must be stopped in each row, whether or not
        // the fitting one runs.
        const Timer other = c.restarted == Timer::时钟1 ? Timer::时钟2 : Timer::时钟1;
        EXPECT_EQ(period(other), 0);
        if (c.runs) {
            EXPECT_EQ(period(c.restarted), 1500) << "its own old period";
            EXPECT_EQ(fake::timer(c.restarted).nextTickAt, choiceAt + 1500) << "started anew";
        } else {
            // Together with the check of the other timer this means that neither runs, even in the
            // rows where 开始 stays checked.
            EXPECT_EQ(period(c.restarted), 0);
        }
        // A selection never touches "开始" and "暂停".
        EXPECT_EQ(checked(menu::开始), c.before != Before::Stopped);
        EXPECT_EQ(checked(menu::暂停), c.before == Before::Stopped);
        // Exactly one of "全部显示" and the monitor items is checked.
        EXPECT_EQ(checked(menu::全部显示), c.expectedMonitor == 0);
        // When the whole desktop is selected, expectedMonitor is 0 and equals no k, so the ten
        // monitor items must all be unchecked.
        for (int k = 1; k <= 10; ++k)
            EXPECT_EQ(checked(monitorSlotItem(k)), k == c.expectedMonitor) << k;
    }
}

// A selection resets the scroll position and runs the layout, and what the layout then does with
// the canvas depends on the view mode.
TEST_F(ViewerTest, SelectionScrollsToTheOriginAndLaysOutAgain) {
    start(kTwoMonitors);
    // 显示器1 comes twice on purpose: choosing the monitor that is already selected must also go back
    // to the origin.
    for (platform::MenuItemId item : {menu::显示器1, menu::显示器1, menu::全部显示}) {
        fake::userScroll(Control::横向滚动条1, Action::ThumbMove, 200);
        fake::userScroll(Control::纵向滚动条1, Action::ThumbMove, 100);
        choose(item);
        EXPECT_EQ(platform::scrollPosition(Control::横向滚动条1), 0);
        EXPECT_EQ(platform::scrollPosition(Control::纵向滚动条1), 0);
        EXPECT_EQ(fake::control(Control::画板2).left, 0);
        EXPECT_EQ(fake::control(Control::画板2).top, 0);
    }
    choose(menu::显示器1 + 1);
    EXPECT_EQ(fake::control(Control::画板2).width, 1280);
    // 790 is the client width of 806 less the 16 pixels of the vertical bar, so the range ends at
    // 490, where the picture's right edge meets the bar.
    EXPECT_EQ(platform::scrollMaximum(Control::横向滚动条1), 1280 - 790);

    // In the proportional mode the layout replaces the canvas size the selection wrote, and
    // the maxima written from that size stay (the bars are hidden).
    choose(menu::按比例调整);
    choose(menu::全部显示);
    EXPECT_EQ(fake::control(Control::画板2).width, 806);
    EXPECT_EQ(fake::control(Control::画板2).height, 272); // trunc(806 / (3200 / 1080))
    EXPECT_EQ(platform::scrollMaximum(Control::横向滚动条1), 3200 - 790);
}

// Follows 时钟2 along one time line: start at 0, a second start at 600, a new period at 1000, a
// third start at 2000 and the pause at 3000.
TEST_F(ViewerTest, StartingTwiceKeepsThePhaseAndANewPeriodWaitsForStart) {
    start(kSmallMonitors);
    choose(menu::开始);
    EXPECT_EQ(fake::timer(Timer::时钟2).nextTickAt, 1000) << "no immediate refresh";
    EXPECT_EQ(draws(), 0);
    fake::advanceTime(600);
    // Had this restarted the timer, the next tick would come at 1600 and the count at 1000 would
    // still be 0.
    choose(menu::开始); // same period: the running timer keeps its phase
    EXPECT_EQ(fake::timer(Timer::时钟2).starts, 1);
    fake::advanceTime(400);
    EXPECT_EQ(draws(), 1) << "ticked at 1000";

    choose(menu::刷新500);
    EXPECT_TRUE(checked(menu::刷新500));
    EXPECT_FALSE(checked(menu::刷新1000));
    EXPECT_EQ(period(Timer::时钟2), 1000) << "old rhythm until 开始";
    // From 1000 to 2000 the old period gives one more tick. A period of 500 taken over at once
    // would tick at 1500 and 2000 and bring the count to 3.
    fake::advanceTime(1000);
    EXPECT_EQ(draws(), 2);

    choose(menu::开始);
    EXPECT_EQ(period(Timer::时钟2), 500);
    EXPECT_EQ(fake::timer(Timer::时钟2).nextTickAt, fake::window().now + 500);
    // Now the period is 500, so the ticks at 2500 and 3000 add two draws to the two before.
    fake::advanceTime(1000);
    EXPECT_EQ(draws(), 4);

    choose(menu::暂停);
    EXPECT_TRUE(checked(menu::暂停));
    EXPECT_FALSE(checked(menu::开始));
    EXPECT_EQ(period(Timer::时钟1), 0);
    EXPECT_EQ(period(Timer::时钟2), 0);
    // Long enough for ten ticks at the last period, so a timer that survived the pause would raise
    // the count.
    fake::advanceTime(5000);
    EXPECT_EQ(draws(), 4);
}

// Whatever periods the menu's table holds, each has its item in the periods' sub-menu;
// choosing it moves the one check mark there, and "开始" then runs the timer that fits the
// selection at that period.
TEST_F(ViewerTest, EveryRefreshPeriodOfTheMenuHasItsItemCheckMarkAndTimer) {
    int periods = 0;
    // The periods come from the table itself, so a period added there is tested without a change
    // here.
    for (std::size_t row = 0; row < menu::kRowCount; ++row) {
        const menu::Row& r = menu::kRows[row];
        if (r.action != menu::Action::SetRefreshPeriod)
            continue;
        ++periods;
        // Both kinds of selection are tried, since the period must reach whichever of the two
        // timers 开始 picks.
        for (const bool monitor : {false, true}) {
            SCOPED_TRACE(std::string(r.text) + (monitor ? " ms, a monitor" : " ms, desktop"));
            nextRow();
            start(kSmallMonitors);
            if (monitor)
                choose(menu::显示器1);
            choose(menu::idOfRow(row));
            EXPECT_EQ(core::state().refreshPeriodMs, r.value);
            choose(menu::开始);
            EXPECT_EQ(period(monitor ? Timer::时钟1 : Timer::时钟2), r.value);
            EXPECT_EQ(period(monitor ? Timer::时钟2 : Timer::时钟1), 0);

            choose(menu::隐藏窗口); // only to see the menu as the user does
            const std::vector<std::string>& lines = fake::window().popups.back().lines;
            const auto header = std::find(lines.begin(), lines.end(), "刷新时间");
            // The loop below starts at header + 1, which is valid only if the header was found.
            ASSERT_NE(header, lines.end());
            std::vector<std::string> checkedPeriods;
            // Sub-menu lines are indented by two spaces, so the first line without them ends the
            // periods. The six characters cut off are the indent and the check mark: "  [x] 1000"
            // gives "1000".
            for (auto line = header + 1; line != lines.end() && line->starts_with("  "); ++line)
                if (line->starts_with("  [x] "))
                    checkedPeriods.push_back(line->substr(6));
            EXPECT_EQ(checkedPeriods, std::vector<std::string>{std::string(r.text)});
        }
    }
    // Without a row of this action the loop would check nothing and still pass.
    EXPECT_GE(periods, 2) << "a choice of periods";
}

// The fitting timer is chosen when 开始 runs, not when the selection changes, so moving back to the
// desktop needs a second 开始.
TEST_F(ViewerTest, StartRunsTheTimerThatFitsTheSelection) {
    start(kTwoMonitors);
    choose(menu::显示器1 + 1);
    choose(menu::刷新2000);
    choose(menu::开始);
    EXPECT_EQ(period(Timer::时钟1), 2000);
    EXPECT_EQ(period(Timer::时钟2), 0);
    fake::advanceTime(2000);
    // One tick at 2000 ms makes one grab, and its size shows that only the second monitor was
    // read, not the 3200 x 1080 desktop.
    EXPECT_EQ(fake::callsStartingWith("load picture"),
              std::vector<std::string>{"load picture 1280x1024"});
    // Back to the desktop: no timer, "开始" still checked; starting again runs 时钟2.
    choose(menu::全部显示);
    EXPECT_TRUE(checked(menu::开始));
    EXPECT_EQ(period(Timer::时钟1) + period(Timer::时钟2), 0);
    choose(menu::开始);
    EXPECT_EQ(period(Timer::时钟2), 2000);
    EXPECT_EQ(period(Timer::时钟1), 0);
}

// In the 1∶1 mode the canvas has the size of the selected area, so canvas point (x, y) must show
// screen point (originX + x, originY + y).
TEST_F(ViewerTest, ManualRefreshDrawsTheSelectionPixelForPixelWhilePaused) {
    struct Case {
        const char* name;
        std::vector<ScreenRect> monitors;
        platform::MenuItemId select;
        int originX, originY, width, height; // the screen area expected on the canvas
    };
    // In the last row the desktop runs from -1280 to 1920, hence the width of 3200, and canvas
    // column 0 is screen column -1280.
    const Case cases[] = {
        {"second monitor", kTwoMonitors, menu::显示器1 + 1, 1920, 0, 1280, 1024},
        {"whole desktop", kTwoMonitors, menu::全部显示, 0, 0, 3200, 1080},
        {"desktop reaching left of the primary monitor",
         {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
         menu::全部显示,
         -1280,
         0,
         3200,
         1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        start(c.monitors);
        choose(c.select);
        fake::clearCalls();
        choose(menu::手动刷新);
        // The refresh handles pending events as its first recorded step after the menu, before it
        // grabs.
        EXPECT_EQ(fake::findCall("process events"), fake::findCall("popup") + 1);
        EXPECT_EQ(fake::callsStartingWith("draw"),
                  std::vector<std::string>{"draw 0 0 " + std::to_string(c.width) + " " +
                                           std::to_string(c.height) + " smooth"});
        const fake::Image& canvas = fake::window().canvas;
        // Asserted, because the pixel reads below use coordinates made from these sizes.
        ASSERT_EQ(canvas.width, c.width);
        ASSERT_EQ(canvas.height, c.height);
        // Points of the area outside every monitor read as black.
        auto onScreen = [&c](int x, int y) {
            // Right and bottom are exclusive: x = 1919 lies on a monitor that ends at 1920, x =
            // 1920 doesn't.
            for (const ScreenRect& m : c.monitors)
                if (x >= m.left && x < m.right && y >= m.top && y < m.bottom)
                    return true;
            return false;
        };
        // The corners and the bottom middle reach both kinds of point. In the last row canvas (0,
        // 1079) is screen (-1280, 1079), below the 1024-line monitor and so black, while (1600,
        // 1079) is screen (320, 1079) on the primary one.
        for (auto [x, y] : {std::pair{0, 0},
                            {c.width - 1, 0},
                            {517, 301},
                            {0, c.height - 1},
                            {c.width - 1, c.height - 1},
                            {c.width / 2, c.height - 1}}) {
            const int sx = c.originX + x, sy = c.originY + y;
            EXPECT_EQ(canvas.at(x, y), onScreen(sx, sy) ? fake::screenPointColour(sx, sy) : 0u)
                << x << "," << y;
        }
        EXPECT_EQ(period(Timer::时钟1) + period(Timer::时钟2), 0);
        EXPECT_TRUE(checked(menu::暂停));
    }
}

// The grab keeps the monitor's own size and the draw does the stretching. Depths of 24 and 32 bits
// are drawn smooth, the lower ones tried here nearest.
TEST_F(ViewerTest, RefreshScalesTheGrabOverTheWholeCanvasWithTheDepthsFilter) {
    struct Case {
        int depth;
        const char* filter;
    };
    for (const Case& c : {Case{32, "smooth"}, Case{24, "smooth"}, Case{16, "nearest"},
                          Case{8, "nearest"}, Case{4, "nearest"}, Case{1, "nearest"}}) {
        SCOPED_TRACE(c.depth);
        nextRow();
        start({{0, 0, 64, 48}}); // small: palette depths look up every pixel's nearest entry
        choose(menu::自由调整);  // canvas 806 x 638
        // Set after the window has opened, so the refresh has to go by the depth at the time of
        // the grab.
        fake::screen().bitCount = c.depth;
        fake::clearCalls();
        choose(menu::手动刷新);
        EXPECT_EQ(fake::callsStartingWith("draw"),
                  std::vector<std::string>{std::string("draw 0 0 806 638 ") + c.filter});
        EXPECT_EQ(fake::callsStartingWith("load picture"),
                  std::vector<std::string>{"load picture 64x48"});
    }
}

TEST_F(ViewerTest, RefreshLoadsReleasesDrawsAndUnloadsInThatOrder) {
    start(kSmallMonitors);
    fake::clearCalls();
    choose(menu::手动刷新);
    const int load = fake::findCall("load picture");
    const int draw = fake::findCall("draw");
    const int unload = fake::findCall("unload picture");
    // Only load needs the test against 0, which rules out a call that wasn't found: the chain of
    // comparisons then puts the other two above it.
    EXPECT_TRUE(load >= 0 && load < draw && draw < unload);
    // No loaded picture may outlive its refresh, or a running timer would pile them up tick by
    // tick.
    EXPECT_EQ(fake::window().livePictures, 0);
}

// Each row makes one good refresh, breaks the grab in its own way and refreshes again. The failure
// shows at loading, and the refresh must stop there without drawing and without telling the user.
TEST_F(ViewerTest, AFailedGrabLeavesThePreviousPicture) {
    struct Case {
        const char* name;
        void (*breakGrab)();
    };
    const Case cases[] = {
        {"unsupported depth (one-byte result)", [] { fake::screen().bitCount = 15; }},
        {"no copy could be made (empty result)", [] { fake::screen().failCopies = true; }},
        {"no depth readable", [] { fake::screen().bitCount = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        start(kSmallMonitors);
        choose(menu::手动刷新);
        // A copy, so that it keeps the first picture whatever the second refresh does to the
        // canvas.
        const fake::Image before = fake::window().canvas;
        // Shows that the first refresh really painted. Otherwise two blank canvases could compare
        // equal at the end.
        ASSERT_EQ(before.at(5, 5), fake::screenPointColour(5, 5));
        c.breakGrab();
        // The screen changes too, so a picture drawn in spite of the failure would differ from the
        // one kept.
        fake::screen().pixel = [](int32_t, int32_t) { return 0x123456u; };
        fake::clearCalls();
        choose(menu::手动刷新);
        EXPECT_EQ(fake::callsStartingWith("load picture"),
                  std::vector<std::string>{"load picture failed"});
        EXPECT_TRUE(fake::callsStartingWith("draw").empty());
        EXPECT_TRUE(fake::window().canvas == before);
        EXPECT_TRUE(fake::window().messageBoxes.empty());
    }
}

TEST_F(ViewerTest, PendingEventsRunBeforeTheGrab) {
    start(kSmallMonitors);
    choose(menu::开始);
    // A repaint queued before the tick changes what is on the screen; the tick's refresh
    // must see the new content.
    fake::post([] { fake::screen().pixel = [](int32_t, int32_t) { return 0x00FF00u; }; });
    fake::advanceTime(1000);
    // With the grab ahead of the pending events, this pixel would still have its old colour.
    EXPECT_EQ(fake::window().canvas.at(0, 0), 0x00FF00u);
    EXPECT_LT(fake::findCall("process events"), fake::findCall("load picture"));
}

// Refreshes can nest: the outer one handles pending events before it grabs, and a tick among them
// runs a whole refresh of its own there.
TEST_F(ViewerTest, ATickDueDuringARefreshCompletesItsOwnRefreshFirst) {
    start(kSmallMonitors);
    choose(menu::开始);
    fake::clearCalls();
    // The tick is already waiting when the manual refresh processes pending events.
    fake::post([] { platform::common::onNativeTimerTick(Timer::时钟2); });
    // Called directly and not through the menu, so the posted tick is still queued when the
    // refresh begins.
    manualRefresh();
    // The two event steps come first because the inner refresh starts inside the outer one's. One
    // refresh after the other would give events, draw, events, draw.
    const std::vector<std::string> order = {"process events", "process events", "draw", "draw"};
    std::vector<std::string> seen;
    // Keeps just the two kinds of call whose order matters and cuts the draws down to one word, so
    // sizes and filters play no part.
    for (const std::string& line : fake::window().calls)
        if (line == "process events")
            seen.push_back(line);
        else if (line.starts_with("draw"))
            seen.push_back("draw");
    EXPECT_EQ(seen, order);
}

// A tick can still arrive after its timer was stopped. It must be dropped before the refresh
// starts, so not even the event step is recorded, both for 时钟2, which ran, and for 时钟1, which
// didn't.
TEST_F(ViewerTest, ATickOfAStoppedTimerDoesNothing) {
    start(kSmallMonitors);
    choose(menu::开始);
    choose(menu::暂停);
    fake::clearCalls();
    platform::common::onNativeTimerTick(Timer::时钟2);
    platform::common::onNativeTimerTick(Timer::时钟1);
    EXPECT_TRUE(fake::window().calls.empty());
}

} // namespace
} // namespace viewer_test
