// The main window as it opens: its description, the start-up order and states, the menu as
// the user first sees it, the right-click, and what closing does.
#include "viewer_fixture.h"

#include "capture/monitor_table.h"
#include "viewer/capture_hotkey.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace viewer_test {
namespace {

using Lines = std::vector<std::string>;

// Checks the description as written, at scale 1.0 and before a layout has run. The positions and
// scroll ranges here are only starting values that the layout replaces before the window is shown.
TEST_F(ViewerTest, DescriptionHoldsTheWindowAndItsControlsAtCreation) {
    const platform::WindowDescription& d = mainWindowDescription();
    EXPECT_EQ(d.title, "Quenvale - 多显示器截屏  同时按下 CTRL + ALT + J 截图");
    EXPECT_EQ(d.outerSize.width, 822);
    EXPECT_EQ(d.outerSize.height, 676);
    EXPECT_EQ(d.background.rgb, 0xC0C0C0u);
    EXPECT_TRUE(d.resizable && d.minimizeBox && d.maximizeBox && d.inTaskbar);
    EXPECT_FALSE(d.topmost || d.menuBar);

    struct Expected {
        Control control;
        // Empty for a control that lies directly on the window. Only the label has a parent, the
        // canvas, and its left and top count from there.
        std::optional<Control> parent;
        int left, top, width, height;
        bool opensMenu;
    };
    const Expected table[] = {
        {Control::画板2, {}, 0, 0, 560, 512, true},
        {Control::标签1, Control::画板2, 144, 200, 408, 56, true},
        {Control::横向滚动条1, {}, 0, 632, 800, 16, false},
        {Control::纵向滚动条1, {}, 800, 0, 16, 648, false},
        {Control::图片框1, {}, 472, 544, 40, 40, false},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(std::string(fake::controlName(e.control)));
        const platform::ControlDescription& c = d.control(e.control);
        EXPECT_EQ(c.parent, e.parent);
        EXPECT_EQ(c.left, e.left);
        EXPECT_EQ(c.top, e.top);
        EXPECT_EQ(c.width, e.width);
        EXPECT_EQ(c.height, e.height);
        EXPECT_TRUE(c.visible);
        EXPECT_FALSE(c.border);
        EXPECT_EQ(c.rightButtonOpensMenu, e.opensMenu);
    }
    EXPECT_EQ(d.control(Control::画板2).background.rgb, 0xFFFFFFu);
    EXPECT_TRUE(d.control(Control::图片框1).background.systemButtonFace);
    // The bars and the corner box must lie above the canvas, which in the 1∶1 mode grows past the
    // client area and would otherwise cover them. The label is not in this list, being a child of
    // the canvas.
    EXPECT_EQ(d.stackingFromTop, (std::vector<Control>{Control::图片框1, Control::横向滚动条1,
                                                       Control::纵向滚动条1, Control::画板2}));

    EXPECT_EQ(d.label.text, "点击右键打开操作菜单\r\n按CTRL + ALT + J 可以隐藏窗口并截屏");
    EXPECT_EQ(d.label.textRgb, 0xFF0000u);
    EXPECT_TRUE(d.label.bold && d.label.wordWrap && d.label.alignLeft);
    EXPECT_EQ(d.label.characterPixelHeight, 21);
    EXPECT_EQ(d.label.characterSet, 134);

    // Both bars start with the same values. The maximum of 100 doesn't last: with two monitors the
    // first layout makes it 2410 across and 458 down.
    for (Control bar : {Control::横向滚动条1, Control::纵向滚动条1}) {
        const platform::ScrollBarDescription& s = d.scrollBar(bar);
        EXPECT_EQ(s.minimum, 0);
        EXPECT_EQ(s.maximum, 100);
        EXPECT_EQ(s.pageStep, 10);
        EXPECT_EQ(s.lineStep, 1);
        EXPECT_EQ(s.position, 0);
        EXPECT_TRUE(s.thumbTracking);
    }
    EXPECT_EQ(d.saveDialog.filter,
              "JPG图片(*.jpg)|*.jpg|BMP图片(*.bmp)|*.bmp|PNG图片(*.png)|*.png");
    // Agrees with the first entry of the filter.
    EXPECT_EQ(d.saveDialog.defaultExtension, ".jpg");
    EXPECT_EQ(d.saveDialog.filterIndex, 1);
    EXPECT_TRUE(d.saveDialog.overwritePrompt && d.saveDialog.pathMustExist);
}

// The position is the plain halved difference, with no limit at the screen's edge: on 800 x 600
// the window starts at (-11, -38). The 821 x 675 row tells truncation from rounding down, since -1
// / 2 must give 0 and not -1.
TEST_F(ViewerTest, WindowOpensCentredOnThePrimaryScreenWhateverItsSize) {
    struct Case {
        platform::Size primary;
        platform::Point expected;
    };
    // (primary - 822) / 2 and (primary - 676) / 2, truncated toward zero.
    const Case cases[] = {
        {{1920, 1080}, {549, 202}}, {{1280, 1024}, {229, 174}}, {{823, 677}, {0, 0}},
        {{821, 675}, {0, 0}},       {{800, 600}, {-11, -38}},   {{3840, 2160}, {1509, 742}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.primary.width) + "x" + std::to_string(c.primary.height));
        nextRow();
        // Set before start, because the window is placed when it opens.
        fake::window().primaryScreen = c.primary;
        start(kSmallMonitors);
        EXPECT_EQ(fake::window().outerTopLeft.x, c.expected.x);
        EXPECT_EQ(fake::window().outerTopLeft.y, c.expected.y);
    }
}

