// The table of handlers that the core hands platform/common at start-up, on the fake: every
// event reaches its handler only while the window is open, and the guard around every
// event keeps an exception that escapes a handler from going further than that event.
#include "viewer_fixture.h"

#include "platform/common/last_error.h"
#include "platform/hotkey.h"
#include "viewer/context_menu.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace viewer_test {
namespace {

using platform::common::CoreHandlers;

// What the test's handlers heard, in order, and which of them throws next (once).
std::vector<std::string> heard;
std::string throwNextIn;
bool throwNonStandard = false;

void handle(const char* name) {
    heard.push_back(name);
    if (throwNextIn != name)
        return;
    throwNextIn.clear();
    if (throwNonStandard)
        throw 7;
    throw std::runtime_error(std::string("failed in ") + name);
}

int32_t hotkey = 0;

const CoreHandlers kRecording{
    .onWindowCreated =
        [] {
            // What the events below need to reach a handler: a running timer, a registered
            // hotkey and scroll bars that can move.
            hotkey = platform::registerHotkey(platform::kModControl | platform::kModAlt, 74);
            platform::setTimerPeriod(Timer::时钟1, 100);
            platform::setScrollMaximum(Control::横向滚动条1, 50);
            platform::setScrollMaximum(Control::纵向滚动条1, 50);
            handle("onWindowCreated");
        },
    .applyLayout = [] { handle("applyLayout"); },
    .showContextMenu = [] { handle("showContextMenu"); },
    .onMenuItemChosen = [](platform::MenuItemId) { handle("onMenuItemChosen"); },
    .onTimerTick = [](Timer) { handle("onTimerTick"); },
    .onCaptureHotkey = [](int32_t, int32_t) { handle("onCaptureHotkey"); },
    .releaseCaptureHotkey = [] { handle("releaseCaptureHotkey"); },
    .onHotkeyRebound = [](int32_t) { handle("onHotkeyRebound"); },
    .onHotkeyRefused = [](int32_t) { handle("onHotkeyRefused"); },
    .onHorizontalScroll = [] { handle("onHorizontalScroll"); },
    .onVerticalScroll = [] { handle("onVerticalScroll"); },
};

// Each event as a backend reports it, and the handler it must reach.
struct Event {
    const char* handler;
    void (*fire)();
};
const Event kEvents[] = {
    {"applyLayout", [] { fake::resizeClient(700, 500); }},
    {"showContextMenu", [] { fake::rightClick(Control::画板2); }},
    {"onMenuItemChosen", [] { platform::common::onMenuCommand(menu::手动刷新); }},
    {"onTimerTick", [] { platform::common::onNativeTimerTick(Timer::时钟1); }},
    {"onCaptureHotkey", [] { platform::common::onHotkeyPressed(hotkey); }},
    {"onHotkeyRebound", [] { platform::common::onHotkeyRebound(hotkey); }},
    // Alternating directions, so that every scroll changes the position.
    {"onHorizontalScroll",
     [] {
         const bool atStart = platform::scrollPosition(Control::横向滚动条1) == 0;
         fake::userScroll(Control::横向滚动条1, atStart ? Action::ToEnd : Action::ToStart);
     }},
    {"onVerticalScroll",
     [] {
         const bool atStart = platform::scrollPosition(Control::纵向滚动条1) == 0;
         fake::userScroll(Control::纵向滚动条1, atStart ? Action::ToEnd : Action::ToStart);
     }},
};

class CoreHandlersTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // No window of an earlier test is open any more: no handler of it is called.
        platform::common::onMainWindowDestroying();
        heard.clear();
        throwNextIn.clear();
        throwNonStandard = false;
        platform::common::clearLastError();
    }

    // A fresh window each time: the hotkey of the one before is still held on the fake.
    static void open() {
        fake::resetWindow();
        platform::common::openMainWindow(mainWindowDescription(), kRecording);
        heard.clear();
    }
};

