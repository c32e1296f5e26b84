// The wlroots capture provider on a real compositor (run inside tests/harness/sway.sh, on
// sway or labwc): the grabs go through the protocol the row expects (QV_CAPTURE_PROTOCOL),
// the monitor table is the compositor's outputs in its order, and the desktop and monitor
// grabs show each output's known picture (a background with coloured corner squares) at its
// place, upright, black where no output is; grabs of a still desktop follow one another
// without waiting for it to change, and a later grab shows what the outputs show then.
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/providers/capture_provider.h"
#include "platform/wayland/screen_wayland.h"
#include "tests/capture/bmp_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One output as the harness laid it out: its place in the layout and its upright size in
// its own pixels (the same at scale 1), and its background.
struct ExpectedOutput {
    std::string name;
    int32_t x, y, w, h;
    uint32_t colour;
};

// The harness's pictures: backgrounds by output, then the corner squares' colours (top-left,
// top-right, bottom-left, bottom-right) and their size.
struct Pictures {
    std::vector<uint32_t> backgrounds;
    std::array<uint32_t, 4> corners{};
    int32_t marker = 0;
};

std::vector<std::string> split(const char* text, char separator) {
    std::vector<std::string> parts;
    std::stringstream all(text ? text : "");
    std::string one;
    while (std::getline(all, one, separator))
        parts.push_back(one);
    return parts;
}

Pictures pictures() {
    Pictures p;
    const std::vector<std::string> parts = split(std::getenv("QV_SWAY_COLOURS"), ';');
    if (parts.size() != 3)
        return p;
    for (const std::string& c : split(parts[0].c_str(), ','))
        p.backgrounds.push_back(static_cast<uint32_t>(std::stoul(c, nullptr, 16)));
    const std::vector<std::string> corners = split(parts[1].c_str(), ',');
    for (size_t i = 0; i < p.corners.size() && i < corners.size(); ++i)
        p.corners[i] = static_cast<uint32_t>(std::stoul(corners[i], nullptr, 16));
    p.marker = std::stoi(parts[2]);
    return p;
}

std::vector<ExpectedOutput> expectedOutputs() {
    const Pictures p = pictures();
    const std::vector<std::string> places = split(std::getenv("QV_SWAY_OUTPUTS"), ';');
    const std::vector<std::string> pixels = split(std::getenv("QV_SWAY_PIXELS"), ';');
    std::vector<ExpectedOutput> outputs;
    for (size_t i = 0; i < places.size() && i < pixels.size() && i < p.backgrounds.size(); ++i) {
        ExpectedOutput o{};
        char name[32] = {}, again[32] = {};
        int32_t lw = 0, lh = 0;
        if (std::sscanf(places[i].c_str(), "%31[^,],%d,%d,%d,%d", name, &o.x, &o.y, &lw, &lh) !=
                5 ||
            std::sscanf(pixels[i].c_str(), "%31[^,],%d,%d", again, &o.w, &o.h) != 3)
            return {};
        o.name = name;
        o.colour = p.backgrounds[i];
        outputs.push_back(o);
    }
    return outputs;
}

// The monitor table the tests fill from the outputs.
Monitors table;

class WaylandCapture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string detail;
        ASSERT_EQ(platform::wayland::connect(detail), platform::wayland::ConnectResult::Ready)
            << detail;
        platform::session::installCapture(platform::wayland::captureProvider());
        table = {};
        enumerateMonitors(table, nullptr);
    }

    // The colour an upright output pixel must show: a corner square, else the background.
    static uint32_t colourAt(const ExpectedOutput& o, int32_t x, int32_t y) {
        const Pictures p = pictures();
        const bool left = x < p.marker, right = x >= o.w - p.marker;
        const bool top = y < p.marker, bottom = y >= o.h - p.marker;
        if (top && left)
            return p.corners[0];
        if (top && right)
            return p.corners[1];
        if (bottom && left)
            return p.corners[2];
        if (bottom && right)
            return p.corners[3];
        return o.colour;
    }

    // Samples of one output's upright pixels: every corner, the middle, and both sides of
    // the corner squares' edges (a picture turned the wrong way, or shifted by a pixel, puts
    // a square where the background should be).
    static std::vector<std::pair<int32_t, int32_t>> samples(const ExpectedOutput& o) {
        const int32_t m = pictures().marker;
        return {{0, 0},
                {o.w - 1, 0},
                {0, o.h - 1},
                {o.w - 1, o.h - 1},
                {o.w / 2, o.h / 2},
                {m - 1, m - 1},
                {m, m},
                {m, 0},
                {o.w - m, 0},
                {o.w - m - 1, 0},
                {0, o.h - m},
                {0, o.h - m - 1},
                {o.w - m, o.h - m}};
    }
};