// Reads the recorded calls as a time line: creation, a layout, the hotkey, a second layout and
// showing as the last call. The user therefore doesn't see the controls at their creation
// positions.
TEST_F(ViewerTest, StartUpLaysOutBeforeTheWindowIsShownAndStartsNoTimer) {
    start(kTwoMonitors);
    const auto& w = fake::window();
    // Asserted, because front and back need at least one call.
    ASSERT_FALSE(w.calls.empty());
    EXPECT_TRUE(w.calls.front().starts_with("create "));
    EXPECT_EQ(w.calls.back(), "show");
    EXPECT_EQ(fake::callsStartingWith("show").size(), 1u);
    // The creation handler's layout, the hotkey, then the size-changed layout.
    const int hotkey = fake::findCall("hotkey register");
    EXPECT_GT(hotkey, fake::findCall("geometry 画板2"));
    // The second argument makes the search begin at the hotkey's call, so this finds the later
    // layout and not the one before it.
    EXPECT_GT(fake::findCall("geometry 画板2", hotkey), hotkey);
    EXPECT_TRUE(fake::callsStartingWith("timer").empty());
    EXPECT_TRUE(fake::callsStartingWith("load picture").empty()) << "nothing grabbed";
    EXPECT_TRUE(w.shown);

    // These marks have to agree with the stored state checked below: paused with both timers at 0,
    // and a period of 1000.
    EXPECT_TRUE(checked(menu::暂停));
    EXPECT_FALSE(checked(menu::开始));
    EXPECT_TRUE(checked(menu::刷新1000));
    EXPECT_TRUE(checked(menu::一比一));
    EXPECT_TRUE(checked(menu::全部显示));
    EXPECT_EQ(period(Timer::时钟1), 0);
    EXPECT_EQ(period(Timer::时钟2), 0);
    EXPECT_EQ(core::state().selectedMonitor, 0);
    EXPECT_EQ(core::state().refreshPeriodMs, 1000);

    // One-to-one over the whole desktop (3200 x 1080) in the 806 x 638 client area.
    EXPECT_EQ(fake::control(Control::画板2).left, 0);
    EXPECT_EQ(fake::control(Control::画板2).top, 0);
    EXPECT_EQ(fake::control(Control::画板2).width, 3200);
    EXPECT_EQ(fake::control(Control::画板2).height, 1080);
    // 790 and 622 are the client area of 806 x 638 less the 16 pixels of the other bar, which
    // gives maxima of 2410 and 458.
    EXPECT_EQ(platform::scrollMaximum(Control::横向滚动条1), 3200 - 790);
    EXPECT_EQ(platform::scrollMaximum(Control::纵向滚动条1), 1080 - 622);
    // The canvas is white with the hint on it.
    EXPECT_EQ(fake::window().canvas.at(3199, 1079), 0xFFFFFFu);
    EXPECT_TRUE(fake::control(Control::标签1).visible);
    EXPECT_EQ(fake::window().labelText, kHintWithHotkeyJ);
}

// Slots count from 0 and monitors from 1, so monitor k is in slot k - 1. The number in each item's
// text would reveal two slots that were swapped.
TEST_F(ViewerTest, SlotsReferToTheTenMonitorItemsInOrder) {
    start();
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(core::state().monitorMenuSlots[static_cast<size_t>(k - 1)].window,
                  OwnerWindow::Main);
        const platform::MenuItemId item = monitorSlotItem(k);
        EXPECT_EQ(platform::common::menuTree().node(item).text,
                  "显示器[" + std::to_string(k) + "]");
    }
}

