// The capture core on a real X server: a private Xvfb (tests/harness/xvfb.sh) whose layout
// and depth come from the environment, known colours painted at known places, and every
// pixel of the grabs compared with what was painted.
#include "capture/bitmap_info.h"
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/x11/x11_connection.h"
#include "tests/capture/copy_into_old_memory.h"
#include "tests/integration/x11_paint.h"
#include "tests/x11/block_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testx11;

// The monitor table the tests fill from the real screen.
Monitors table;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The layouts of tests/harness/xvfb.sh, in the order the server reports their monitors
// (the primary one first), as left, top, height, width.
struct Layout {
    int32_t rootWidth, rootHeight;
    std::vector<MonitorRect> monitors;
};
const std::map<std::string, Layout> kLayouts = {
    {"one", {1920, 1080, {{0, 0, 1080, 1920}}}},
    {"two", {3200, 1080, {{0, 0, 1080, 1920}, {1920, 0, 1024, 1280}}}},
    {"three", {3200, 1848, {{1280, 0, 1080, 1920}, {0, 0, 1024, 1280}, {1280, 1080, 768, 1024}}}},
};

// Reads pixels of a BmpImage back, rows bottom-up as the file stores them.
struct BmpReader {
    const BmpImage& bmp;
    int32_t width = 0, height = 0, bitCount = 0, stride = 0;
    uint32_t offBits = 0;

    explicit BmpReader(const BmpImage& b) : bmp(b) {
        if (bmp.size() < 54)
            return;
        offBits = bmpformat::readLE32(&bmp[10]);
        width = static_cast<int32_t>(bmpformat::readLE32(&bmp[18]));
        height = static_cast<int32_t>(bmpformat::readLE32(&bmp[22]));
        bitCount = bmpformat::readLE16(&bmp[28]);
        stride = ((width * bitCount + 31) / 32) * 4;
    }

    // The pixel at (x, y) counted from the top-left corner of the picture.
    uint32_t at(int32_t x, int32_t y) const {
        const uint8_t* row = bmp.data() + offBits + size_t(height - 1 - y) * size_t(stride);
        return rowPixel(row, x, bitCount);
    }
};

// The painted scene and, for every root point, the colour a grab must show there: black
// outside every monitor, else the topmost painted rectangle.
class Scene {
public:
    Scene(const Layout& layout, std::vector<MonitorRect> monitors)
        : width_(layout.rootWidth), height_(layout.rootHeight),
          ids_(size_t(width_) * size_t(height_), Black) {
        // The places between monitors, which exist on the root but show on no monitor.
        add({0, 0, width_, height_, Magenta});
        const ColourId bases[] = {Red, Green, Blue};
        for (size_t i = 0; i < monitors.size(); ++i) {
            const MonitorRect& m = monitors[i];
            const ColourId base = bases[i % 3];
            add({m.left, m.top, m.width, m.height, base});
            // One-pixel corner marks of four colours: a shift, a mirror or rows taken
            // top-down all move one of them.
            add({m.left, m.top, 1, 1, White});
            add({m.left + m.width - 1, m.top, 1, 1, Yellow});
            add({m.left, m.top + m.height - 1, 1, 1, Cyan});
            add({m.left + m.width - 1, m.top + m.height - 1, 1, 1, bases[(i + 1) % 3]});
            // A block whose root pixels carry an alpha byte on a depth-24 root.
            add({m.left + m.width / 2 - 8, m.top + m.height / 2 - 8, 16, 16, White, 0x80});
        }
        std::vector<bool> shown(ids_.size(), false);
        for (const MonitorRect& m : monitors)
            for (int32_t y = m.top; y < m.top + m.height; ++y)
                for (int32_t x = m.left; x < m.left + m.width; ++x)
                    shown[size_t(y) * size_t(width_) + size_t(x)] = true;
        for (size_t i = 0; i < ids_.size(); ++i)
            if (!shown[i])
                ids_[i] = Black;
    }

    const std::vector<PaintRect>& rects() const { return rects_; }

    ColourId at(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return Black;
        return ids_[size_t(y) * size_t(width_) + size_t(x)];
    }

private:
    struct Fill {
        int32_t x, y, width, height;
        ColourId id;
        uint8_t alpha = 0;
    };
    void add(const Fill& f) {
        rects_.push_back({f.x, f.y, f.width, f.height, kColours[f.id].rgb, f.alpha});
        for (int32_t y = f.y; y < f.y + f.height; ++y)
            for (int32_t x = f.x; x < f.x + f.width; ++x)
                ids_[size_t(y) * size_t(width_) + size_t(x)] = f.id;
    }

    int32_t width_, height_;
    std::vector<ColourId> ids_;
    std::vector<PaintRect> rects_;
};

// The picture depth the display's depth gives: bits per pixel of the root's pixmaps.
int32_t bitsPerPixelOfDepth(int depth) {
    if (depth > 16)
        return 32;
    if (depth > 8)
        return 16;
    return depth > 4 ? 8 : depth;
}

