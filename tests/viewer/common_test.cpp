// The toolkit semantics every backend shares: clamped geometry, stored scroll positions and
// user scrolls, timer periods and phases, the menu tree, the canvas picture's BMP file,
// message boxes and hotkey identifiers.
#include "viewer_fixture.h"

#include "capture/bitmap_info.h"
#include "platform/canvas.h"
#include "platform/common/bmp24.h"
#include "platform/common/menu_tree.h"
#include "platform/hotkey.h"
#include "viewer/capture_hotkey.h"
#include "viewer/context_menu.h"

#include <climits>
#include <string>
#include <vector>

namespace viewer_test {
namespace {

// One written number goes to all four setters. Sizes are held to 0..32627 and offsets to
// -32627..32627, so 32628 reads back as 32627 everywhere, while -32628 gives a size of 0 and an
// offset of -32627.
TEST_F(ViewerTest, ControlGeometryIsClampedAndReadBackAsApplied) {
    struct Case {
        int written, size, offset;
    };
    const Case cases[] = {
        {-5, 0, -5},           {0, 0, 0},           {32627, 32627, 32627},
        {32628, 32627, 32627}, {-32628, 0, -32627}, {INT_MAX, 32627, 32627},
        {INT_MIN, 0, -32627},
    };
    start(kSmallMonitors);
    const Control c = Control::横向滚动条1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.written);
        platform::setControlWidth(c, k.written);
        platform::setControlHeight(c, k.written);
        platform::setControlLeft(c, k.written);
        platform::setControlTop(c, k.written);
        EXPECT_EQ(platform::controlWidth(c), k.size);
        EXPECT_EQ(platform::controlHeight(c), k.size);
        EXPECT_EQ(platform::controlLeft(c), k.offset);
        EXPECT_EQ(platform::controlTop(c), k.offset);
        // The top is written last, so the latest recorded call carries all four applied values, in
        // the order left, top, width, height.
        EXPECT_EQ(fake::window().calls.back(), "geometry 横向滚动条1 " + std::to_string(k.offset) +
                                                   " " + std::to_string(k.offset) + " " +
                                                   std::to_string(k.size) + " " +
                                                   std::to_string(k.size));
    }
}

// Maximum and position are each held to 0..32767 on their own, and the position is not cut to the
// maximum. Only the shown thumb is the smaller of the two: maximum 30 with position 40 stores both
// and shows 30, and a maximum of -3 becomes 0, which puts the thumb at 0 while 40 stays stored.
TEST_F(ViewerTest, ScrollBarStoresWrittenValuesAndShowsTheThumbInRange) {
    start(kSmallMonitors);
    const Control bar = Control::纵向滚动条1;
    struct Case {
        int maximum, position;           // written
        int storedMax, storedPos, thumb; // read back and shown
    };
    const Case cases[] = {
        {100, 40, 100, 40, 40}, {-3, 40, 0, 40, 0},
        {30, 40, 30, 40, 30},   {40000, 50000, 32767, 32767, 32767},
        {200, -1, 200, 0, 0},   {32767, 32767, 32767, 32767, 32767},
    };
    for (const Case& c : cases) {
        platform::setControlTop(Control::画板2, 77); // a raised event would move it
        platform::setScrollMaximum(bar, c.maximum);
        platform::setScrollPosition(bar, c.position);
        EXPECT_EQ(platform::scrollMaximum(bar), c.storedMax);
        EXPECT_EQ(platform::scrollPosition(bar), c.storedPos);
        EXPECT_EQ(fake::scrollBar(bar).maximum, c.storedMax);
        EXPECT_EQ(fake::scrollBar(bar).thumb, c.thumb);
        EXPECT_EQ(platform::controlTop(Control::画板2), 77) << "writes raise no event";
    }
    // A lowered maximum leaves the stored position alone.
    platform::setScrollPosition(bar, 90);
    // The last row left the maximum at 32767, so 90 was within range until this write.
    platform::setScrollMaximum(bar, 10);
    EXPECT_EQ(platform::scrollPosition(bar), 90);
    EXPECT_EQ(fake::scrollBar(bar).thumb, 10);
}