// Pins the whole menu as text: two spaces for a sub-menu item, "[x]" for a check mark and "-" for
// a separator. The items of monitors 3 to 10 exist but are hidden, so they have no line.
TEST_F(ViewerTest, FirstMenuShowsEveryItemWithItsStatesAndOneItemPerMonitor) {
    start(kTwoMonitors);
    // Choosing this item changes nothing, so the menu it opens still shows the states from
    // start-up.
    choose(menu::隐藏窗口);
    ASSERT_EQ(fake::window().popups.size(), 1u);
    const Lines expected = {
        "开始",
        "[x] 暂停",
        "刷新时间",
        "  500",
        "  [x] 1000",
        "  1500",
        "  2000",
        "-",
        "手动刷新",
        "隐藏窗口",
        "-",
        "显示模式",
        "  [x] 1∶1",
        "  按比例调整",
        "  自由调整",
        "-",
        "显示器",
        "  [x] 全部显示",
        "  显示器[1]",
        "  显示器[2]",
        "-",
        "复制到剪辑版",
        "保存到文件",
        "-",
        "查看其他产品",
        "二次开发技术支持",
        "关于",
    };
    EXPECT_EQ(fake::window().popups[0].lines, expected);
}

// The tree numbers its items in the order of adding, the code names them by their rows in
// the menu's table: every row sits at its id, as deep as its level, with its state.
TEST(ContextMenuTable, TreeHoldsEveryRowAtItsIdWithItsStateAtCreation) {
    const platform::MenuTree tree = buildContextMenu();
    // One more node than rows, because 右键菜单 itself is in the tree but not in the table. Asserted
    // first, since the lookups below rely on the ids matching the rows.
    ASSERT_EQ(tree.size(), static_cast<int>(menu::kRowCount) + 1);
    EXPECT_EQ(tree.node(menu::右键菜单).text, "右键菜单");
    for (std::size_t row = 0; row < menu::kRowCount; ++row) {
        const menu::Row& r = menu::kRows[row];
        SCOPED_TRACE(std::string(r.text) + " in row " + std::to_string(row));
        const platform::MenuNode& n = tree.node(menu::idOfRow(row));
        EXPECT_EQ(n.text, r.text);
        // The table holds one starting state for a row, so a checked row must also be visible and
        // a hidden one unchecked.
        EXPECT_EQ(n.checked, r.initially == menu::Initially::Checked);
        EXPECT_EQ(n.visible, r.initially != menu::Initially::Hidden);
        int depth = 0;
        // Climbs from parent to parent up to the root and counts the steps. A row added under the
        // wrong header would keep its text but could miss its level.
        for (platform::MenuItemId p = n.parent; p != platform::MenuTree::root();
             p = tree.node(p).parent)
            ++depth;
        EXPECT_EQ(depth, r.level);
    }
}

// The separators look alike, so a name is tested by the items on both sides of it.
TEST(ContextMenuTable, EachSeparatorNameIsTheSeparatorBetweenItsNeighbours) {
    const platform::MenuTree tree = buildContextMenu();
    // Only direct children are listed. That is why 分隔1 follows the header 刷新时间 here, although in
    // the opened menu the line above it is the period 2000.
    const std::vector<platform::MenuItemId>& top = tree.node(menu::右键菜单).children;
    struct Case {
        platform::MenuItemId separator;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {menu::分隔1, "刷新时间", "手动刷新"},       {menu::分隔2, "隐藏窗口", "显示模式"},
        {menu::分隔3, "显示模式", "显示器"},         {menu::分隔4, "显示器", "复制到剪辑版"},
        {menu::分隔5, "保存到文件", "查看其他产品"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const auto at = std::find(top.begin(), top.end(), c.separator);
        // Both neighbours are read below, so the separator must be found and be neither the first
        // nor the last child.
        ASSERT_TRUE(at != top.end() && at != top.begin() && at + 1 != top.end());
        EXPECT_TRUE(tree.node(c.separator).isSeparator());
        EXPECT_EQ(tree.node(*(at - 1)).text, c.before);
        EXPECT_EQ(tree.node(*(at + 1)).text, c.after);
    }
}

// The ten items limit only what the menu shows. With 12 monitors the table still counts 12, and
// monitors 11 and 12 have no item.
TEST_F(ViewerTest, MonitorItemsShownMatchTheMonitorsFoundUpToTen) {
    struct Case {
        int monitors;
        int itemsShown;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{10, 10}, Case{12, 10}}) {
        SCOPED_TRACE(c.monitors);
        nextRow();
        std::vector<ScreenRect> monitors;
        // Puts the monitors side by side, each 80 x 60 and none overlapping: i = 2 covers columns
        // 160 to 240.
        for (int i = 0; i < c.monitors; ++i)
            monitors.push_back({i * 80, 0, i * 80 + 80, 60});
        start(monitors);
        EXPECT_EQ(core::state().monitors.monitorCount, c.monitors);
        for (int k = 1; k <= 10; ++k)
            EXPECT_EQ(platform::menuVisible(monitorSlotItem(k)), k <= c.itemsShown) << k;
    }
}

