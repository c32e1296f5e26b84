// The pure parts of the portal capture: the restore token's file (where it goes, that it is
// the user's alone, replaced whole, never written through a symbolic link, and that
// anything odd in it is not sent to the desktop), the streams' places on the desktop, and
// the PipeWire formats' bytes read as the formats say.
#include "platform/pipewire/video_format.h"
#include "platform/pixels/pixel_formats.h"
#include "platform/portal/restore_token.h"
#include "platform/portal/stream_placement.h"
#include "platform/portal/window_animation.h"

#include <gtest/gtest.h>

#include <spa/param/video/raw.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace platform::portal;
namespace fs = std::filesystem;

// A fresh folder per test, removed at its end.
class TokenFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-token-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        path_ = root_ + "/state/quenvale/screencast-restore-token";
    }
    void TearDown() override { fs::remove_all(root_); }

    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    static void writeRaw(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string root_, path_;
};

TEST(RestoreTokenPath, FollowsTheStateFolderRules) {
    struct Row {
        const char* what;
        std::map<std::string, std::string> environment;
        std::string expected;
    };
    const Row rows[] = {
        {"XDG_STATE_HOME",
         {{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}},
         "/s/quenvale/screencast-restore-token"},
        {"HOME alone", {{"HOME", "/h"}}, "/h/.local/state/quenvale/screencast-restore-token"},
        {"a relative XDG_STATE_HOME is ignored",
         {{"XDG_STATE_HOME", "s"}, {"HOME", "/h"}},
         "/h/.local/state/quenvale/screencast-restore-token"},
        {"nothing usable", {{"HOME", "relative"}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(restoreTokenPath([&](const char* name) -> const char* {
                      const auto it = row.environment.find(name);
                      return it == row.environment.end() ? nullptr : it->second.c_str();
                  }),
                  row.expected);
    }
}

TEST_F(TokenFolder, WrittenPrivatelyAndReplacedWhole) {
    EXPECT_FALSE(readRestoreToken(path_)) << "no token before the first run";
    std::string error;
    ASSERT_TRUE(writeRestoreToken(path_, "0f1e2d3c-first", error)) << error;
    EXPECT_EQ(readRestoreToken(path_), "0f1e2d3c-first");
    EXPECT_EQ(modeOf(path_), 0600u);
    EXPECT_EQ(modeOf(root_ + "/state/quenvale"), 0700u);

    // A file left by a write cut short is no obstacle.
    writeRaw(path_ + ".new", "half");
    ASSERT_TRUE(writeRestoreToken(path_, "second-token", error)) << error;
    EXPECT_EQ(readRestoreToken(path_), "second-token");
    EXPECT_EQ(modeOf(path_), 0600u);
    EXPECT_FALSE(fs::exists(path_ + ".new"));
}

TEST_F(TokenFolder, SymbolicLinksAreRefused) {
    std::string error;
    ASSERT_TRUE(writeRestoreToken(path_, "mine", error)) << error;
    const std::string elsewhere = root_ + "/elsewhere";
    writeRaw(elsewhere, "other-token\n");

    // The token's file a link to another file: neither read nor written through.
    fs::remove(path_);
    fs::create_symlink(elsewhere, path_);
    EXPECT_FALSE(readRestoreToken(path_));
    EXPECT_FALSE(writeRestoreToken(path_, "new", error));
    EXPECT_FALSE(error.empty());
    std::ifstream in(elsewhere);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "other-token");

    // The folder a link.
    const std::string linked = root_ + "/linked/quenvale/screencast-restore-token";
    fs::create_directories(root_ + "/linked");
    fs::create_directories(root_ + "/target");
    fs::create_directory_symlink(root_ + "/target", root_ + "/linked/quenvale");
    EXPECT_FALSE(writeRestoreToken(linked, "new", error));
    EXPECT_TRUE(fs::is_empty(root_ + "/target"));
}

TEST_F(TokenFolder, OddContentIsNotATokenAndIsNotWritten) {
    std::string error;
    ASSERT_TRUE(writeRestoreToken(path_, "good", error)) << error;
    const std::string contents[] = {"",           "\n",         "two\nlines\n",
                                    "with space", "bin\x01ary", std::string(600, 'a')};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.substr(0, 20));
        writeRaw(path_, content);
        EXPECT_FALSE(readRestoreToken(path_));
        EXPECT_FALSE(writeRestoreToken(path_, content, error));
    }
    // A folder where the file should be.
    fs::remove(path_);
    fs::create_directory(path_);
    EXPECT_FALSE(readRestoreToken(path_));
    EXPECT_FALSE(writeRestoreToken(path_, "good", error));
}

PortalStream stream(uint32_t node, bool positioned, int32_t x, int32_t y, int32_t w, int32_t h) {
    PortalStream s;
    s.nodeId = node;
    s.hasPosition = positioned;
    s.x = x;
    s.y = y;
    s.hasSize = true;
    s.width = w;
    s.height = h;
    return s;
}