// A user scroll steps from the stored position, by 1 for a line and 10 for a page, and is then
// held to 0..maximum. From 95 of 100 a page forward reaches 105 and ends at 100. A stored 1130
// over a maximum of 730 lands on 730 in either direction, which counts as a change; 730 of 730
// stepped forward stays at 730 and does not.
TEST_F(ViewerTest, UserScrollMovesFromTheStoredPositionAndRaisesOnlyOnChange) {
    struct Case {
        int stored, maximum;
        Action action;
        // Only ThumbMove reads this; the other rows pass 0. A thumb of 500 over a maximum of 100
        // ends at 100.
        int thumb;
        int expected;
    };
    const Case cases[] = {
        {0, 100, Action::LineForward, 0, 1},
        {0, 100, Action::LineBack, 0, 0},
        {50, 100, Action::LineBack, 0, 49},
        {95, 100, Action::PageForward, 0, 100},
        {5, 100, Action::PageBack, 0, 0},
        {50, 100, Action::PageBack, 0, 40},
        {5, 100, Action::ThumbMove, 42, 42},
        {5, 100, Action::ThumbMove, 500, 100},
        {5, 100, Action::ToEnd, 0, 100},
        {5, 100, Action::ToStart, 0, 0},
        {1130, 730, Action::LineBack, 0, 730},
        {1130, 730, Action::LineForward, 0, 730},
        {730, 730, Action::LineForward, 0, 730},
        {0, 0, Action::PageForward, 0, 0},
        {0, 0, Action::ToEnd, 0, 0},
        {40, 100, Action::ThumbMove, 40, 40},
    };
    start(kSmallMonitors);
    const Control bar = Control::横向滚动条1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " of " + std::to_string(c.maximum) + ", " +
                     std::to_string(static_cast<int>(c.action)));
        platform::setScrollMaximum(bar, c.maximum);
        // A position beyond the maximum is kept as written, which is what lets the 1130 of 730
        // rows start past the end.
        platform::setScrollPosition(bar, c.stored);
        // The scroll handler places the canvas at minus the position, so never to the right of 0.
        // A left of 77 can therefore only mean that no event was raised.
        platform::setControlLeft(Control::画板2, 77);
        fake::clearCalls();
        fake::userScroll(bar, c.action, c.thumb);
        EXPECT_EQ(platform::scrollPosition(bar), c.expected);
        const bool changed = c.expected != c.stored;
        EXPECT_EQ(platform::controlLeft(Control::画板2), changed ? -c.expected : 77);
        // The thumb is shown again either way.
        ASSERT_FALSE(fake::window().calls.empty());
        // Taking the first call also checks the order: the bar is updated before the handler moves
        // the canvas.
        EXPECT_EQ(fake::window().calls.front(), "scroll 横向滚动条1 " + std::to_string(c.maximum) +
                                                    " " + std::to_string(c.expected));
    }
}

