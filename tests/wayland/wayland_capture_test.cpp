// The wlroots capture provider on a real compositor (run by sway_session.sh): the monitor
// table is sway's outputs in its order, and the desktop and monitor grabs show each output's
// known colour at its place, upright, black where no output is, and a later grab shows
// what the outputs show then.
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/linux/capture_provider.h"
#include "platform/wayland/screen_wayland.h"
#include "tests/capture/bmp_reading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ExpectedOutput {
    int32_t x, y, w, h;
    uint32_t colour;
};

std::vector<ExpectedOutput> expectedOutputs() {
    std::vector<ExpectedOutput> outputs;
    const char* text = std::getenv("QV_OUTPUTS");
    std::stringstream all(text ? text : "");
    std::string one;
    while (std::getline(all, one, ';')) {
        ExpectedOutput o{};
        unsigned colour = 0;
        if (std::sscanf(one.c_str(), "%d,%d,%d,%d,%x", &o.x, &o.y, &o.w, &o.h, &colour) == 5) {
            o.colour = colour;
            outputs.push_back(o);
        }
    }
    return outputs;
}

struct Marker {
    int output = -1, size = 0;
    uint32_t colour = 0;
};

Marker expectedMarker() {
    Marker m;
    const char* text = std::getenv("QV_MARKER");
    unsigned colour = 0;
    if (text && std::sscanf(text, "%d,%d,%x", &m.output, &m.size, &colour) == 3)
        m.colour = colour;
    else
        m.output = -1;
    return m;
}

class WaylandCapture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string detail;
        ASSERT_EQ(platform::wayland::connect(detail), platform::wayland::ConnectResult::Ready)
            << detail;
        platform::session::installCapture(platform::wayland::captureProvider());
        enumerateMonitors(nullptr);
    }

    // The colour an upright output pixel must show: the marker in its corner, else the fill.
    static uint32_t colourAt(size_t output, int32_t x, int32_t y) {
        const Marker m = expectedMarker();
        if (m.output == static_cast<int>(output) && x < m.size && y < m.size)
            return m.colour;
        return expectedOutputs()[output].colour;
    }

    // Samples of one output's upright pixels: the corners, the middle and the marker's edge.
    static std::vector<std::pair<int32_t, int32_t>> samples(const ExpectedOutput& o) {
        return {{0, 0},   {o.w - 1, 0}, {0, o.h - 1}, {o.w - 1, o.h - 1}, {o.w / 2, o.h / 2},
                {63, 63}, {64, 64},     {64, 0}};
    }
};

TEST_F(WaylandCapture, MonitorTableIsTheOutputsInOrder) {
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    ASSERT_FALSE(outputs.empty()) << "QV_OUTPUTS is not set: run through sway_session.sh";
    ASSERT_EQ(monitorTable.size(), outputs.size());
    int32_t right = 0, bottom = 0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(monitorTable[i].left, outputs[i].x);
        EXPECT_EQ(monitorTable[i].top, outputs[i].y);
        EXPECT_EQ(monitorTable[i].width, outputs[i].w);
        EXPECT_EQ(monitorTable[i].height, outputs[i].h);
        right = std::max(right, outputs[i].x + outputs[i].w);
        bottom = std::max(bottom, outputs[i].y + outputs[i].h);
    }
    EXPECT_EQ(desktopExtent.right, right);
    EXPECT_EQ(desktopExtent.bottom, bottom);
    EXPECT_EQ(platform::currentDisplayBitCount(), 32);
}

TEST_F(WaylandCapture, DesktopGrabComposesEveryOutputAtItsPlace) {
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    const BmpImage bmp = grabDesktop();
    const testbmp::BmpView view(bmp);
    ASSERT_TRUE(view.hasHeaders());
    ASSERT_EQ(view.width(), desktopExtent.right);
    ASSERT_EQ(view.height(), desktopExtent.bottom);
    ASSERT_EQ(view.bitCount(), 32);
    for (size_t i = 0; i < outputs.size(); ++i)
        for (const auto& [x, y] : samples(outputs[i])) {
            SCOPED_TRACE(testing::Message() << "output " << i << " at " << x << "," << y);
            EXPECT_EQ(view.pixel(outputs[i].x + x, outputs[i].y + y), colourAt(i, x, y));
        }
    // Below the shorter output no output shows anything: black.
    const ExpectedOutput& second = outputs.at(1);
    if (second.h < view.height()) {
        EXPECT_EQ(view.pixel(second.x + 5, view.height() - 1), 0u);
    }
}

TEST_F(WaylandCapture, MonitorGrabCopiesThatOutputUpright) {
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    for (size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "monitor " << i + 1);
        const BmpImage bmp = grabMonitor(monitorTable[i]);
        const testbmp::BmpView view(bmp);
        ASSERT_TRUE(view.hasHeaders());
        ASSERT_EQ(view.width(), outputs[i].w);
        ASSERT_EQ(view.height(), outputs[i].h);
        for (const auto& [x, y] : samples(outputs[i])) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(view.pixel(x, y), colourAt(i, x, y));
        }
    }
}

TEST_F(WaylandCapture, GrabsAtOtherDepthsConvert) {
    // 24 bits: the same colours; 16 bits: 5-5-5 words of them.
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    const BmpImage bmp24 = grabMonitor(monitorTable[0], 24);
    const testbmp::BmpView view24(bmp24);
    ASSERT_EQ(view24.bitCount(), 24);
    EXPECT_EQ(view24.pixel(outputs[0].w / 2, outputs[0].h / 2), outputs[0].colour);
    const BmpImage bmp16 = grabMonitor(monitorTable[0], 16);
    const testbmp::BmpView view16(bmp16);
    ASSERT_EQ(view16.bitCount(), 16);
    const uint32_t c = outputs[0].colour;
    const uint32_t word = (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
    EXPECT_EQ(view16.pixel(outputs[0].w / 2, outputs[0].h / 2), word);
}

// Each output keeps its screen-copy buffer from one grab to the next: a later grab must show
// what the output shows then, not what the buffer held before.
TEST_F(WaylandCapture, LaterGrabsShowTheNewPicture) {
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    ASSERT_FALSE(outputs.empty());
    const ExpectedOutput& first = outputs[0];
    auto middleColour = [&first] {
        const BmpImage bmp = grabDesktop();
        const testbmp::BmpView view(bmp);
        return view.hasHeaders() ? view.pixel(first.x + first.w / 2, first.y + first.h / 2)
                                 : 0xFFFFFFFFu;
    };
    // The background is drawn by a client of sway's: the new colour comes a little later.
    auto showsWithin = [&middleColour](uint32_t colour) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint32_t seen = middleColour();
        while (seen != colour && std::chrono::steady_clock::now() < deadline)
            seen = middleColour();
        return seen;
    };
    auto setBackground = [](uint32_t colour) {
        char command[96];
        std::snprintf(command, sizeof command,
                      "swaymsg output HEADLESS-1 bg '#%06X' solid_color >/dev/null", colour);
        return std::system(command);
    };
    ASSERT_EQ(middleColour(), first.colour);
    const uint32_t changed = 0xFF8000;
    ASSERT_EQ(setBackground(changed), 0);
    EXPECT_EQ(showsWithin(changed), changed);
    ASSERT_EQ(setBackground(first.colour), 0);
    EXPECT_EQ(showsWithin(first.colour), first.colour);
}

} // namespace
