// The capture core on the real Win32 backend, under Wine on an X server whose root window was
// painted with known colours at known places (tests/integration/win32_capture.sh): the
// monitors as the system reports them, the display depth, and the pixels of every grab.
//
//   win32_capture_test --layout NAME [gtest options]   runs the tests for that layout
//   win32_capture_test --paint NAME                    prints what the root must show, one
//                                                      "x y width height rrggbb" a line in
//                                                      X root coordinates, later lines on top
#include "capture/screen_grab.h"
#include "tests/capture/bmp_reading.h"
#include "tests/capture/copy_into_old_memory.h"
#include "tests/integration/win32_gdi_count.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The monitor table the tests fill from the real screen.
Monitors table;

struct Monitor {
    const char* name;
    int32_t left, top, width, height; // as Windows reports them: the primary one at (0, 0)
    uint32_t fill;                    // 0x00RRGGBB
};

struct Layout {
    const char* name;
    std::vector<Monitor> monitors;
    // Where Windows' (0, 0), the primary monitor's corner, lies in the X root.
    int32_t rootX, rootY;
    int32_t rootWidth, rootHeight;
    DesktopExtent extent;
};

// The layouts of tests/harness/xvfb.sh as Wine shows them. The fills are colours that every
// depth holds exactly (table entries of the 1-, 4- and 8-bit default tables).
const Layout kLayouts[] = {
    {"three",
     {{"MAIN", 0, 0, 1920, 1080, 0xFFFFFF},
      {"LEFT", -1280, 0, 1280, 1024, 0xFF0000},
      {"BELOW", 0, 1080, 1024, 768, 0x0000FF}},
     1280,
     0,
     3200,
     1848,
     {-1280, 0, 1920, 1848}},
    {"two",
     {{"MAIN", 0, 0, 1920, 1080, 0xFFFFFF}, {"RIGHT", 1920, 0, 1280, 1024, 0xFF0000}},
     0,
     0,
     3200,
     1080,
     {0, 0, 3200, 1080}},
};

// Places outside every monitor: neither black nor any colour painted on a monitor.
constexpr uint32_t kRootColour = 0x404040;

// Each monitor's four corner pixels have colours of their own, so that a picture shifted,
// flipped or mirrored by even one pixel shows.
uint32_t cornerColour(size_t monitor, int corner) {
    return (0x30u + 0x40u * uint32_t(corner)) << 16 | (0x20u + 0x50u * uint32_t(monitor)) << 8 |
           0x77u;
}

const Layout* layout = nullptr;

// The colour Windows' point (x, y) must have, or false for points outside every monitor.
bool expectedColour(int32_t x, int32_t y, uint32_t& colour) {
    for (size_t i = 0; i < layout->monitors.size(); ++i) {
        const Monitor& m = layout->monitors[i];
        if (x < m.left || x >= m.left + m.width || y < m.top || y >= m.top + m.height)
            continue;
        const bool right = x == m.left + m.width - 1, bottom = y == m.top + m.height - 1;
        const bool leftEdge = x == m.left, topEdge = y == m.top;
        if ((leftEdge || right) && (topEdge || bottom))
            colour = cornerColour(i, (right ? 1 : 0) + (bottom ? 2 : 0));
        else
            colour = m.fill;
        return true;
    }
    return false;
}

void printPaint(const Layout& l) {
    std::printf("0 0 %d %d %06x\n", l.rootWidth, l.rootHeight, kRootColour);
    for (size_t i = 0; i < l.monitors.size(); ++i) {
        const Monitor& m = l.monitors[i];
        const int32_t x = m.left + l.rootX, y = m.top + l.rootY;
        std::printf("%d %d %d %d %06x\n", x, y, m.width, m.height, m.fill);
        for (int corner = 0; corner < 4; ++corner)
            std::printf("%d %d 1 1 %06x\n", x + (corner & 1 ? m.width - 1 : 0),
                        y + (corner & 2 ? m.height - 1 : 0), cornerColour(i, corner));
    }
}

bool sameRect(const MonitorRect& r, const Monitor& m) {
    return r.left == m.left && r.top == m.top && r.width == m.width && r.height == m.height;
}