class X11Capture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto found = kLayouts.find(env("QV_XVFB_LAYOUT"));
        if (found == kLayouts.end() || env("DISPLAY").empty())
            return;
        layout_ = found->second;
        // Without RandR the server describes no monitors: the root is the only one.
        if (env("QV_XVFB_RANDR") == "0")
            layout_.monitors = {{0, 0, layout_.rootHeight, layout_.rootWidth}};
        depth_ = std::atoi(env("QV_XVFB_DEPTH").c_str());
        scene_ = std::make_unique<Scene>(layout_, layout_.monitors);
        painter_ = std::make_unique<X11Painter>();
        painted_ = painter_->paint(scene_->rects(), paintError_);
        table = {};
        enumerateMonitors(table, nullptr);
    }
    static void TearDownTestSuite() {
        painter_.reset();
        scene_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(scene_) << "run through tests/harness/xvfb.sh, which sets DISPLAY and "
                               "QV_XVFB_LAYOUT (one, two or three)";
        ASSERT_TRUE(painted_) << paintError_;
    }

    // Compares every pixel of a grab of the screen area at (left, top) with the scene.
    static void expectPicture(const BmpImage& bmp, int32_t left, int32_t top, int32_t width,
                              int32_t height, int32_t bitCount) {
        const int32_t tableBytes = bitCount <= 8 ? 4 << bitCount : 0;
        const int64_t stride = ((int64_t(width) * bitCount + 31) / 32) * 4;
        ASSERT_EQ(bmp.size(), size_t(54 + tableBytes + stride * height));
        const BmpReader r(bmp);
        EXPECT_EQ(bmp[0], 0x42);
        EXPECT_EQ(bmp[1], 0x4D);
        EXPECT_EQ(bmpformat::readLE32(&bmp[2]), bmp.size());
        EXPECT_EQ(r.offBits, uint32_t(54 + tableBytes));
        EXPECT_EQ(r.width, width);
        EXPECT_EQ(r.height, height);
        EXPECT_EQ(r.bitCount, bitCount);
        const auto table = defaultColourTable(bitCount);
        EXPECT_TRUE(std::equal(table.begin(), table.end(), bmp.begin() + 54));

        int mismatches = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const ColourId want = scene_->at(int64_t(left) + x, int64_t(top) + y);
                const uint32_t got = r.at(x, y);
                if (got != encoded(want, bitCount) && ++mismatches <= 5)
                    ADD_FAILURE() << "picture pixel (" << x << ", " << y << ") of the area at ("
                                  << left << ", " << top << ") is 0x" << std::hex << got << ", not "
                                  << kColours[want].name << " 0x" << encoded(want, bitCount);
            }
        EXPECT_EQ(mismatches, 0) << "pixels differing from the painted scene";
        if (bitCount == 32) {
            int alphaBytes = 0;
            for (size_t i = r.offBits + 3; i < bmp.size(); i += 4)
                alphaBytes += bmp[i] != 0;
            EXPECT_EQ(alphaBytes, 0) << "32-bit pixels whose fourth byte is not 0";
        }
    }

    static Layout layout_;
    static int depth_;
    static std::unique_ptr<Scene> scene_;
    static std::unique_ptr<X11Painter> painter_;
    static bool painted_;
    static std::string paintError_;
};

Layout X11Capture::layout_;
int X11Capture::depth_ = 0;
std::unique_ptr<Scene> X11Capture::scene_;
std::unique_ptr<X11Painter> X11Capture::painter_;
bool X11Capture::painted_ = false;
std::string X11Capture::paintError_;

bool sameRect(const MonitorRect& a, const MonitorRect& b) {
    return a.left == b.left && a.top == b.top && a.height == b.height && a.width == b.width;
}

std::vector<int32_t> countsSeen;
void recordCount(int32_t count) {
    countsSeen.push_back(count);
}

TEST_F(X11Capture, MonitorTableHoldsTheServersMonitorsInItsOrder) {
    table = {};
    countsSeen.clear();
    enumerateMonitors(table, recordCount);

    const auto& want = layout_.monitors;
    ASSERT_EQ(table.monitorTable.size(), want.size());
    EXPECT_EQ(table.monitorCount, int32_t(want.size()));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(sameRect(table.monitorTable[i], want[i]))
            << "monitor " << i + 1 << " is (" << table.monitorTable[i].left << ", "
            << table.monitorTable[i].top << ") " << table.monitorTable[i].width << " x "
            << table.monitorTable[i].height;
    std::vector<int32_t> counts;
    for (size_t i = 1; i <= want.size(); ++i)
        counts.push_back(int32_t(i));
    EXPECT_EQ(countsSeen, counts);
    EXPECT_EQ(table.desktopExtent.left, 0);
    EXPECT_EQ(table.desktopExtent.top, 0);
    EXPECT_EQ(table.desktopExtent.right, layout_.rootWidth);
    EXPECT_EQ(table.desktopExtent.bottom, layout_.rootHeight);
}

