// The buffer format asked for among those a compositor offers, and its row length: the
// formats copied row by row win wherever they come in the list, an unreadable format is
// never asked for, and rows stay whole 32-bit words.
#include "platform/pixels/pixel_formats.h"
#include "platform/wayland/buffer_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace platform::wayland;
namespace px = platform::pixels;

TEST(BufferFormat, ChosenAmongTheOffered) {
    constexpr uint32_t kUnknown = px::fourcc('Y', 'U', 'Y', 'V');
    struct Row {
        const char* what;
        std::vector<uint32_t> offered;
        std::optional<uint32_t> expected;
    };
    const Row rows[] = {
        {"XRGB8888 alone", {px::kXrgb8888}, px::kXrgb8888},
        {"XRGB8888 after another", {px::kXbgr8888, px::kXrgb8888}, px::kXrgb8888},
        {"ARGB8888 after another", {px::kAbgr8888, px::kArgb8888}, px::kArgb8888},
        {"XRGB8888 before ARGB8888", {px::kArgb8888, px::kXrgb8888}, px::kXrgb8888},
        {"another readable one", {px::kXbgr2101010}, px::kXbgr2101010},
        {"an unreadable one passed over", {kUnknown, px::kBgr888}, px::kBgr888},
        {"nothing readable", {kUnknown}, std::nullopt},
        {"nothing offered", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(chooseShmFormat(row.offered), row.expected);
    }
}

TEST(BufferFormat, RowLength) {
    struct Row {
        const char* what;
        uint32_t format;
        int32_t width;
        int32_t expected;
    };
    const Row rows[] = {
        {"four bytes a pixel", px::kXrgb8888, 1920, 7680},
        {"three bytes, rounded up to a word", px::kRgb888, 1281, 3844},
        {"two bytes, rounded up to a word", px::kRgb565, 3, 8},
        {"unreadable format", px::fourcc('Y', 'U', 'Y', 'V'), 100, 0},
        {"no width", px::kXrgb8888, 0, 0},
        {"longer than a buffer can be", px::kXrgb8888, 0x40000000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(shmStride(row.format, row.width), row.expected);
    }
}

} // namespace