// The label lies on the canvas, so a right-click on either must act alike: the hint goes and one
// menu opens.
TEST_F(ViewerTest, RightClickOnCanvasOrHintHidesTheHintAndOpensTheMenuBesideThePointer) {
    for (Control where : {Control::画板2, Control::标签1}) {
        SCOPED_TRACE(std::string(fake::controlName(where)));
        nextRow();
        start(kSmallMonitors);
        fake::window().cursor = {-700, 40}; // a monitor left of the primary one
        fake::rightClick(where);
        EXPECT_FALSE(fake::control(Control::标签1).visible);
        ASSERT_EQ(fake::window().popups.size(), 1u);
        // The menu opens 3 pixels right of and below the pointer: -700 + 3 = -697 and 40 + 3 = 43.
        // The negative value must stay, or the menu would open on the wrong monitor.
        EXPECT_EQ(fake::window().popups[0].at.x, -697);
        EXPECT_EQ(fake::window().popups[0].at.y, 43);
        // The hint has to be gone before the menu opens, not after the user has closed it.
        EXPECT_LT(fake::findCall("visible 标签1 0"), fake::findCall("popup"));
    }
}

// These three controls don't open the menu according to the description, and a click there must
// leave the hint alone as well.
TEST_F(ViewerTest, RightClickElsewhereOpensNothing) {
    start(kSmallMonitors);
    for (Control where : {Control::横向滚动条1, Control::纵向滚动条1, Control::图片框1})
        fake::rightClick(where);
    EXPECT_TRUE(fake::window().popups.empty());
    EXPECT_TRUE(fake::control(Control::标签1).visible);
}

// Goes through a refresh, a new mode, a resize, a selection and the hotkey, which touch the canvas
// or the window and might bring the label back.
TEST_F(ViewerTest, HintNeverReturnsOnceHidden) {
    start(kSmallMonitors);
    fake::rightClick(Control::画板2); // closed without a choice
    fake::dispatchPending();
    choose(menu::手动刷新);
    choose(menu::按比例调整);
    fake::resizeClient(1000, 700);
    choose(menu::显示器1);
    fake::pressHotkey(kKeyJ);
    EXPECT_FALSE(fake::control(Control::标签1).visible);
    // The final state alone would miss a hint that was shown for a moment and hidden again, so the
    // calls are searched too.
    EXPECT_TRUE(fake::callsStartingWith("visible 标签1 1").empty());
}

TEST_F(ViewerTest, HideWindowItemHeadersAndSeparatorsDoNothing) {
    start(kSmallMonitors);
    for (platform::MenuItemId item : {menu::隐藏窗口, menu::显示器, menu::刷新时间, menu::显示模式,
                                      menu::分隔1, menu::分隔4, menu::右键菜单}) {
        SCOPED_TRACE(item);
        fake::clearCalls();
        // The choice is set by hand and the menu opened at a fixed point, so that the complete
        // list of calls is known.
        fake::window().popupChoice = item;
        platform::popupContextMenu({0, 0});
        fake::dispatchPending();
        // The popup itself must be the only call. Despite its text, 隐藏窗口 doesn't hide the window
        // either.
        EXPECT_EQ(fake::window().calls, Lines{"popup 0 0"});
        EXPECT_TRUE(fake::window().shown);
    }
    // A hidden monitor item cannot run either.
    fake::clearCalls();
    // Goes straight to the command handler, past the menu that wouldn't offer the item. The
    // handler must therefore refuse hidden items itself.
    platform::common::onMenuCommand(monitorSlotItem(3));
    EXPECT_TRUE(fake::window().calls.empty());
    EXPECT_EQ(core::state().selectedMonitor, 0);
}

