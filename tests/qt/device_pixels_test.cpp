// Device pixels and Qt's scaled units: a control in device pixels must be covered by its
// widget whatever the sign of its place and however the ratio divides it, or a strip of
// the canvas or a bar goes unpainted.
#include "platform/qt/device_pixels_qt.h"

#include <gtest/gtest.h>

using platform::qt::coveringDeviceRect;
using platform::qt::coveringLogicalRect;

TEST(DevicePixels, CoveringRectanglesReachPastEveryEdge) {
    struct Case {
        QRect device;
        double ratio;
        QRect logical;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 1.0, {0, 0, 1920, 1080}},
        {{0, 0, 1920, 1080}, 2.0, {0, 0, 960, 540}},
        {{0, 0, 1921, 1081}, 2.0, {0, 0, 961, 541}},    // an odd size rounds out
        {{-1, -3, 10, 10}, 2.0, {-1, -2, 6, 6}},        // a scrolled canvas: floor, not toward 0
        {{-1, 0, 1920, 1080}, 1.5, {-1, 0, 1281, 720}}, // -0.67 .. 1279.33
        {{933, 1185, 24, 24}, 1.5, {622, 790, 16, 16}}, // a bar at 1.5
        {{5, 5, 0, 0}, 2.0, {2, 2, 1, 1}},              // nothing to cover: a point at most
    };
    for (const Case& c : cases) {
        const QRect got = coveringLogicalRect(c.device, c.ratio);
        EXPECT_EQ(got, c.logical) << c.device.x() << "," << c.device.y() << " at " << c.ratio;
        // And back: the widget's device pixels contain the control's.
        if (!c.device.isEmpty()) {
            EXPECT_TRUE(coveringDeviceRect(got, c.ratio).contains(c.device));
        }
    }
}

TEST(DevicePixels, LengthsRoundToTheNearest) {
    EXPECT_EQ(platform::qt::toLogical(1233, 1.5), 822);
    EXPECT_EQ(platform::qt::toLogical(1327, 2.0), 664); // 663.5: half away from zero
    EXPECT_EQ(platform::qt::toLogical(-3, 2.0), -2);
    EXPECT_EQ(platform::qt::toDevice(806, 1.5), 1209);
    EXPECT_EQ(platform::qt::toDevice(7, 1.25), 9); // 8.75
}