class Win32CaptureTest : public testing::Test {
protected:
    void SetUp() override {
        table = {};
        enumerateMonitors(table, nullptr);
    }
    void TearDown() override { table = {}; }
};

std::vector<int32_t> toldCounts;
void recordCount(int32_t count) {
    toldCounts.push_back(count);
}

TEST_F(Win32CaptureTest, MonitorTableIsWhatTheSystemReports) {
    table = {};
    toldCounts.clear();
    enumerateMonitors(table, recordCount);

    ASSERT_EQ(table.monitorCount, static_cast<int32_t>(layout->monitors.size()));
    ASSERT_EQ(table.monitorTable.size(), layout->monitors.size());
    // The order is the system's; each expected monitor appears exactly once.
    for (const Monitor& m : layout->monitors) {
        const auto found = std::count_if(table.monitorTable.begin(), table.monitorTable.end(),
                                         [&](const MonitorRect& r) { return sameRect(r, m); });
        EXPECT_EQ(found, 1) << m.name << " at " << m.left << ", " << m.top;
    }
    std::vector<int32_t> counts(layout->monitors.size());
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = static_cast<int32_t>(i + 1);
    EXPECT_EQ(toldCounts, counts);

    EXPECT_EQ(table.desktopExtent.left, layout->extent.left);
    EXPECT_EQ(table.desktopExtent.top, layout->extent.top);
    EXPECT_EQ(table.desktopExtent.right, layout->extent.right);
    EXPECT_EQ(table.desktopExtent.bottom, layout->extent.bottom);

    // The primary monitor is the one at the origin.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_TRUE(info.dwFlags & MONITORINFOF_PRIMARY);
}

TEST_F(Win32CaptureTest, DisplayDepthIsThirtyTwoBits) {
    EXPECT_EQ(displayBitCount(), 32);
}

// Compares a 32-bit picture of the area whose top-left corner is Windows' point (left, top)
// with the painted colours, pixel by pixel; the fourth byte of every pixel must be 0.
void expectPainted(const BmpImage& image, int32_t left, int32_t top, int32_t width,
                   int32_t height) {
    const testbmp::BmpView bmp(image);
    ASSERT_TRUE(bmp.hasHeaders());
    ASSERT_EQ(bmp.bitCount(), 32);
    ASSERT_EQ(bmp.width(), width);
    ASSERT_EQ(bmp.height(), height);
    ASSERT_EQ(image.size(), 54u + size_t(width) * size_t(height) * 4);
    ASSERT_EQ(bmp.fileSize(), image.size());

    size_t compared = 0, wrong = 0, padded = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            padded += bmp.padByte(x, y) != 0;
            uint32_t want = 0;
            if (!expectedColour(left + x, top + y, want))
                continue;
            ++compared;
            const uint32_t got = bmp.pixel(x, y);
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "picture point " << x << ", " << y << " (screen " << left + x
                              << ", " << top + y << ") is " << std::hex << got << ", want " << want;
        }
    }
    EXPECT_EQ(wrong, 0u) << "of " << compared << " pixels on monitors";
    EXPECT_EQ(padded, 0u) << "pixels whose fourth byte is not 0";
    EXPECT_GT(compared, 0u);
}

TEST_F(Win32CaptureTest, DesktopGrabCoversEveryMonitorWhereItIs) {
    const BmpImage image = grabDesktop(table.desktopExtent);
    expectPainted(image, layout->extent.left, layout->extent.top,
                  layout->extent.right - layout->extent.left,
                  layout->extent.bottom - layout->extent.top);
}

TEST_F(Win32CaptureTest, MonitorGrabShowsExactlyThatMonitor) {
    for (int32_t n = 1; n <= table.monitorCount; ++n) {
        const MonitorRect& m = *monitorAt(table, n);
        SCOPED_TRACE(testing::Message() << "monitor " << n << " at " << m.left << ", " << m.top);
        expectPainted(grabMonitor(m), m.left, m.top, m.width, m.height);
    }
}

