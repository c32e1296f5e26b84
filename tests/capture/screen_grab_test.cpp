// Screen grabs on the fake screen: the BMP bytes, which screen area lands where, the depths,
// and every way a grab yields no picture.
#include "capture/screen_grab.h"
#include "platform/fake/fake_screen.h"
#include "tests/capture/bmp_reading.h"
#include "tests/capture/copy_into_old_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::ScreenRect;
using testbmp::BmpView;

// Runs the desktop and monitor grabs against a fake screen and compares the returned BMP bytes,
// the recorded screen copies and single pixels with worked-out values. A test describes the
// display through the fake's shared state, turns it into a monitor table and desktop extent with
// useMonitors, then grabs and reads the picture back. That state outlives a test, so it is reset
// before and after each one. The tests also keep two kinds of failure apart: an unsupported depth
// yields one zero byte, while a failed copy or an impossible size yields an empty buffer.
class ScreenGrabTest : public testing::Test {
protected:
    void SetUp() override { fake::resetScreen(); }
    void TearDown() override { fake::resetScreen(); }

    // Replaces the fake's monitor list, then enumerates it into the monitors member, which
    // extent() and monitorTable read. Tests that change the layout a second time assign an empty
    // Monitors first, so that each enumeration starts as at program start.
    void useMonitors(std::vector<ScreenRect> screens) {
        fake::screen().monitors = std::move(screens);
        enumerateMonitors(monitors, nullptr);
    }
    const DesktopExtent& extent() const { return monitors.desktopExtent; }

    Monitors monitors; // empty, as at program start
};

// Copies the half-open range [from, to), so 14 to 54 gives the 40 bytes of the info header.
// Nothing checks the bounds: the image size has to be asserted before this is called.
std::vector<uint8_t> bytesOf(std::span<const uint8_t> b, size_t from, size_t to) {
    return {b.begin() + static_cast<std::ptrdiff_t>(from),
            b.begin() + static_cast<std::ptrdiff_t>(to)};
}

TEST_F(ScreenGrabTest, DesktopOf1920x1080At32BitsHasTheExactFileHeader) {
    useMonitors({{0, 0, 1920, 1080}});
    const BmpImage image = grabDesktop(extent());

    // 14 bytes of file header, 40 of info header and 1920 x 1080 x 4 = 8294400 of pixels. The same
    // total stands little-endian in the file header below: 36 90 7E 00 is 0x007E9036 = 8294454,
    // and the pixel offset 0x36 is 54.
    ASSERT_EQ(image.size(), 8294454u);
    EXPECT_EQ(bytesOf(image, 0, 14),
              (std::vector<uint8_t>{0x42, 0x4D, 0x36, 0x90, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x36, 0x00, 0x00, 0x00}));
    // Only the size and depth are set, so the comparison also holds the grab to the defaults of
    // every other header field.
    bmpformat::InfoHeader h;
    h.biWidth = 1920;
    h.biHeight = 1080;
    h.biBitCount = 32;
    const auto header = bmpformat::serializeInfoHeader(h);
    EXPECT_EQ(bytesOf(image, 14, 54), std::vector<uint8_t>(header.begin(), header.end()));
}

TEST_F(ScreenGrabTest, EightBitDesktopCarriesTheDefaultTableBeforeThePixels) {
    useMonitors({{0, 0, 1024, 768}});
    fake::screen().bitCount = 8;
    const BmpImage image = grabDesktop(extent());

    // The colour table takes 256 x 4 = 1024 bytes, so the pixels start at 54 + 1024 = 1078, and
    // 1024 x 768 one-byte pixels follow: 1078 + 786432 = 787510.
    ASSERT_EQ(image.size(), 787510u);
    const BmpView bmp(image);
    EXPECT_EQ(bmp.fileSize(), 787510u);
    EXPECT_EQ(bmp.offBits(), 1078u);
    const auto table = defaultColourTable(8);
    EXPECT_EQ(bytesOf(image, 54, 1078), std::vector<uint8_t>(table.begin(), table.end()));
}