TEST_F(X11Capture, DisplayDepthIsTheRootsBitsPerPixel) {
    EXPECT_EQ(displayBitCount(), bitsPerPixelOfDepth(depth_));
}

// Every grab, at the display's depth and at each depth forced on it, shows exactly the
// painted scene: black where no monitor is.
TEST_F(X11Capture, GrabsShowThePaintedSceneAtEveryDepth) {
    const int32_t displayDepth = bitsPerPixelOfDepth(depth_);
    for (int32_t asked : {0, 32, 24, 16, 8, 4, 1}) {
        const int32_t bitCount = asked == 0 ? displayDepth : asked;
        SCOPED_TRACE("asked for " + std::to_string(asked) + " bits");
        {
            SCOPED_TRACE("grabDesktop");
            expectPicture(grabDesktop(table.desktopExtent, asked), 0, 0, layout_.rootWidth,
                          layout_.rootHeight, bitCount);
        }
        for (int32_t n = 1; n <= table.monitorCount; ++n) {
            SCOPED_TRACE("grabMonitor " + std::to_string(n));
            const MonitorRect& m = *monitorAt(table, n);
            expectPicture(grabMonitor(m, asked), m.left, m.top, m.width, m.height, bitCount);
        }
    }
}

// Areas reaching past the root's edges or lying wholly outside it: what the root has is
// copied, the rest is black, and the grab still succeeds.
TEST_F(X11Capture, AreasOutsideTheRootReadAsBlack) {
    const int32_t w = layout_.rootWidth, h = layout_.rootHeight;
    std::vector<MonitorRect> areas = {
        {-5, -5, h + 10, w + 10}, // the whole root with a margin all round
        {w + 10, 0, 8, 8},        // wholly right of the root
        {0, -40, 20, 30},         // wholly above it
        {-3, h - 2, 5, 7},        // the bottom-left corner
    };
    // Each monitor's corners, half inside, half outside it.
    for (const MonitorRect& m : layout_.monitors) {
        areas.push_back({m.left - 2, m.top - 2, 4, 4});
        areas.push_back({m.left + m.width - 2, m.top + m.height - 2, 4, 4});
    }
    for (const MonitorRect& a : areas) {
        SCOPED_TRACE("area at (" + std::to_string(a.left) + ", " + std::to_string(a.top) + ") " +
                     std::to_string(a.width) + " x " + std::to_string(a.height));
        for (int32_t bitCount : {32, 16, 8})
            expectPicture(grabMonitor(a, bitCount), a.left, a.top, a.width, a.height, bitCount);
    }
}

// Grabs copy the screen into memory they have not zeroed: the copy must write every byte of
// the rows itself, on the streaming 32-bit path and on the converting one alike, inside a
// monitor and where part of the area is outside every monitor.
TEST_F(X11Capture, ScreenCopyWritesEveryByteOfThePixelRows) {
    const MonitorRect& first = layout_.monitors.front();
    const int32_t corners[][2] = {{first.left + 3, first.top + 5}, {-3, 2}};
    for (const auto& at : corners)
        for (int32_t bitCount : {32, 24, 16, 8, 4, 1})
            for (int32_t width : {1, 3, 7, 13, 37})
                testbmp::expectCopyOverwritesOldBytes(at[0], at[1], width, 4, bitCount);
}

TEST_F(X11Capture, UnsupportedDepthsGiveTheOneByteResult) {
    for (int32_t bitCount : {15, 2, 7, 64, -1}) {
        SCOPED_TRACE(bitCount);
        EXPECT_EQ(grabDesktop(table.desktopExtent, bitCount), BmpImage{0x00});
        EXPECT_EQ(grabMonitor(layout_.monitors.front(), bitCount), BmpImage{0x00});
    }
}

// The Qt program hands its own connection in and drops it before closing it; the backend
// must use exactly the connection it was given, and after a drop must not reuse anything
// it had set up on the old one (a new connection may even get the old one's address).
TEST_F(X11Capture, GrabsFollowTheHandedInConnection) {
    const MonitorRect& first = layout_.monitors.front();
    auto grabFirst = [&first] { return grabMonitor(first, 32); };

    xcb_connection_t* broken = xcb_connect(":65000", nullptr);
    ASSERT_TRUE(xcb_connection_has_error(broken));
    platform::x11::useConnection(broken);
    EXPECT_TRUE(grabFirst().empty()) << "the broken connection handed in was not used";
    EXPECT_EQ(displayBitCount(), 0);
    EXPECT_EQ(grabDesktop(table.desktopExtent), BmpImage{0x00});
    platform::x11::useConnection(nullptr);
    xcb_disconnect(broken);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("handed in, round " + std::to_string(round));
        xcb_connection_t* handed = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(handed));
        platform::x11::useConnection(handed);
        expectPicture(grabFirst(), first.left, first.top, first.width, first.height, 32);
        platform::x11::useConnection(nullptr);
        xcb_disconnect(handed);
        // Back on a connection of the backend's own.
        expectPicture(grabFirst(), first.left, first.top, first.width, first.height, 32);
    }
}

} // namespace
