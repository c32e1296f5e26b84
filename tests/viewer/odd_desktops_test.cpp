// Desktops the program must survive whole, every command included: no monitor at all, one
// monitor the system could not describe (0 x 0), and eleven monitors, one more than the
// menu has items for.
#include "viewer_fixture.h"

#include "capture/monitor_table.h"
#include "platform/fake/fake_export.h"
#include "viewer/capture_hotkey.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace viewer_test {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own for the intermediate file and the saved pictures.
class OddDesktopTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ =
            fs::temp_directory_path() / (std::string("quenvale-odd-desktop-") + info->name() + "-" +
                                         std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(root_);
        fs::create_directories(root_);
        fake::shell().temporaryFolder = (root_ / "").string();
    }
    void TearDown() override {
        ViewerTest::TearDown();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root_;
};

std::vector<ScreenRect> elevenMonitors() {
    std::vector<ScreenRect> monitors;
    for (int i = 0; i < 11; ++i)
        monitors.push_back({i * 80, 0, i * 80 + 80, 60});
    return monitors;
}

// Every command in turn; the window must come back after each capture, nothing may be
// drawn from a grab that has no pixels, and saving and copying give the canvas picture.
TEST_F(OddDesktopTest, EveryCommandRunsWhateverTheMonitorsAre) {
    struct Case {
        const char* name;
        std::vector<ScreenRect> monitors;
        int itemsShown;
        int desktopWidth; // 0: a desktop without pixels, nothing can be drawn
        int desktopHeight;
    };
    const Case cases[] = {
        {"no monitor", {}, 0, 0, 0},
        {"one monitor of 0 x 0", {{0, 0, 0, 0}}, 1, 0, 0},
        {"eleven monitors", elevenMonitors(), 10, 880, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRow();
        start(c.monitors);
        ASSERT_EQ(core::state().monitors.monitorCount, static_cast<int32_t>(c.monitors.size()));
        for (int k = 1; k <= menu::kMonitorItemCount; ++k)
            EXPECT_EQ(platform::menuVisible(monitorSlotItem(k)), k <= c.itemsShown) << k;

        for (platform::MenuItemId mode : {menu::一比一, menu::按比例调整, menu::自由调整}) {
            choose(mode);
            choose(menu::手动刷新);
            fake::pressHotkey(kKeyJ);
            fake::dispatchPending();
            EXPECT_TRUE(fake::window().shown) << "the window came back after the capture";
            choose(menu::开始);
            fake::advanceTime(3000);
            choose(menu::暂停);
        }
        const bool drawable = c.desktopWidth > 0;
        EXPECT_EQ(fake::callsStartingWith("draw").empty(), !drawable);
        if (drawable) {
            // The last picture drawn in free mode: the whole desktop, the eleventh monitor
            // included, scaled over the client area.
            const std::string desktop = "load picture " + std::to_string(c.desktopWidth) + "x" +
                                        std::to_string(c.desktopHeight);
            EXPECT_EQ(fake::callsStartingWith("load picture").back(), desktop);
        } else {
            // Nothing ever drawn: the canvas is as white as at start.
            const fake::Image& canvas = fake::window().canvas;
            ASSERT_GT(canvas.width * canvas.height, 0);
            EXPECT_EQ(canvas, fake::Image(canvas.width, canvas.height));
        }

        // Each monitor that has an item; the tenth item is the tenth monitor, not the last.
        choose(menu::一比一);
        for (int k = 1; k <= c.itemsShown; ++k) {
            choose(monitorSlotItem(k));
            fake::clearCalls();
            choose(menu::手动刷新);
            const ScreenRect& m = c.monitors[static_cast<size_t>(k - 1)];
            if (m.right > m.left) {
                EXPECT_EQ(fake::window().canvas.at(0, 0), fake::screenPointColour(m.left, m.top))
                    << "monitor " << k;
            } else {
                EXPECT_TRUE(fake::callsStartingWith("draw").empty()) << "monitor " << k;
            }
        }
        choose(menu::全部显示);
        choose(menu::手动刷新);

        choose(menu::复制到剪辑版);
        ASSERT_NE(fake::clipboard().bitmap, nullptr);
        EXPECT_EQ(fake::clipboard().bitmap->image, fake::window().canvas);
        EXPECT_TRUE(fake::clipboard().faults.empty());

        const fs::path saved = root_ / "shot.bmp";
        fake::shell().dialogAnswers = {saved.string()};
        choose(menu::保存到文件);
        ASSERT_EQ(fake::window().messageBoxes.size(), 1u);
        EXPECT_EQ(fake::window().messageBoxes[0].text, "图片保存成功");
        std::vector<uint8_t> bytes(fs::file_size(saved));
        {
            std::FILE* f = std::fopen(saved.string().c_str(), "rb");
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
            std::fclose(f);
        }
        EXPECT_EQ(fake::decodeBmp(bytes), fake::window().canvas) << "the saved file";
    }
}

} // namespace
} // namespace viewer_test