TEST(StreamPlacement, EachStreamShowsTheScreenAtItsPlaceOrOfItsSizeOrNext) {
    const std::vector<ScreenGeometry> screens{
        {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {3200, 0, 1920, 1080}};
    struct Row {
        const char* what;
        std::vector<PortalStream> streams;
        std::vector<int> shown;
    };
    const Row rows[] = {
        {"positions given",
         {stream(1, true, 1920, 0, 1280, 1024), stream(2, true, 0, 0, 1920, 1080)},
         {1, 0}},
        {"no positions: same sizes taken in the screens' order",
         {stream(1, false, 0, 0, 1920, 1080), stream(2, false, 0, 0, 1280, 1024),
          stream(3, false, 0, 0, 1920, 1080)},
         {0, 1, 2}},
        {"a positioned stream's screen is not given to a later one of its size",
         {stream(1, false, 0, 0, 1920, 1080), stream(2, true, 0, 0, 1920, 1080)},
         {2, 0}},
        {"no screen of its size or at its place: the next free screen",
         {stream(1, false, 0, 0, 800, 600), stream(2, true, 77, 0, 1920, 1080)},
         {0, 1}},
        {"more streams than screens: the last show none",
         {stream(1, true, 0, 0, 1920, 1080), stream(2, true, 1920, 0, 1280, 1024),
          stream(3, true, 3200, 0, 1920, 1080), stream(4, true, 5120, 0, 640, 480)},
         {0, 1, 2, -1}},
        {"no streams", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(matchStreams(row.streams, screens), row.shown);
    }
    EXPECT_EQ(matchStreams({stream(1, true, 0, 0, 640, 480)}, {}), std::vector<int>{-1});
}

// A PipeWire format names bytes in memory order: the pixel R=0x12, G=0x34, B=0x56 written in
// that order must read back as 0x123456 through the wl_shm code it is given.
// A grab after a hide waits out the desktop's animation of the window going: as long as the
// desktop's settings say it animates, scaled by KDE's speed factor, bounded.
TEST(WindowAnimation, FollowsTheDesktopsSettings) {
    using std::chrono::milliseconds;
    struct Row {
        std::optional<bool> gnome;
        std::optional<double> kde;
        milliseconds expected;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, milliseconds(0)}, // no such settings: nothing to go by
        {true, std::nullopt, milliseconds(250)},       // GNOME's 150 ms fade, and a frame
        {false, std::nullopt, milliseconds(0)},
        {std::nullopt, 1.0, milliseconds(250)},
        {std::nullopt, 0.0, milliseconds(0)}, // KDE: animations off
        {std::nullopt, 0.5, milliseconds(125)},
        {std::nullopt, 10.0, milliseconds(1000)}, // the slowest speed, bounded
        {std::nullopt, -1.0, milliseconds(0)},
        {true, 0.0, milliseconds(0)}, // a KDE session with GNOME's schema installed
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "gnome " << (r.gnome ? int(*r.gnome) : -1) << " kde "
                                        << (r.kde ? *r.kde : -9));
        EXPECT_EQ(platform::portal::windowAnimationAllowance(r.gnome, r.kde), r.expected);
    }
}

TEST(VideoFormat, EachOfferedFormatReadsItsBytes) {
    struct Row {
        uint32_t spa;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {SPA_VIDEO_FORMAT_BGRx, {0x56, 0x34, 0x12, 0xFF}},
        {SPA_VIDEO_FORMAT_BGRA, {0x56, 0x34, 0x12, 0x80}},
        {SPA_VIDEO_FORMAT_RGBx, {0x12, 0x34, 0x56, 0xFF}},
        {SPA_VIDEO_FORMAT_RGBA, {0x12, 0x34, 0x56, 0x80}},
        {SPA_VIDEO_FORMAT_xRGB, {0xFF, 0x12, 0x34, 0x56}},
        {SPA_VIDEO_FORMAT_xBGR, {0xFF, 0x56, 0x34, 0x12}},
        {SPA_VIDEO_FORMAT_RGB, {0x12, 0x34, 0x56}},
        {SPA_VIDEO_FORMAT_BGR, {0x56, 0x34, 0x12}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spa);
        const uint32_t shm = platform::pipewire::pixelFormatOf(row.spa);
        ASSERT_NE(shm, platform::pipewire::kNoPixelFormat);
        EXPECT_EQ(platform::pixels::bytesPerPixel(shm), int(row.bytes.size()));
        uint32_t rgb = 0;
        ASSERT_TRUE(platform::pixels::convertRow(shm, row.bytes.data(), 1, &rgb));
        EXPECT_EQ(rgb, 0x123456u);
    }
    // Every offered format is one the converter reads.
    for (uint32_t spa : platform::pipewire::offeredVideoFormats())
        EXPECT_GT(platform::pixels::bytesPerPixel(platform::pipewire::pixelFormatOf(spa)), 0)
            << spa;
    EXPECT_EQ(platform::pipewire::pixelFormatOf(SPA_VIDEO_FORMAT_I420),
              platform::pipewire::kNoPixelFormat);
}

} // namespace