// The protocol is the compositor's choice as much as the program's: a row that meant to prove
// one protocol must not pass through the other.
TEST_F(WaylandCapture, GrabsGoThroughTheExpectedProtocol) {
    const char* expected = std::getenv("QV_CAPTURE_PROTOCOL");
    ASSERT_NE(expected, nullptr) << "QV_CAPTURE_PROTOCOL names the protocol the row proves";
    ASSERT_NE(platform::wayland::captureProtocol(), nullptr);
    EXPECT_STREQ(platform::wayland::captureProtocol(), expected);
}

TEST_F(WaylandCapture, MonitorTableIsTheOutputsInOrder) {
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    ASSERT_FALSE(outputs.empty()) << "run inside tests/harness/sway.sh (QV_SWAY_* are not set)";
    ASSERT_EQ(table.monitorTable.size(), outputs.size());
    int32_t right = 0, bottom = 0;
    for (size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.monitorTable[i].left, outputs[i].x);
        EXPECT_EQ(table.monitorTable[i].top, outputs[i].y);
        EXPECT_EQ(table.monitorTable[i].width, outputs[i].w);
        EXPECT_EQ(table.monitorTable[i].height, outputs[i].h);
        right = std::max(right, outputs[i].x + outputs[i].w);
        bottom = std::max(bottom, outputs[i].y + outputs[i].h);
    }
    EXPECT_EQ(table.desktopExtent.right, right);
    EXPECT_EQ(table.desktopExtent.bottom, bottom);
    EXPECT_EQ(platform::currentDisplayBitCount(), 32);
}

TEST_F(WaylandCapture, DesktopGrabComposesEveryOutputAtItsPlace) {
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    const BmpImage bmp = grabDesktop(table.desktopExtent);
    const testbmp::BmpView view(bmp);
    ASSERT_TRUE(view.hasHeaders());
    ASSERT_EQ(view.width(), table.desktopExtent.right);
    ASSERT_EQ(view.height(), table.desktopExtent.bottom);
    ASSERT_EQ(view.bitCount(), 32);
    for (size_t i = 0; i < outputs.size(); ++i)
        for (const auto& [x, y] : samples(outputs[i])) {
            SCOPED_TRACE(testing::Message() << "output " << i << " at " << x << "," << y);
            EXPECT_EQ(view.pixel(outputs[i].x + x, outputs[i].y + y), colourAt(outputs[i], x, y));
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
        const BmpImage bmp = grabMonitor(table.monitorTable[i]);
        const testbmp::BmpView view(bmp);
        ASSERT_TRUE(view.hasHeaders());
        ASSERT_EQ(view.width(), outputs[i].w);
        ASSERT_EQ(view.height(), outputs[i].h);
        for (const auto& [x, y] : samples(outputs[i])) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(view.pixel(x, y), colourAt(outputs[i], x, y));
        }
    }
}

TEST_F(WaylandCapture, GrabsAtOtherDepthsConvert) {
    // 24 bits: the same colours; 16 bits: 5-5-5 words of them.
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    const BmpImage bmp24 = grabMonitor(table.monitorTable[0], 24);
    const testbmp::BmpView view24(bmp24);
    ASSERT_EQ(view24.bitCount(), 24);
    EXPECT_EQ(view24.pixel(outputs[0].w / 2, outputs[0].h / 2), outputs[0].colour);
    const BmpImage bmp16 = grabMonitor(table.monitorTable[0], 16);
    const testbmp::BmpView view16(bmp16);
    ASSERT_EQ(view16.bitCount(), 16);
    const uint32_t c = outputs[0].colour;
    const uint32_t word = (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
    EXPECT_EQ(view16.pixel(outputs[0].w / 2, outputs[0].h / 2), word);
}

// Nothing changes on the outputs between these grabs: each must come at the compositor's next
// frame, not wait for the picture to change (as a kept capture session's later frames may).
TEST_F(WaylandCapture, GrabsOfAStillDesktopFollowOneAnother) {
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    ASSERT_FALSE(outputs.empty());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const BmpImage bmp = grabMonitor(table.monitorTable[0]);
        const testbmp::BmpView view(bmp);
        ASSERT_TRUE(view.hasHeaders());
        EXPECT_EQ(view.pixel(outputs[0].w / 2, outputs[0].h / 2), outputs[0].colour);
    }
}

// Each output keeps its buffer from one grab to the next: a later grab must show what the
// output shows then, not what the buffer held before.
TEST_F(WaylandCapture, LaterGrabsShowTheNewPicture) {
    if (std::getenv("SWAYSOCK") == nullptr || *std::getenv("SWAYSOCK") == 0)
        GTEST_SKIP() << "the background is changed through sway's IPC, which labwc lacks";
    const std::vector<ExpectedOutput> outputs = expectedOutputs();
    ASSERT_FALSE(outputs.empty());
    const ExpectedOutput& first = outputs[0];
    auto middleColour = [&first] {
        const BmpImage bmp = grabDesktop(table.desktopExtent);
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