TEST_F(ScreenGrabTest, ImageIsTheFileHeaderFollowedByTheBuiltBlock) {
    const struct {
        int32_t width, height, bitCount;
    } cases[] = {{1, 1, 1}, {7, 3, 1}, {5, 2, 4}, {3, 3, 8}, {5, 4, 16}, {3, 2, 24}, {2, 2, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bitCount);
        // MonitorRect takes the height before the width, unlike ScreenRect, which takes left, top,
        // right, bottom.
        const MonitorRect monitor{0, 0, c.height, c.width};
        const BmpImage image = grabMonitor(monitor, c.bitCount);

        // Built separately from the same size and depth, as the reference for the header, the
        // colour table and the total size of the grab.
        BitmapInfoBlock block;
        ASSERT_TRUE(buildInfoBlock(c.width, c.height, c.bitCount, block));
        ASSERT_EQ(image.size(), 14 + block.size());
        const BmpView bmp(image);
        ASSERT_TRUE(bmp.hasHeaders());
        EXPECT_EQ(bmp.fileSize(), image.size());
        EXPECT_EQ(bmp.offBits(), 54u + uint32_t(colourTableBytes(block)));
        EXPECT_EQ(bytesOf(image, 6, 10), (std::vector<uint8_t>{0, 0, 0, 0}));
        // Header and colour table exactly as built; only the pixel rows were filled.
        EXPECT_EQ(bytesOf(image, 14, 14 + size_t(pixelOffset(block))),
                  bytesOf(block, 0, size_t(pixelOffset(block))));
    }
}

// Which screen point a picture pixel shows: the fake paints screenPointColour, and points
// outside every monitor are black.
uint32_t expectedAt(const std::vector<ScreenRect>& monitors, int32_t x, int32_t y) {
    // Right and bottom are exclusive: with monitors 0 to 1920 and 1920 to 3200, the point x = 1920
    // belongs to the second one.
    for (const auto& m : monitors)
        if (x >= m.left && x < m.right && y >= m.top && y < m.bottom)
            return fake::screenPointColour(x, y);
    return 0;
}

struct AreaCase {
    const char* name;
    std::vector<ScreenRect> monitors;
    int32_t monitor;                  // 0: the whole desktop, else monitor n
    int32_t left, top, width, height; // the screen area the picture must show
};