// Each row writes a period at 0 ms and another at 300 ms. Rewriting 1000 leaves the tick due at
// 1000; changing to 700 restarts from 300 and is also due at 1000, so only the period and the
// start count tell those two rows apart. Starting at 400 from stopped is due at 700.
TEST_F(ViewerTest, TimerPeriodsKeepOrRestartThePhase) {
    struct Case {
        const char* name;
        int first, second; // set at 0 ms and at 300 ms
        int period;        // read back afterwards
        int64_t nextTick;  // 0: not running
        // Counts starts over both writes; stopping adds none.
        int starts;
    };
    const Case cases[] = {
        {"same period keeps the phase", 1000, 1000, 1000, 1000, 1},
        {"another period restarts one full period later", 1000, 700, 700, 1000, 2},
        {"0 stops", 1000, 0, 0, 0, 1},
        {"negative is 0", 1000, -5, 0, 0, 1},
        {"negative while stopped does nothing", 0, -5, 0, 0, 0},
        {"start from stopped", 0, 400, 400, 700, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start counts and absolute tick times hold only if every row begins at 0 ms with a
        // timer that has not yet been started.
        nextRow();
        start(kSmallMonitors);
        platform::setTimerPeriod(Timer::时钟1, c.first);
        // Shorter than the first period of 1000, so no tick falls between the two writes.
        fake::advanceTime(300);
        fake::clearCalls();
        platform::setTimerPeriod(Timer::时钟1, c.second);
        EXPECT_EQ(platform::timerPeriod(Timer::时钟1), c.period);
        EXPECT_EQ(fake::timer(Timer::时钟1).starts, c.starts);
        if (c.nextTick != 0) {
            EXPECT_EQ(fake::timer(Timer::时钟1).periodMs, c.period);
            EXPECT_EQ(fake::timer(Timer::时钟1).nextTickAt, c.nextTick);
        } else {
            EXPECT_EQ(fake::timer(Timer::时钟1).periodMs, 0);
        }
        // These are the two rows whose second write changes nothing. The calls were cleared just
        // before it, so any entry would come from that write.
        if (c.first == c.second || (c.first == 0 && c.second < 0)) {
            EXPECT_TRUE(fake::window().calls.empty()) << "nothing reaches the native timer";
        }
    }
}

TEST(MenuTree, ShowsVisibleChildrenAndRunsOnlyShownLeaves) {
    platform::MenuTree tree("root");
    const auto a = tree.add(0, "a");
    const auto sub = tree.add(0, "sub");
    const auto leaf = tree.add(sub, "leaf", true);
    // The third argument sets the check mark and the fourth the visibility, so this item is
    // unchecked and not shown.
    const auto hidden = tree.add(sub, "hidden", false, false);
    const auto sep = tree.add(0, "-");
    EXPECT_EQ(a, 1);
    // Children come back in the order they were added, and a separator counts as a shown child.
    EXPECT_EQ(tree.shownChildren(0), (std::vector<platform::MenuItemId>{a, sub, sep}));
    EXPECT_EQ(tree.shownChildren(sub), std::vector<platform::MenuItemId>{leaf});
    EXPECT_TRUE(tree.node(leaf).checked);
    EXPECT_EQ(tree.node(leaf).parent, sub);
    EXPECT_TRUE(tree.isCommand(a));
    EXPECT_TRUE(tree.isCommand(leaf));
    // Each identifier fails for its own reason: the root and sub have children, hidden is not
    // shown, sep is a separator, and 99 and -1 do not exist. Unknown identifiers just give false
    // here, whereas add and node throw for them.
    for (auto none : {platform::MenuTree::root(), sub, hidden, sep, 99, -1})
        EXPECT_FALSE(tree.isCommand(none)) << none;
    EXPECT_THROW(tree.add(42, "x"), std::out_of_range);
    EXPECT_THROW(tree.node(-1), std::out_of_range);
}

TEST(CanvasPicture, IsA24BitBmpWithBottomUpPaddedRows) {
    struct Case {
        int width, height;
    };
    // Widths 3, 1 and 5 need 3, 1 and 1 padding bytes, width 4 needs none, and the sizes of height
    // 0 must give a file of headers alone.
    for (const Case& c : {Case{3, 2}, Case{4, 1}, Case{1, 3}, Case{5, 5}, Case{0, 0}, Case{7, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint32_t> pixels;
        // The top byte 0xAB has no place in a 24-bit file; it must be dropped and not spill into a
        // neighbouring channel.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pixels.push_back(0xAB000000u | fake::screenPointColour(x * 40, y * 70));
        // The last argument is the distance between rows in pixels, not bytes.
        const auto bmp = platform::common::encodeBmp24(c.width, c.height, pixels.data(),
                                                       static_cast<size_t>(c.width));
        // Rows are rounded up to a multiple of 4 bytes: width 3 gives (9 + 3) / 4 * 4 = 12, so a
        // 3x2 picture takes 54 + 24 = 78 bytes.
        const size_t stride = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
        ASSERT_EQ(bmp.size(), 54 + stride * static_cast<size_t>(c.height));
        // The same picture kept bottom-up, read from its last row up: the same file.
        if (c.height > 0) {
            std::vector<uint32_t> bottomUp;
            for (int y = c.height - 1; y >= 0; --y)
                bottomUp.insert(bottomUp.end(), pixels.begin() + y * c.width,
                                pixels.begin() + (y + 1) * c.width);
            // The pointer starts at the last stored row, which is the top of the picture, and the
            // negative step walks back through the buffer. For 3x2 it reads from pixel 3, then
            // from pixel 0. With height 0 the pointer would lie before the buffer, hence the
            // condition.
            EXPECT_EQ(platform::common::encodeBmp24(c.width, c.height,
                                                    bottomUp.data() + (c.height - 1) * c.width,
                                                    -ptrdiff_t(c.width)),
                      bmp);
        }
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(bmpformat::readLE32(&bmp[2]), bmp.size());
        // The pixels start after the 14-byte file header and the 40-byte info header.
        EXPECT_EQ(bmpformat::readLE32(&bmp[10]), 54u);
        EXPECT_EQ(bmpformat::readLE32(&bmp[14]), 40u);
        EXPECT_EQ(static_cast<int32_t>(bmpformat::readLE32(&bmp[18])), c.width);
        EXPECT_EQ(static_cast<int32_t>(bmpformat::readLE32(&bmp[22])), c.height)
            << "positive: bottom-up";
        EXPECT_EQ(bmpformat::readLE16(&bmp[26]), 1);
        EXPECT_EQ(bmpformat::readLE16(&bmp[28]), 24);
        EXPECT_EQ(bmpformat::readLE32(&bmp[30]), 0u);
        EXPECT_EQ(bmpformat::readLE32(&bmp[46]), 0u) << "no colour table";
        if (c.height == 0)
            continue;
        // The bottom row comes first, blue-green-red, then zero padding.
        const uint32_t bottomLeft = pixels[static_cast<size_t>(c.height - 1) * c.width];
        // Index (height - 1) * width is the first pixel of the last row, so this also proves the
        // row order: for 3x2 it is pixel 3, not pixel 0.
        EXPECT_EQ(bmp[54], bottomLeft & 0xFF);
        EXPECT_EQ(bmp[55], (bottomLeft >> 8) & 0xFF);
        EXPECT_EQ(bmp[56], (bottomLeft >> 16) & 0xFF);
        for (size_t pad = static_cast<size_t>(c.width) * 3; pad < stride; ++pad)
            EXPECT_EQ(bmp[54 + pad], 0) << pad;
        const auto decoded = fake::decodeBmp(bmp);
        ASSERT_TRUE(decoded);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(decoded->at(x, y),
                          pixels[static_cast<size_t>(y * c.width + x)] & 0xFFFFFFu);
    }
    // Both refused calls pass null pixels, so the size has to be checked before any pixel is read.
    EXPECT_TRUE(platform::common::encodeBmp24(-1, 5, nullptr, 0).empty());
    // A row takes 120000 bytes, and 40000 of them make 4.8 billion, more than the 32-bit size
    // field of the file header can hold.
    EXPECT_TRUE(platform::common::encodeBmp24(40000, 40000, nullptr, 0).empty()) << "> 4 GiB";
}

TEST_F(ViewerTest, CanvasPictureIsTheBackingImageAtTheCanvasSize) {
    start();
    choose(menu::自由调整); // 806 x 638
    choose(menu::手动刷新);
    const auto picture = fake::decodeBmp(platform::takeCanvasPicture());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 806);
    EXPECT_EQ(picture->height, 638);
    // Compares the whole image, so a picture of the right size with other contents still fails.
    EXPECT_TRUE(*picture == fake::window().canvas);
}

TEST_F(ViewerTest, MessageBoxesCarryTheProgramsCaption) {
    for (auto icon : {platform::MessageIcon::Information, platform::MessageIcon::Error}) {
        // The check for exactly one box relies on this also dropping the box of the previous
        // round.
        fake::clearCalls();
        platform::showMessageBox("文本", icon);
        ASSERT_EQ(fake::window().messageBoxes.size(), 1u);
        EXPECT_EQ(fake::window().messageBoxes[0].caption, "信息：");
        EXPECT_EQ(fake::window().messageBoxes[0].text, "文本");
        EXPECT_EQ(fake::window().messageBoxes[0].icon, icon);
    }
}

TEST_F(ViewerTest, HotkeyIdentifiersAreNewNonZeroAndReleasedOnce) {
    start(kSmallMonitors); // J registered by the start-up
    const int32_t first = core::state().hotkeyId;
    fake::clearCalls();
    // 0 is the failure value of registerHotkey, so a valid identifier can never be 0. Code 74 is J
    // and 76 is L.
    EXPECT_EQ(platform::registerHotkey(platform::kModControl | platform::kModAlt, 74), 0)
        << "already held";
    const int32_t l = platform::registerHotkey(platform::kModControl | platform::kModAlt, 76);
    EXPECT_NE(l, 0);
    EXPECT_NE(l, first);
    EXPECT_TRUE(platform::releaseHotkey(l));
    EXPECT_FALSE(platform::releaseHotkey(l)) << "released twice";
    EXPECT_FALSE(platform::releaseHotkey(0));
    // Three releases were asked for, but only the successful one may reach the native side.
    EXPECT_EQ(fake::callsStartingWith("hotkey release").size(), 1u);
    // A press of a released identifier reaches nothing.
    fake::clearCalls();
    platform::common::onHotkeyPressed(l);
    EXPECT_TRUE(fake::window().calls.empty());
}

} // namespace
} // namespace viewer_test
