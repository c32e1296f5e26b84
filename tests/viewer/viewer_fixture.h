// A fresh fake screen, window, shell and clipboard and a fresh core state for every test,
// and the user's ways of starting the program and choosing menu items.
#pragma once

#include "platform/common/entry.h"
#include "platform/fake/fake_export.h"
#include "platform/fake/fake_screen.h"
#include "platform/fake/fake_window.h"
#include "viewer/core_state.h"
#include "viewer/main_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace viewer_test {

using platform::Control;
using platform::ScreenRect;
using platform::Timer;
using Action = platform::common::ScrollAction;

// Two monitors side by side: 1920 x 1080 primary, 1280 x 1024 to its right.
inline const std::vector<ScreenRect> kTwoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};

// Two small monitors, for tests where the sizes do not matter (big canvases are slow
// under Wine).
inline const std::vector<ScreenRect> kSmallMonitors = {{0, 0, 320, 200}, {320, 0, 576, 180}};

// A control's place and size as the fake shows it.
struct Box {
    int left, top, width, height;
    bool operator==(const Box&) const = default;
};

inline Box box(Control c) {
    const fake::ControlView& v = fake::control(c);
    return {v.left, v.top, v.width, v.height};
}

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << ", " << b.top << ") " << b.width << " x " << b.height;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::resetWindow();
        fake::resetScreen();
        fake::resetShell();
        fake::resetClipboard();
        core::resetState();
    }

    void TearDown() override {
        fake::dispatchPending();
        EXPECT_EQ(fake::window().livePictures, 0) << "a picture was not unloaded";
    }

    // Between the rows of a table test: what TearDown checks holds for the row just run,
    // and the next row starts from the state SetUp makes (a subclass's too).
    void nextRow() {
        TearDown();
        SetUp();
    }

    // Starts the program on these monitors with this client area (the client size the
    // fake reports; the start-up itself writes nothing to it).
    static void start(const std::vector<ScreenRect>& monitors = {{0, 0, 1920, 1080}},
                      platform::Size client = {806, 638}) {
        fake::screen().monitors = monitors;
        fake::window().client = client;
        startViewer();
    }

    // The user right-clicks the canvas and picks `item`; the main loop then delivers it.
    static void choose(platform::MenuItemId item) {
        fake::window().popupChoice = item;
        fake::rightClick(Control::画板2);
        fake::dispatchPending();
    }

    static bool checked(platform::MenuItemId item) { return platform::menuChecked(item); }
    static int period(Timer t) { return platform::timerPeriod(t); }
};

} // namespace viewer_test