TEST_F(CoreHandlersTest, EventsReachTheirHandlerOnlyWhileTheWindowIsOpen) {
    for (const Event& e : kEvents)
        e.fire();
    EXPECT_TRUE(heard.empty()) << "an event before the window was built reached " << heard[0];

    platform::common::openMainWindow(mainWindowDescription(), kRecording);
    EXPECT_EQ(heard, (std::vector<std::string>{"onWindowCreated", "applyLayout"}));
    for (const Event& e : kEvents) {
        SCOPED_TRACE(e.handler);
        heard.clear();
        e.fire();
        EXPECT_EQ(heard, std::vector<std::string>{e.handler});
    }

    heard.clear();
    fake::closeWindow();
    fake::closeWindow(); // a second destroy event: the hotkey is released once
    EXPECT_EQ(heard, std::vector<std::string>{"releaseCaptureHotkey"});

    // The timer, the hotkey and the bars are still there: only the closed window holds the
    // events back.
    heard.clear();
    for (const Event& e : kEvents)
        e.fire();
    EXPECT_TRUE(heard.empty()) << "an event after the window was destroyed reached " << heard[0];
}

TEST_F(CoreHandlersTest, AnEmptyEntryIsAnEventWithoutHandler) {
    CoreHandlers none; // no handler at all
    platform::common::openMainWindow(mainWindowDescription(), none);
    EXPECT_TRUE(fake::window().shown);
    fake::resizeClient(700, 500);
    fake::rightClick(Control::画板2);
    platform::common::onMenuCommand(menu::手动刷新);
    fake::closeWindow();
    EXPECT_FALSE(platform::common::lastError().has_value());
}

TEST_F(CoreHandlersTest, AThrowingHandlerEndsOnlyItsEventAndTheErrorIsKept) {
    for (bool nonStandard : {false, true})
        for (const Event& e : kEvents) {
            SCOPED_TRACE(std::string(e.handler) + (nonStandard ? ", not std::exception" : ""));
            open();
            platform::common::clearLastError();
            throwNextIn = e.handler;
            throwNonStandard = nonStandard;

            e.fire(); // returns: nothing escapes the entry point
            EXPECT_EQ(heard, std::vector<std::string>{e.handler});
            const auto& error = platform::common::lastError();
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->where, e.handler);
            EXPECT_EQ(error->code, 0);
            EXPECT_EQ(error->text, nonStandard ? "an exception that is no std::exception"
                                               : std::string("failed in ") + e.handler);

            // The next event of the same kind is handled as usual.
            heard.clear();
            e.fire();
            EXPECT_EQ(heard, std::vector<std::string>{e.handler});
            fake::closeWindow();
        }
}

TEST_F(CoreHandlersTest, AThrowingStartUpHandlerStillShowsTheWindow) {
    throwNextIn = "onWindowCreated";
    platform::common::openMainWindow(mainWindowDescription(), kRecording);
    EXPECT_EQ(heard, (std::vector<std::string>{"onWindowCreated", "applyLayout"}));
    EXPECT_TRUE(fake::window().shown);
    ASSERT_TRUE(platform::common::lastError().has_value());
    EXPECT_EQ(platform::common::lastError()->where, "onWindowCreated");
}

TEST_F(CoreHandlersTest, AnEventHandledInsideAHandlerThrowsOnlyOutOfItself) {
    // A refresh processes pending events; a tick waiting there throws. The outer handler
    // goes on after processPendingEvents, as after any other event.
    static const CoreHandlers kNesting = [] {
        CoreHandlers h = kRecording;
        h.onMenuItemChosen = [](platform::MenuItemId) {
            handle("onMenuItemChosen");
            fake::post([] { platform::common::onNativeTimerTick(Timer::时钟1); });
            platform::processPendingEvents();
            handle("after the pending events");
        };
        return h;
    }();
    platform::common::openMainWindow(mainWindowDescription(), kNesting);
    heard.clear();
    throwNextIn = "onTimerTick";
    platform::common::onMenuCommand(menu::手动刷新);
    EXPECT_EQ(heard, (std::vector<std::string>{"onMenuItemChosen", "onTimerTick",
                                               "after the pending events"}));
    ASSERT_TRUE(platform::common::lastError().has_value());
    EXPECT_EQ(platform::common::lastError()->where, "onTimerTick");
}

} // namespace
} // namespace viewer_test
