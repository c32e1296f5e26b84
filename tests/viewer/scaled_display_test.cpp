// Scaled displays: the window's furniture at 1.25, 1.5 and 2 times its size at 96 DPI
// (truncated), the layout on the scaled bar thickness with the canvas and the scroll ranges
// in device pixels, and the rescaling when the window moves to a monitor of another scale.
#include "viewer_fixture.h"

#include "platform/common/scale.h"
#include "viewer/context_menu.h"
#include "viewer/layout.h"

#include <cmath>
#include <limits>
#include <string>

namespace viewer_test {
namespace {

TEST(ScaledPixels, TruncatesTheProductAndForgivesOnlyRoundingErrors) {
    struct Case {
        int value;
        double scale;
        int expected;
    };
    const Case cases[] = {
        {822, 1.0, 822},
        {822, 1.25, 1027},
        {676, 1.25, 845},
        {21, 1.5, 31},
        {16, 1.75, 28},
        {40, 2.0, 80},
        {-16, 1.5, -24},
        {-7, 1.5, -10},
        {100, 1.15, 115}, // 114.99999999999999 in double: a rounding error, not a fraction
        {3, 1.33, 3},     // 3.99: a real fraction stays truncated
        {16, 0.0, 16},
        {16, -2.0, 16},
        {16, std::numeric_limits<double>::quiet_NaN(), 16},
        {16, std::numeric_limits<double>::infinity(), 16},
        {2000000000, 2.0, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::common::scaledPixels(c.value, c.scale), c.expected)
            << c.value << " x " << c.scale;
}

// The window as it opens at each scale on a 3840 x 2160 primary screen, and the 1∶1 layout
// of a 1920 x 1080 desktop in the client area the system then gives it.
TEST_F(ViewerTest, FurnitureScalesWithTheDisplayAndThePictureStaysInDevicePixels) {
    struct Case {
        double scale;
        platform::Point outer; // centred: (3840 - outer width) / 2, (2160 - height) / 2
        Box label;             // in the canvas
        int font;              // the label's character height
        platform::Size client; // what the system gives inside the scaled outer size
        Box canvas, hbar, vbar, corner;
        int hmax, vmax;
    };
    const Case cases[] = {
        {1.0,
         {1509, 742},
         {144, 200, 408, 56},
         21,
         {806, 638},
         {0, 0, 1920, 1080},
         {0, 622, 790, 16},
         {790, 0, 16, 622},
         {790, 622, 40, 40},
         1130,
         458},
        // 822 x 1.25 = 1027.5 -> 1027; 16 x 1.25 = 20; 21 x 1.25 = 26.25 -> 26.
        {1.25,
         {1406, 657},
         {180, 250, 510, 70},
         26,
         {1007, 797},
         {0, 0, 1920, 1080},
         {0, 777, 987, 20},
         {987, 0, 20, 777},
         {987, 777, 50, 50},
         933,
         303},
        // 16 x 1.5 = 24; 21 x 1.5 = 31.5 -> 31; 676 x 1.5 = 1014.
        {1.5,
         {1303, 573},
         {216, 300, 612, 84},
         31,
         {1209, 957},
         {0, 0, 1920, 1080},
         {0, 933, 1185, 24},
         {1185, 0, 24, 933},
         {1185, 933, 60, 60},
         735,
         147},
        {2.0,
         {1098, 404},
         {288, 400, 816, 112},
         42,
         {1612, 1276},
         {0, 0, 1920, 1080},
         {0, 1244, 1580, 32},
         {1580, 0, 32, 1244},
         {1580, 1244, 80, 80},
         340,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        nextRow();
        fake::window().primaryScreen = {3840, 2160};
        fake::window().primaryScale = c.scale;
        start({{0, 0, 1920, 1080}}, c.client);
        EXPECT_EQ(platform::displayScale(), c.scale);
        EXPECT_EQ(fake::window().outerTopLeft.x, c.outer.x);
        EXPECT_EQ(fake::window().outerTopLeft.y, c.outer.y);
        EXPECT_EQ(box(Control::标签1), c.label);
        EXPECT_EQ(box(Control::画板2), c.canvas);
        EXPECT_EQ(box(Control::横向滚动条1), c.hbar);
        EXPECT_EQ(box(Control::纵向滚动条1), c.vbar);
        EXPECT_EQ(box(Control::图片框1), c.corner);
        EXPECT_EQ(platform::scrollMaximum(Control::横向滚动条1), c.hmax);
        EXPECT_EQ(platform::scrollMaximum(Control::纵向滚动条1), c.vmax);
        // The canvas's backing image, what is saved and copied, has the device size.
        EXPECT_EQ(fake::window().canvas.width, 1920);
        EXPECT_EQ(fake::window().canvas.height, 1080);

        // The scaled description the backend was given.
        const platform::WindowDescription d =
            platform::common::scaledDescription(mainWindowDescription(), platform::displayScale());
        EXPECT_EQ(d.label.characterPixelHeight, c.font);
        EXPECT_EQ(d.outerSize.width, platform::common::scaledPixels(822, c.scale));
        EXPECT_EQ(d.outerSize.height, platform::common::scaledPixels(676, c.scale));
        EXPECT_EQ(d.control(Control::画板2).width, platform::common::scaledPixels(560, c.scale));
    }
}

TEST_F(ViewerTest, ProportionalAndFreeModesFillTheDeviceClientAtAnyScale) {
    struct Case {
        double scale;
        ViewMode mode;
        platform::Size client;
        Box canvas;
    };
    const Case cases[] = {
        {1.5, ViewMode::Proportional, {1209, 957}, {0, 0, 1209, 680}},
        {2.0, ViewMode::Proportional, {1612, 1276}, {0, 0, 1612, 906}},
        {2.0, ViewMode::Free, {1612, 1276}, {0, 0, 1612, 1276}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        nextRow();
        fake::window().primaryScale = c.scale;
        start({{0, 0, 1920, 1080}}, c.client);
        choose(c.mode == ViewMode::Free ? menu::自由调整 : menu::按比例调整);
        EXPECT_EQ(box(Control::画板2), c.canvas);
        EXPECT_EQ(fake::window().canvas.width, c.canvas.width);
        EXPECT_EQ(fake::window().canvas.height, c.canvas.height);
    }
}

// Moving the window from a 96-DPI monitor to a 192-DPI one and back: the furniture follows,
// the layout runs again, the canvas keeps its device size and its picture.
TEST_F(ViewerTest, MovingToAMonitorOfAnotherScaleRescalesTheFurnitureAndLaysOutAgain) {
    start({{0, 0, 1920, 1080}});
    fake::Image picture(1920, 1080, 0x336699);
    fake::window().canvas = picture;
    platform::setScrollPosition(Control::横向滚动条1, 300);
    fake::clearCalls();

    fake::changeDisplayScale(2.0, 1612, 1276);
    EXPECT_EQ(platform::displayScale(), 2.0);
    EXPECT_EQ(box(Control::标签1), (Box{288, 400, 816, 112}));
    EXPECT_EQ(box(Control::横向滚动条1), (Box{0, 1244, 1580, 32}));
    EXPECT_EQ(box(Control::纵向滚动条1), (Box{1580, 0, 32, 1244}));
    EXPECT_EQ(box(Control::图片框1), (Box{1580, 1244, 80, 80}));
    // The stored scroll position is kept in device pixels.
    EXPECT_EQ(box(Control::画板2), (Box{-300, 0, 1920, 1080}));
    EXPECT_EQ(platform::scrollMaximum(Control::横向滚动条1), 340);
    EXPECT_EQ(fake::window().canvas, picture);
    // The font goes with the furniture, before the layout places the rest.
    const int font = fake::findCall("scale 42");
    ASSERT_GE(font, 0);
    EXPECT_GT(fake::findCall("geometry 横向滚动条1 0 1244 1580 32", font), font);

    fake::changeDisplayScale(1.0, 806, 638);
    EXPECT_EQ(box(Control::横向滚动条1), (Box{0, 622, 790, 16}));
    EXPECT_EQ(box(Control::纵向滚动条1), (Box{790, 0, 16, 622}));
    EXPECT_EQ(box(Control::图片框1), (Box{790, 622, 40, 40}));
    EXPECT_EQ(box(Control::标签1), (Box{144, 200, 408, 56}));
    EXPECT_EQ(fake::window().canvas, picture);
}

TEST_F(ViewerTest, AScaleChangeAfterTheWindowIsClosedDoesNothing) {
    start();
    fake::closeWindow();
    fake::clearCalls();
    fake::changeDisplayScale(2.0, 1612, 1276);
    EXPECT_TRUE(fake::window().calls.empty());
}

} // namespace
} // namespace viewer_test
