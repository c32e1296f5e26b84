// The monitor table on the fake screen: what is recorded, in which order, the count, the
// desktop extent, and what the viewer's callback is told.
#include "capture/monitor_table.h"
#include "platform/fake/fake_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::ScreenRect;

bool sameRect(const MonitorRect& a, const MonitorRect& b) {
    return a.left == b.left && a.top == b.top && a.height == b.height && a.width == b.width;
}

std::string describe(const MonitorRect& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ", h " << r.height << ", w " << r.width << ")";
    return out.str();
}

// What the viewer's callback saw each time it was told a count.
struct Told {
    int32_t count;
    size_t tableSize;
    DesktopExtent extent;
};
std::vector<Told> told;
const Monitors* watched = nullptr; // the table being filled
void recordTold(int32_t count) {
    told.push_back({count, watched->monitorTable.size(), watched->desktopExtent});
}

class MonitorTableTest : public testing::Test {
protected:
    void SetUp() override {
        fake::resetScreen();
        told.clear();
        watched = &monitors;
    }
    void TearDown() override {
        fake::resetScreen();
        watched = nullptr;
    }

    Monitors monitors; // empty, as at program start
};

struct Layout {
    const char* name;
    std::vector<ScreenRect> screens; // as the system reports them
    std::vector<MonitorRect> table;  // left, top, height, width
    DesktopExtent extent;            // left, top, right, bottom
};

const std::vector<Layout>& layouts() {
    static const std::vector<Layout> all = {
        {"one 1920x1080", {{0, 0, 1920, 1080}}, {{0, 0, 1080, 1920}}, {0, 0, 1920, 1080}},
        {"second monitor to the right",
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
         {{0, 0, 1080, 1920}, {1920, 0, 1024, 1280}},
         {0, 0, 3200, 1080}},
        {"second monitor to the left",
         {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
         {{0, 0, 1080, 1920}, {-1280, 0, 1024, 1280}},
         {-1280, 0, 1920, 1080}},
        {"second monitor below",
         {{0, 0, 1920, 1080}, {0, 1080, 1024, 1848}},
         {{0, 0, 1080, 1920}, {0, 1080, 768, 1024}},
         {0, 0, 1920, 1848}},
        {"left, primary and below",
         {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}, {0, 1080, 1024, 1848}},
         {{0, 0, 1080, 1920}, {-1280, 0, 1024, 1280}, {0, 1080, 768, 1024}},
         {-1280, 0, 1920, 1848}},
        {"monitor above and to the left",
         {{-800, -600, 0, 0}, {0, 0, 1920, 1080}},
         {{-800, -600, 600, 800}, {0, 0, 1080, 1920}},
         {-800, -600, 1920, 1080}},
        // A monitor the system could not describe: recorded and counted as 0 x 0 at the
        // origin, and the extent is that of the others.
        {"undescribed monitor",
         {{0, 0, 1600, 900}, {0, 0, 0, 0}},
         {{0, 0, 900, 1600}, {0, 0, 0, 0}},
         {0, 0, 1600, 900}},
        {"no monitors", {}, {}, {0, 0, 0, 0}},
    };
    return all;
}

void expectExtent(const DesktopExtent& got, const DesktopExtent& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

TEST_F(MonitorTableTest, RecordsEveryMonitorInEnumerationOrder) {
    for (const auto& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        monitors = {};
        told.clear();
        fake::screen().monitors = layout.screens;

        enumerateMonitors(monitors, recordTold);

        const std::vector<MonitorRect>& table = monitors.monitorTable;
        const DesktopExtent& extent = monitors.desktopExtent;
        ASSERT_EQ(table.size(), layout.table.size());
        EXPECT_EQ(monitors.monitorCount, static_cast<int32_t>(layout.table.size()));
        for (size_t i = 0; i < layout.table.size(); ++i)
            EXPECT_TRUE(sameRect(table[i], layout.table[i]))
                << "monitor " << i + 1 << " is " << describe(table[i]) << ", want "
                << describe(layout.table[i]);
        expectExtent(extent, layout.extent);
        EXPECT_EQ(extent.width(), layout.extent.right - layout.extent.left);
        EXPECT_EQ(extent.height(), layout.extent.bottom - layout.extent.top);
        EXPECT_EQ(told.size(), layout.table.size());
    }
}

TEST_F(MonitorTableTest, ExtentDoesNotDependOnEnumerationOrder) {
    for (const auto& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        std::vector<size_t> order(layout.screens.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        do {
            monitors = {};
            fake::screen().monitors.clear();
            for (size_t i : order)
                fake::screen().monitors.push_back(layout.screens[i]);

            enumerateMonitors(monitors, nullptr);

            expectExtent(monitors.desktopExtent, layout.extent);
            // The table follows the order of enumeration, not the desktop's geometry.
            ASSERT_EQ(monitors.monitorTable.size(), order.size());
            for (size_t n = 0; n < order.size(); ++n)
                EXPECT_TRUE(sameRect(monitors.monitorTable[n], layout.table[order[n]]));
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(MonitorTableTest, CallbackIsToldEachCountAfterTheMonitorIsRecorded) {
    // Eleven monitors in a row: more than the menu has items for, all recorded anyway.
    fake::screen().monitors.clear();
    for (int32_t i = 0; i < 11; ++i)
        fake::screen().monitors.push_back({i * 800, 0, i * 800 + 800, 600 + i});

    enumerateMonitors(monitors, recordTold);

    ASSERT_EQ(told.size(), 11u);
    for (int32_t n = 1; n <= 11; ++n) {
        const Told& t = told[static_cast<size_t>(n - 1)];
        EXPECT_EQ(t.count, n);
        // Recorded and counted in the extent before the count is told.
        EXPECT_EQ(t.tableSize, static_cast<size_t>(n));
        EXPECT_EQ(t.extent.right, n * 800);
        EXPECT_EQ(t.extent.bottom, 600 + n - 1);
    }
    EXPECT_EQ(monitors.monitorCount, 11);
    EXPECT_EQ(monitors.monitorTable.size(), 11u);
    expectExtent(monitors.desktopExtent, {0, 0, 8800, 610});
}

TEST_F(MonitorTableTest, MonitorAtAnswersOnlyForCountedMonitors) {
    fake::screen().monitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    enumerateMonitors(monitors, nullptr);

    const struct {
        int32_t n;
        bool exists;
        int32_t left;
    } cases[] = {{-1, false, 0},  {0, false, 0}, {1, true, 0},
                 {2, true, 1920}, {3, false, 0}, {11, false, 0}};
    for (const auto& c : cases) {
        const MonitorRect* m = monitorAt(monitors, c.n);
        ASSERT_EQ(m != nullptr, c.exists) << c.n;
        if (m) {
            EXPECT_EQ(m->left, c.left) << c.n;
        }
    }
}

TEST_F(MonitorTableTest, EnumerationCountsFromZeroAndTheExtentOnlyGrows) {
    fake::screen().monitors = {{0, 0, 1920, 1080}};
    enumerateMonitors(monitors, nullptr);
    // A later, smaller report neither shrinks the extent nor continues the old count.
    fake::screen().monitors = {{0, 0, 800, 600}};
    told.clear();
    enumerateMonitors(monitors, recordTold);

    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].count, 1);
    EXPECT_EQ(monitors.monitorCount, 1);
    expectExtent(monitors.desktopExtent, {0, 0, 1920, 1080});
}

} // namespace