TEST_F(Win32CaptureTest, GrabsOfAnyAreaLandUnshifted) {
    // Small areas straddling monitor edges and corners, also into negative coordinates.
    for (const Monitor& m : layout->monitors) {
        SCOPED_TRACE(m.name);
        const int32_t xs[] = {m.left - 2, m.left + m.width - 3};
        const int32_t ys[] = {m.top - 2, m.top + m.height - 3};
        for (int32_t x : xs)
            for (int32_t y : ys) {
                SCOPED_TRACE(testing::Message() << "area at " << x << ", " << y);
                expectPainted(grabMonitor({x, y, 5, 5}, 32), x, y, 5, 5);
            }
    }
}

// Grabs copy the screen into memory they have not zeroed: the copy must write every byte of
// the rows, padding included, at every depth.
TEST_F(Win32CaptureTest, ScreenCopyWritesEveryByteOfThePixelRows) {
    const Monitor& m = layout->monitors.front();
    for (int32_t bitCount : {32, 24, 16, 8, 4, 1})
        for (int32_t width : {1, 3, 7, 13})
            testbmp::expectCopyOverwritesOldBytes(m.left + 3, m.top + 5, width, 4, bitCount);
}

TEST_F(Win32CaptureTest, LowerDepthsConvertTheFills) {
    // A 5-5-5 word, or the index of the default table that holds the colour exactly.
    struct Depth {
        int32_t bitCount;
        uint32_t white, red, blue;
    };
    const Depth depths[] = {{24, 0xFFFFFF, 0xFF0000, 0x0000FF},
                            {16, 0x7FFF, 0x7C00, 0x001F},
                            {8, 255, 249, 252},
                            {4, 15, 9, 12},
                            {1, 1, 0, 0}};
    for (const Depth& d : depths) {
        SCOPED_TRACE(testing::Message() << d.bitCount << " bits");
        const BmpImage image = grabDesktop(table.desktopExtent, d.bitCount);
        BitmapInfoBlock block;
        ASSERT_TRUE(buildInfoBlock(table.desktopExtent.width(), table.desktopExtent.height(),
                                   d.bitCount, block));
        ASSERT_EQ(image.size(), 14 + block.size());
        const testbmp::BmpView bmp(image);
        ASSERT_TRUE(bmp.hasHeaders());
        ASSERT_EQ(bmp.bitCount(), d.bitCount);
        // The header and colour table are the block's own, whatever the DIB did.
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + pixelOffset(block),
                               image.begin() + kFileHeaderBytes));
        for (const Monitor& m : layout->monitors) {
            const uint32_t want = m.fill == 0xFFFFFF   ? d.white
                                  : m.fill == 0xFF0000 ? d.red
                                                       : d.blue;
            // The monitor's centre and a point near its top-left corner, inside the fill.
            const int32_t points[][2] = {{m.left + m.width / 2, m.top + m.height / 2},
                                         {m.left + 9, m.top + 2}};
            for (const auto& p : points)
                EXPECT_EQ(
                    bmp.pixel(p[0] - table.desktopExtent.left, p[1] - table.desktopExtent.top),
                    want)
                    << m.name << " at screen " << p[0] << ", " << p[1];
        }
    }
}

TEST_F(Win32CaptureTest, GrabsGiveBackEveryDeviceContextAndBitmap) {
    const MonitorRect corner{layout->monitors[1].left, 0, 4, 4};
    ASSERT_FALSE(grabMonitor(corner).empty()); // whatever a first grab sets up for good
    const size_t before = wintest::freeGdiSlots();
    for (int i = 0; i < 200; ++i) {
        const int32_t depth = (i % 2) ? 32 : 8;
        ASSERT_GT(grabMonitor(corner, depth).size(), 1u) << "grab " << i;
    }
    EXPECT_EQ(wintest::freeGdiSlots(), before);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string paint, name;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--paint") == 0)
            paint = argv[i + 1];
        else if (std::strcmp(argv[i], "--layout") == 0)
            name = argv[i + 1];
    }
    const std::string wanted = paint.empty() ? name : paint;
    for (const Layout& l : kLayouts)
        if (wanted == l.name)
            layout = &l;
    if (!layout) {
        std::fprintf(stderr, "usage: %s (--layout | --paint) (three | two) [gtest options]\n",
                     argv[0]);
        return 2;
    }
    if (!paint.empty()) {
        printPaint(*layout);
        return 0;
    }
    return RUN_ALL_TESTS();
}
