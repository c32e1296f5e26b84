// The capture hotkey: the fallback from J to L to none with its texts and message, the
// capture sequence's order (also with a second press inside it), and its release.
#include "viewer_fixture.h"

#include "viewer/capture_hotkey.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace viewer_test {
namespace {

using Lines = std::vector<std::string>;

TEST_F(ViewerTest, HotkeyFallsBackFromJToLToNone) {
    struct Case {
        const char* name;
        std::vector<uint32_t> held;
        uint32_t capturingKey; // 0: none
        const char* title;
        const char* hint;
        bool messageBox;
    };
    const Case cases[] = {
        {"J free", {}, kKeyJ, kTitleWithHotkeyJ, kHintWithHotkeyJ, false},
        {"J taken", {kKeyJ}, kKeyL, kTitleWithHotkeyL, kHintWithHotkeyL, false},
        {"J and L taken", {kKeyJ, kKeyL}, 0, kTitleWithoutHotkey, kHintWithHotkeyL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        fake::window().keysHeldElsewhere = c.held;
        start(kSmallMonitors);
        EXPECT_EQ(fake::window().title, c.title);
        EXPECT_EQ(fake::window().labelText, c.hint);
        EXPECT_EQ(core::state().hotkeyId != 0, c.capturingKey != 0);
        // Ctrl (2) + Alt (1), J first.
        const Lines registrations = fake::callsStartingWith("hotkey register");
        ASSERT_FALSE(registrations.empty());
        EXPECT_TRUE(registrations[0].ends_with(" 3 74 ok") ||
                    registrations[0].ends_with(" 3 74 taken"));
        if (registrations.size() > 1) {
            EXPECT_NE(registrations[1].find(" 3 76 "), std::string::npos);
        }
        EXPECT_EQ(registrations.size(), c.capturingKey == kKeyJ ? 1u : 2u);

        ASSERT_EQ(fake::window().messageBoxes.size(), c.messageBox ? 1u : 0u);
        if (c.messageBox) {
            const fake::MessageBoxRecord& box = fake::window().messageBoxes[0];
            EXPECT_EQ(box.text, "快捷键注册失败,无法快捷截图");
            EXPECT_EQ(box.caption, "信息：");
            EXPECT_EQ(box.icon, platform::MessageIcon::Error);
            EXPECT_FALSE(box.windowShown) << "the box comes before the window";
            // The title loses its hint only after the box was closed.
            const auto& calls = fake::window().calls;
            const auto lineAt = [&calls](const std::string& line) {
                return std::find(calls.begin(), calls.end(), line) - calls.begin();
            };
            const auto boxAt = lineAt("message box 快捷键注册失败,无法快捷截图");
            EXPECT_LT(lineAt("title " + std::string(kTitleWithHotkeyL)), boxAt);
            EXPECT_LT(lineAt("label " + std::string(kHintWithHotkeyL)), boxAt);
            EXPECT_EQ(lineAt("title " + std::string(kTitleWithoutHotkey)), boxAt + 1);
        }

        // Only the registered combination captures.
        for (uint32_t key : {kKeyJ, kKeyL}) {
            fake::clearCalls();
            fake::pressHotkey(key);
            EXPECT_EQ(fake::findCall("hide") >= 0, key == c.capturingKey) << key;
        }
    }
}

TEST_F(ViewerTest, CaptureRunsPauseHideGrabResetShowInOrder) {
    start(kTwoMonitors);
    choose(menu::开始);
    fake::userScroll(Control::横向滚动条1, Action::ThumbMove, 900);
    fake::userScroll(Control::纵向滚动条1, Action::ThumbMove, 300);
    fake::clearCalls();
    fake::pressHotkey(kKeyJ);

    const std::vector<std::string> steps = {
        "timer 时钟2 stop",          // pause
        "visible 标签1 0",           // hide the hint
        "hide",                      // hide the window
        "process events",            // let the desktop repaint
        "load picture 3200x1080",    // grab the selection
        "draw 0 0 3200 1080 smooth", // over the whole canvas
        "scroll 横向滚动条1 2410 0", // positions to 0
        "scroll 纵向滚动条1 458 0",
        "geometry 画板2 -900 0 3200 1080", // canvas top, then left
        "geometry 画板2 0 0 3200 1080",
        "show",
    };
    int at = -1;
    for (const std::string& step : steps) {
        const int next = fake::findCall(step, at + 1);
        EXPECT_GT(next, at) << step;
        at = std::max(at, next);
    }
    EXPECT_EQ(fake::window().calls.back(), "show");
    EXPECT_TRUE(fake::callsStartingWith("geometry 横向滚动条1").empty()) << "no layout";
    EXPECT_TRUE(fake::window().shown);
    EXPECT_TRUE(checked(menu::暂停));
    EXPECT_FALSE(checked(menu::开始));
    EXPECT_EQ(period(Timer::时钟1) + period(Timer::时钟2), 0);
    EXPECT_EQ(fake::scrollBar(Control::横向滚动条1).thumb, 0);
    EXPECT_EQ(platform::scrollPosition(Control::纵向滚动条1), 0);
}

TEST_F(ViewerTest, CaptureGrabsOnlyTheSelectedMonitorAndKeepsTheMode) {
    start(kTwoMonitors);
    choose(menu::按比例调整);
    choose(menu::显示器1 + 1);
    const int canvasWidth = fake::control(Control::画板2).width;
    fake::clearCalls();
    fake::pressHotkey(kKeyJ);
    EXPECT_EQ(fake::callsStartingWith("load picture"), Lines{"load picture 1280x1024"});
    EXPECT_EQ(fake::control(Control::画板2).width, canvasWidth);
    EXPECT_EQ(fake::window().canvas.at(0, 0), fake::screenPointColour(1920, 0));
}

TEST_F(ViewerTest, ASecondPressInsideTheEventProcessingRunsItsWholeSequenceFirst) {
    start(kSmallMonitors);
    // Holding the keys: the repeat is already queued when the first capture processes
    // pending events.
    fake::post([] { fake::pressHotkey(kKeyJ); });
    fake::clearCalls();
    fake::pressHotkey(kKeyJ);

    Lines seen;
    for (const std::string& line : fake::window().calls)
        if (line == "hide" || line == "show" || line == "process events" ||
            line.starts_with("load picture"))
            seen.push_back(line);
    const Lines expected = {
        "hide",
        "process events", // outer
        "hide",
        "process events",
        "load picture 576x200",
        "show", // inner, complete
        "load picture 576x200",
        "show", // outer resumes
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(fake::window().shown);
}

TEST_F(ViewerTest, CaptureWithAFailedGrabShowsTheWindowAgainWithTheOldPicture) {
    start(kSmallMonitors);
    choose(menu::手动刷新);
    const fake::Image before = fake::window().canvas;
    fake::screen().failCopies = true;
    fake::pressHotkey(kKeyJ);
    EXPECT_TRUE(fake::window().canvas == before);
    EXPECT_TRUE(fake::window().shown);
    EXPECT_TRUE(fake::window().messageBoxes.empty());
}

TEST_F(ViewerTest, PressDuringAMessageBoxRunsTheCaptureThere) {
    start(kSmallMonitors);
    fake::window().whileMessageBoxOpen = [](const fake::MessageBoxRecord&) {
        fake::pressHotkey(kKeyJ);
    };
    choose(menu::关于);
    ASSERT_EQ(fake::window().messageBoxes.size(), 1u);
    EXPECT_GT(fake::findCall("load picture"), fake::findCall("message box"));
    EXPECT_TRUE(fake::window().shown);
}

TEST(HotkeyText, WritesTheDesktopsKeysAsTheTitleDoes) {
    struct Case {
        const char* words;
        const char* text;
    };
    const Case cases[] = {
        {"Ctrl+Alt+J", "CTRL + ALT + J"},
        {"CTRL+ALT+j", "CTRL + ALT + J"},
        {" Meta + Shift + S ", "META + SHIFT + S"},
        {"F12", "F12"},
        // GTK's accelerator notation (GNOME 48 and 50), after a word or none.
        {"Press <Control><Alt>j", "CTRL + ALT + J"},
        {"<Control><Alt>j", "CTRL + ALT + J"},
        {"  Drücken Sie <Primary><Shift>F12 ", "CTRL + SHIFT + F12"},
        {"<Super>l", "SUPER + L"},
        // Neither: the desktop's words as they stand.
        {"Press Ctrl+Alt+J", "Press Ctrl+Alt+J"},
        {"Ctrl+", "Ctrl+"},
        {"Ctrl++", "Ctrl++"},
        {"Press <Control><Alt>", "Press <Control><Alt>"},
        {"Press <Control><Hyperspace>j", "Press <Control><Hyperspace>j"},
        {"Press <Control j", "Press <Control j"},
        {"Press<Control>j", "Press<Control>j"},
        {"Press <Control><Alt>j now", "Press <Control><Alt>j now"},
        {"j", "J"},
        {"⌃⌥J", "⌃⌥J"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hotkeyText(c.words), c.text) << c.words;
    // The texts at creation and with L are these texts of their combinations.
    EXPECT_EQ(titleWithHotkey("CTRL + ALT + J"), kTitleWithHotkeyJ);
    EXPECT_EQ(hintWithHotkey("CTRL + ALT + J"), kHintWithHotkeyJ);
    EXPECT_EQ(titleWithHotkey("CTRL + ALT + L"), kTitleWithHotkeyL);
    EXPECT_EQ(hintWithHotkey("CTRL + ALT + L"), kHintWithHotkeyL);
}

// A desktop that decides the binding (the GlobalShortcuts portal) may bind another
// combination than the one asked for: the title and the hint name the one it reports, then
// and whenever it changes it; a withdrawn binding leaves the title without a hotkey.
TEST_F(ViewerTest, TitleNamesTheCombinationTheDesktopBound) {
    struct Case {
        const char* name;
        std::vector<uint32_t> held;
        std::map<uint32_t, std::string> bound;
        const char* title;
        const char* hint;
    };
    const Case cases[] = {
        {"J as asked", {}, {{kKeyJ, "Ctrl+Alt+J"}}, kTitleWithHotkeyJ, kHintWithHotkeyJ},
        {"another for J",
         {},
         {{kKeyJ, "Meta+Shift+S"}},
         "Quenvale - 多显示器截屏  同时按下 META + SHIFT + S 截图",
         "点击右键打开操作菜单\r\n按META + SHIFT + S 可以隐藏窗口并截屏"},
        {"another for L",
         {kKeyJ},
         {{kKeyL, "Alt+F9"}},
         "Quenvale - 多显示器截屏  同时按下 ALT + F9 截图",
         "点击右键打开操作菜单\r\n按ALT + F9 可以隐藏窗口并截屏"},
        {"GNOME's words",
         {},
         {{kKeyJ, "Press <Control><Alt>j"}},
         kTitleWithHotkeyJ,
         kHintWithHotkeyJ},
        {"words, not keys",
         {},
         {{kKeyJ, "Press Ctrl+Alt+J"}},
         "Quenvale - 多显示器截屏  同时按下 Press Ctrl+Alt+J 截图",
         "点击右键打开操作菜单\r\n按Press Ctrl+Alt+J 可以隐藏窗口并截屏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        fake::window().keysHeldElsewhere = c.held;
        fake::window().desktopTriggers = c.bound;
        start(kSmallMonitors);
        EXPECT_EQ(fake::window().title, c.title);
        EXPECT_EQ(fake::window().labelText, c.hint);
        EXPECT_TRUE(fake::window().messageBoxes.empty());
    }

    // Later changes of the binding, then its withdrawal.
    nextRow();
    start(kSmallMonitors);
    EXPECT_EQ(fake::window().title, kTitleWithHotkeyJ);
    fake::rebindHotkey(kKeyJ, "Ctrl+Shift+P");
    EXPECT_EQ(fake::window().title, "Quenvale - 多显示器截屏  同时按下 CTRL + SHIFT + P 截图");
    EXPECT_EQ(fake::window().labelText,
              "点击右键打开操作菜单\r\n按CTRL + SHIFT + P 可以隐藏窗口并截屏");
    fake::rebindHotkey(kKeyJ, "Ctrl+Alt+J");
    EXPECT_EQ(fake::window().title, kTitleWithHotkeyJ);
    fake::withdrawHotkey(kKeyJ);
    EXPECT_EQ(fake::window().title, kTitleWithoutHotkey);
    EXPECT_TRUE(fake::window().messageBoxes.empty()) << "a withdrawal is no failed registration";
}

// A desktop that answers a registration later (the GlobalShortcuts portal, where the user
// may decide in a dialog) takes it at once and may refuse it afterwards: the program then
// goes on as if the key had been taken at start-up, from J to L to the failure message.
TEST_F(ViewerTest, ALateRefusalFallsBackAsATakenKeyDoes) {
    struct Case {
        const char* name;
        std::vector<uint32_t> held;    // taken at once
        std::vector<uint32_t> refused; // refused later, in this order
        uint32_t capturingKey;         // 0: none
        const char* title;
        bool messageBox;
    };
    const Case cases[] = {
        {"J refused, L free", {}, {kKeyJ}, kKeyL, kTitleWithHotkeyL, false},
        {"J refused, L taken", {kKeyL}, {kKeyJ}, 0, kTitleWithoutHotkey, true},
        {"J and L refused", {}, {kKeyJ, kKeyL}, 0, kTitleWithoutHotkey, true},
        {"J taken, L refused", {kKeyJ}, {kKeyL}, 0, kTitleWithoutHotkey, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        fake::window().keysHeldElsewhere = c.held;
        start(kSmallMonitors);
        EXPECT_TRUE(fake::window().messageBoxes.empty());
        std::string titleWhileTold;
        fake::window().whileMessageBoxOpen = [&titleWhileTold](const fake::MessageBoxRecord&) {
            titleWhileTold = fake::window().title;
        };
        for (uint32_t key : c.refused)
            fake::refuseHotkey(key);
        EXPECT_EQ(fake::window().title, c.title);
        EXPECT_EQ(fake::window().labelText, kHintWithHotkeyL);
        ASSERT_EQ(fake::window().messageBoxes.size(), c.messageBox ? 1u : 0u);
        if (c.messageBox) {
            EXPECT_EQ(fake::window().messageBoxes[0].text, "快捷键注册失败,无法快捷截图");
            // The window is on the screen: while the message says that there is no hotkey,
            // its title names none either.
            EXPECT_EQ(titleWhileTold, kTitleWithoutHotkey);
        }
        EXPECT_EQ(core::state().hotkeyId != 0, c.capturingKey != 0);
        // Only the combination still held captures.
        for (uint32_t key : {kKeyJ, kKeyL}) {
            fake::clearCalls();
            fake::pressHotkey(key);
            EXPECT_EQ(fake::findCall("hide") >= 0, key == c.capturingKey) << key;
        }
    }
}

TEST_F(ViewerTest, ReleaseHappensAlsoWithoutAHotkeyAndFreesTheKeys) {
    struct Case {
        std::vector<uint32_t> held;
        size_t releasedByBackend;
    };
    for (const Case& c : {Case{{}, 1}, Case{{kKeyJ}, 1}, Case{{kKeyJ, kKeyL}, 0}}) {
        nextRow();
        fake::window().keysHeldElsewhere = c.held;
        start(kSmallMonitors);
        fake::clearCalls();
        fake::closeWindow();
        // Releasing identifier 0 fails without reaching the system.
        EXPECT_EQ(fake::callsStartingWith("hotkey release").size(), c.releasedByBackend);
        EXPECT_TRUE(fake::window().hotkeys.empty());
    }
}

} // namespace
} // namespace viewer_test
