// copyToClipboard through the recording fake's canvas and clipboard.
#include "export/export.h"

#include "export_fixture.h"

#include <algorithm>

namespace exporttest {
namespace {

using CopyToClipboardTest = ExportTest;

// The seven steps run in order whatever fails, the bitmap ends up on the clipboard or
// destroyed, never both and never leaked, and nothing is shown.
TEST_F(CopyToClipboardTest, HandsTheBitmapOverOrDestroysIt) {
    struct Case {
        std::string name;
        bool heldByAnotherProgram;
        bool failMakes;
        std::vector<std::string> calls;
        bool bitmapOnClipboard;
    };
    const Case cases[] = {
        {"free clipboard", false, false, {"make", "open", "empty", "set", "close"}, true},
        {"held open by another program",
         true,
         false,
         {"make", "open failed", "empty failed", "set failed", "close failed", "destroy"},
         false},
        {"no bitmap could be made",
         false,
         true,
         {"make failed", "open", "empty", "set failed", "close"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        fake::clipboard().foreignContent = "text of another program";
        fake::clipboard().heldByAnotherProgram = c.heldByAnotherProgram;
        fake::clipboard().failMakes = c.failMakes;

        copyToClipboard();

        const fake::ClipboardState& clip = fake::clipboard();
        EXPECT_EQ(clip.calls, c.calls);
        EXPECT_TRUE(clip.faults.empty()) << clip.faults.front();
        EXPECT_FALSE(clip.openByUs) << "the clipboard is closed again";
        EXPECT_TRUE(fake::window().messageBoxes.empty());
        if (c.bitmapOnClipboard) {
            ASSERT_NE(clip.bitmap, nullptr);
            EXPECT_EQ(clip.bitmap->image, fake::window().canvas);
            EXPECT_EQ(clip.live.size(), 1u) << "only the clipboard's bitmap is alive";
            EXPECT_EQ(clip.foreignContent, "");
        } else {
            EXPECT_EQ(clip.bitmap, nullptr);
            EXPECT_TRUE(clip.live.empty()) << "a bitmap leaked";
        }
        if (c.heldByAnotherProgram) {
            EXPECT_EQ(clip.foreignContent, "text of another program");
        }
    }
}

// The second copy replaces the first bitmap, which the clipboard releases; the program
// keeps no handle to either.
TEST_F(CopyToClipboardTest, CopyingTwiceReplacesTheFirstBitmap) {
    copyToClipboard();
    const fake::Image second = patternImage(64, 48, 200);
    fake::window().canvas = second;
    copyToClipboard();

    const fake::ClipboardState& clip = fake::clipboard();
    ASSERT_NE(clip.bitmap, nullptr);
    EXPECT_EQ(clip.bitmap->serial, 2u);
    EXPECT_EQ(clip.bitmap->image, second);
    EXPECT_EQ(clip.live.size(), 1u);
    EXPECT_TRUE(clip.faults.empty());
    EXPECT_EQ(std::count(clip.calls.begin(), clip.calls.end(), "destroy"), 0);
}

// A white canvas before any refresh: a white bitmap of the canvas's size.
TEST_F(CopyToClipboardTest, CopiesTheCanvasAtItsCurrentSize) {
    fake::window().canvas = fake::Image(3, 1);
    copyToClipboard();

    ASSERT_NE(fake::clipboard().bitmap, nullptr);
    EXPECT_EQ(fake::clipboard().bitmap->image, fake::Image(3, 1, 0xFFFFFF));
}

} // namespace
} // namespace exporttest