TEST_F(ScreenGrabTest, PictureShowsExactlyTheAreaOfTheMonitorOrDesktop) {
    const ScreenRect primary{0, 0, 1920, 1080};
    const AreaCase cases[] = {
        {"one monitor, desktop", {primary}, 0, 0, 0, 1920, 1080},
        {"one monitor, monitor 1", {primary}, 1, 0, 0, 1920, 1080},
        {"right of primary, desktop", {primary, {1920, 0, 3200, 1024}}, 0, 0, 0, 3200, 1080},
        {"right of primary, monitor 2", {primary, {1920, 0, 3200, 1024}}, 2, 1920, 0, 1280, 1024},
        {"below primary, monitor 2", {primary, {0, 1080, 1024, 1848}}, 2, 0, 1080, 1024, 768},
        {"left of primary, desktop", {primary, {-1280, 0, 0, 1024}}, 0, -1280, 0, 3200, 1080},
        {"left of primary, monitor 2", {primary, {-1280, 0, 0, 1024}}, 2, -1280, 0, 1280, 1024},
        {"partly left of primary, monitor 2",
         {primary, {-300, 1080, 700, 1848}},
         2,
         -300,
         1080,
         1000,
         768},
        {"above and left, desktop", {{-800, -600, 0, 0}, primary}, 0, -800, -600, 2720, 1680},
        {"above and left, monitor 1", {{-800, -600, 0, 0}, primary}, 1, -800, -600, 800, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        monitors = {};
        // The fake records each copy, so the list must be emptied for the check below to count
        // this grab alone.
        fake::screen().copies.clear();
        useMonitors(c.monitors);

        const BmpImage image = c.monitor == 0 ? grabDesktop(extent(), 32)
                                              : grabMonitor(*monitorAt(monitors, c.monitor), 32);

        ASSERT_EQ(fake::screen().copies.size(), 1u);
        const auto& copy = fake::screen().copies[0];
        EXPECT_EQ(copy.left, c.left);
        EXPECT_EQ(copy.top, c.top);
        const BmpView bmp(image);
        ASSERT_TRUE(bmp.hasHeaders());
        ASSERT_EQ(bmp.width(), c.width);
        ASSERT_EQ(bmp.height(), c.height);
        // Corners, centre and two inner points: a shift, a flip or a mirrored row shows.
        const int32_t w = c.width, h = c.height;
        // Points are paired by index with ys. For 1920 x 1080 they are (0, 0), (1919, 0), (0,
        // 1079), (1919, 1079), (960, 540), (1, 1078) and (1918, 1).
        const int32_t xs[] = {0, w - 1, 0, w - 1, w / 2, 1, w - 2};
        const int32_t ys[] = {0, 0, h - 1, h - 1, h / 2, h - 2, 1};
        int nonBlack = 0;
        for (size_t i = 0; i < std::size(xs); ++i) {
            // Picture points count from the top left of the grabbed area, so its origin is added
            // to get the screen point. On a monitor at left = -1280, picture x 0 is screen x
            // -1280.
            const uint32_t want = expectedAt(c.monitors, c.left + xs[i], c.top + ys[i]);
            nonBlack += want != 0;
            EXPECT_EQ(bmp.pixel(xs[i], ys[i]), want) << "picture point " << xs[i] << ", " << ys[i];
        }
        // In the "above and left, desktop" case only three points lie on a monitor: the top left
        // (-800, -600), the bottom right (1919, 1079) and the centre (560, 240). A higher bound
        // would fail there.
        EXPECT_GE(nonBlack, 3) << "the samples must be able to tell a blank picture";
    }
}

TEST_F(ScreenGrabTest, ThirtyTwoBitPixelsAreBlueGreenRedZero) {
    fake::screen().pixel = [](int32_t x, int32_t) -> uint32_t {
        return x == 0 ? 0x123456 : 0xFFFFFF;
    };
    // One row of two pixels. The colour 0x123456 is red 12, green 34, blue 56, and is stored in
    // the file as 56 34 12 00.
    const BmpImage image = grabMonitor({0, 0, 1, 2}, 32);
    ASSERT_EQ(image.size(), 54u + 8u);
    EXPECT_EQ(bytesOf(image, 54, 62),
              (std::vector<uint8_t>{0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0}));
}

TEST_F(ScreenGrabTest, LowDepthsPackWordsAndNearestTableEntries) {
    // One picture row of known colours, grabbed at each depth that converts.
    const std::vector<uint32_t> row = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                       0x000000, 0x123456, 0xC0C0C0, 0x640000};
    // The colours are captured by copy because the fake keeps this function until TearDown, after
    // the local row is gone.
    fake::screen().pixel = [row](int32_t x, int32_t) -> uint32_t {
        return x >= 0 && size_t(x) < row.size() ? row[size_t(x)] : 0;
    };
    const MonitorRect strip{0, 0, 1, static_cast<int32_t>(row.size())};
    const struct {
        int32_t bitCount;
        // One value per pixel of row: the packed word at 16 bits, a colour table index at the
        // lower depths. For 0x123456 at 16 bits, the channels shifted right by 3 are 2, 6 and 10,
        // and 2 x 1024 + 6 x 32 + 10 = 0x08CA.
        std::vector<uint32_t> values;
    } cases[] = {
        // 5-5-5: the top five bits of red, green, blue, high bit clear.
        {16, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x08CA, 0x6318, 0x3000}},
        // The 256-entry table: static colours 249, 250, 252, 255, 0; the cube point
        // (32, 64, 64) for 0x123456; 7 for silver; 1 (128, 0, 0) for dark red.
        {8, {249, 250, 252, 255, 0, 81, 7, 1}},
        {4, {9, 10, 12, 15, 0, 4, 8, 1}},
        {1, {0, 0, 0, 1, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits");
        const BmpImage image = grabMonitor(strip, c.bitCount);
        const BmpView bmp(image);
        ASSERT_TRUE(bmp.hasHeaders());
        ASSERT_EQ(bmp.bitCount(), c.bitCount);
        for (size_t x = 0; x < row.size(); ++x)
            EXPECT_EQ(bmp.pixel(int32_t(x), 0), c.values[x]) << "pixel " << x;
    }
}

// Widths whose rows end in padding or in a part-filled byte at some depth.
constexpr int32_t kOddWidths[] = {1, 3, 5, 7, 9, 13};
// BMP rows are rounded up to four bytes. Width 9 at 1 bit uses 9 of 32 bits, and width 5 at 24
// bits uses 15 of 16 bytes.
constexpr int32_t kAllDepths[] = {1, 4, 8, 16, 24, 32};

TEST_F(ScreenGrabTest, ScreenCopyWritesEveryByteOfThePixelRows) {
    for (const int32_t bitCount : kAllDepths)
        for (const int32_t width : kOddWidths)
            testbmp::expectCopyOverwritesOldBytes(5, 7, width, 3, bitCount);
}

// The grab's file is not zeroed before the screen is copied into it. Memory that held other
// bytes just before (the allocator hands the freed block straight back) must not show.
TEST_F(ScreenGrabTest, GrabShowsNothingOfWhatItsMemoryHeldBefore) {
    for (const int32_t bitCount : kAllDepths)
        for (const int32_t width : kOddWidths) {
            SCOPED_TRACE(testing::Message() << width << " x 3 at " << bitCount << " bits");
            const MonitorRect monitor{5, 7, 3, width};
            BitmapInfoBlock block;
            ASSERT_TRUE(buildInfoBlock(width, 3, bitCount, block));
            // The reference picture comes straight from the platform copy of the same area,
            // without going through the grab.
            ASSERT_TRUE(platform::copyScreenArea(5, 7, block));
            // A byte the grab left unwritten would show FF in one round and A5 in the other, so it
            // cannot match the reference in both.
            for (const uint8_t fill : {uint8_t{0xFF}, uint8_t{0xA5}}) {
                {
                    // The size equals that of the grab's file, so the block freed at the end of
                    // this scope suits the next allocation.
                    const BmpImage before(14 + block.size(), fill);
                    ASSERT_EQ(before.back(), fill); // used, so the allocation is made
                }
                const BmpImage image = grabMonitor(monitor, bitCount);
                // Must hold before std::equal, which takes no end for the image and would read
                // past a shorter one.
                ASSERT_EQ(image.size(), 14 + block.size());
                EXPECT_TRUE(std::equal(block.begin(), block.end(), image.begin() + 14))
                    << "fill 0x" << std::hex << int(fill);
            }
        }
}

TEST_F(ScreenGrabTest, UnsupportedDepthGivesOneZeroByteWithoutTouchingTheScreen) {
    useMonitors({{0, 0, 640, 480}});
    for (int32_t displayDepth : {0, 2, 15}) {
        SCOPED_TRACE(testing::Message() << "display depth " << displayDepth);
        fake::screen().bitCount = displayDepth;
        fake::screen().copies.clear();
        // The braces make a buffer with one element, 0, which differs from the empty buffer of a
        // failed copy.
        EXPECT_EQ(grabDesktop(extent()), BmpImage{0x00});
        EXPECT_EQ(grabMonitor(monitors.monitorTable[0]), BmpImage{0x00});
        EXPECT_TRUE(fake::screen().copies.empty());
    }
    // The display has a supported depth again, so the refusals below come from the asked depth
    // alone.
    fake::screen().bitCount = 32;
    for (int32_t asked : {2, 15, 48, -1}) {
        SCOPED_TRACE(testing::Message() << "asked depth " << asked);
        fake::screen().copies.clear();
        EXPECT_EQ(grabDesktop(extent(), asked), BmpImage{0x00});
        EXPECT_EQ(grabMonitor(monitors.monitorTable[0], asked), BmpImage{0x00});
        EXPECT_TRUE(fake::screen().copies.empty());
    }
}

TEST_F(ScreenGrabTest, AnAskedDepthIsUsedWithoutQueryingTheDisplay) {
    useMonitors({{0, 0, 4, 4}});
    // A display depth that is refused when used, so the 24-bit grab succeeds only if it does not
    // fall back on the display.
    fake::screen().bitCount = 15;
    fake::screen().depthQueries = 0;
    const BmpImage image = grabDesktop(extent(), 24);
    EXPECT_EQ(fake::screen().depthQueries, 0);
    ASSERT_TRUE(BmpView(image).hasHeaders());
    EXPECT_EQ(BmpView(image).bitCount(), 24);

    // Depth 0 asks the display, once per grab.
    fake::screen().bitCount = 16;
    EXPECT_EQ(BmpView(grabDesktop(extent())).bitCount(), 16);
    EXPECT_EQ(fake::screen().depthQueries, 1);
}

TEST_F(ScreenGrabTest, GrabsThatCannotBeMadeGiveAnEmptyBuffer) {
    // A screen copy that fails.
    useMonitors({{0, 0, 800, 600}});
    fake::screen().failCopies = true;
    EXPECT_TRUE(grabDesktop(extent()).empty());
    EXPECT_TRUE(grabMonitor(monitors.monitorTable[0]).empty());
    // Copies work again, so the empty results below cannot come from this switch.
    fake::screen().failCopies = false;

    // Areas with no pixels or whose block would not fit in 32 bits: no copy is asked for.
    const MonitorRect noCopy[] = {
        {0, 0, 0, 0}, {0, 0, 0, 1920}, {0, 0, 1080, 0}, {0, 0, 70000, 70000}, {0, 0, 1, 70000000}};
    // At 32 bits, 70000 x 70000 needs 19600000000 bytes, well above 2^32. The single row of
    // 70000000 pixels is 280000000 bytes, but 2240000000 bits, more than a signed 32-bit integer
    // holds.
    for (const auto& m : noCopy) {
        fake::screen().copies.clear();
        EXPECT_TRUE(grabMonitor(m, 32).empty()) << m.width << " x " << m.height;
        EXPECT_TRUE(fake::screen().copies.empty()) << m.width << " x " << m.height;
    }

    // No monitors at all: the desktop is 0 x 0.
    monitors = {};
    useMonitors({});
    fake::screen().copies.clear();
    EXPECT_EQ(monitors.monitorCount, 0);
    EXPECT_TRUE(grabDesktop(extent()).empty());
    EXPECT_TRUE(fake::screen().copies.empty());

    // A desktop too large for one block.
    monitors = {};
    useMonitors({{0, 0, 70000, 70000}});
    fake::screen().copies.clear();
    EXPECT_TRUE(grabDesktop(extent()).empty());
    EXPECT_TRUE(fake::screen().copies.empty());
}

} // namespace