// Gives each listed item a fresh window and checks one effect that start-up alone doesn't produce.
// 1∶1 and 全部显示 already hold at start-up, so they are tested after the loop, from another mode and
// selection.
TEST_F(ViewerTest, EveryCommandItemRunsItsAction) {
    using Check = std::function<void()>;
    struct Case {
        platform::MenuItemId item;
        Check check;
    };
    const Case cases[] = {
        {menu::开始, [] { EXPECT_EQ(period(Timer::时钟2), 1000); }},
        {menu::暂停, [] { EXPECT_TRUE(checked(menu::暂停)); }},
        {menu::刷新500, [] { EXPECT_EQ(core::state().refreshPeriodMs, 500); }},
        {menu::刷新1500, [] { EXPECT_EQ(core::state().refreshPeriodMs, 1500); }},
        {menu::刷新2000, [] { EXPECT_EQ(core::state().refreshPeriodMs, 2000); }},
        {menu::手动刷新, [] { EXPECT_EQ(fake::callsStartingWith("draw").size(), 1u); }},
        {menu::按比例调整, [] { EXPECT_TRUE(checked(menu::按比例调整)); }},
        {menu::自由调整, [] { EXPECT_TRUE(checked(menu::自由调整)); }},
        {menu::显示器1 + 1, [] { EXPECT_EQ(core::state().selectedMonitor, 2); }},
        {menu::复制到剪辑版, [] { EXPECT_NE(fake::clipboard().bitmap, nullptr); }},
        {menu::保存到文件, [] { EXPECT_EQ(fake::shell().dialogsOpened.size(), 1u); }},
        {menu::查看其他产品, [] { EXPECT_EQ(fake::shell().webAddressesOpened.size(), 1u); }},
        {menu::二次开发技术支持,
         [] {
             // Asserted, because the next line reads the first box. A failed assertion leaves only
             // this check, and the loop goes on with the next item.
             ASSERT_EQ(fake::window().messageBoxes.size(), 1u);
             EXPECT_TRUE(fake::window().messageBoxes[0].text.starts_with("请联系QQ："));
         }},
        {menu::关于,
         [] {
             ASSERT_EQ(fake::window().messageBoxes.size(), 1u);
             EXPECT_TRUE(fake::window().messageBoxes[0].text.starts_with("版本信息"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::common::menuTree().node(c.item).text);
        nextRow();
        start(kSmallMonitors);
        // 暂停 is checked from the start, so without a refresh to stop its check would pass even if
        // the command did nothing.
        if (c.item == menu::暂停)
            choose(menu::开始);
        // The check of 手动刷新 expects exactly one draw, so calls from the preparation must not
        // count.
        fake::clearCalls();
        choose(c.item);
        c.check();
    }
    // And back: "1∶1" and "全部显示" from another mode and selection.
    choose(menu::自由调整);
    // Goes on in the window of the last row, which is still open.
    choose(menu::一比一);
    EXPECT_TRUE(checked(menu::一比一));
    EXPECT_FALSE(checked(menu::自由调整));
    choose(menu::显示器1);
    choose(menu::全部显示);
    EXPECT_EQ(core::state().selectedMonitor, 0);
}

// Once the window is closed, later events must find nothing to act on. A second release could hit
// an id that is no longer the viewer's.
TEST_F(ViewerTest, ClosingTheWindowReleasesTheHotkeyOnce) {
    start(kSmallMonitors);
    // Asserted, because the expected release below is built from this id and 0 would mean that
    // there was none to release.
    ASSERT_NE(core::state().hotkeyId, 0);
    // Built before closing, so it doesn't depend on what closing leaves in the state.
    const std::string release = "hotkey release " + std::to_string(core::state().hotkeyId);
    fake::closeWindow();
    EXPECT_EQ(fake::callsStartingWith("hotkey release"), Lines{release});
    EXPECT_TRUE(fake::window().hotkeys.empty()) << "another program can have the keys now";
    // Events after the window is gone reach nothing.
    fake::closeWindow();
    fake::resizeClient(100, 100);
    fake::pressHotkey(kKeyJ);
    // Still one after the second close, so the release isn't repeated. The empty list of hide
    // calls shows that the hotkey no longer starts a capture.
    EXPECT_EQ(fake::callsStartingWith("hotkey release").size(), 1u);
    EXPECT_TRUE(fake::callsStartingWith("hide").empty());
}

} // namespace
} // namespace viewer_test
