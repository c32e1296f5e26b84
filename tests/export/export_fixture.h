// Shared by the export tests: a fresh recording fake for each test, a real scratch folder
// (the converter reads and writes real files), and small readers for the files it writes.
#pragma once

#include "platform/fake/fake_export.h"
#include "platform/fake/fake_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace exporttest {

namespace fs = std::filesystem;

// Paths cross the seam as UTF-8 on every platform.
inline std::string utf8(const fs::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

inline std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A picture in which every pixel differs from its neighbours, of an odd width so that the
// BMP rows need padding.
inline fake::Image patternImage(int width, int height, uint32_t seed) {
    fake::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y,
                      ((uint32_t(x) * 37u + seed) & 0xFF) << 16 |
                          ((uint32_t(y) * 53u + seed) & 0xFF) << 8 |
                          ((uint32_t(x + y) * 11u + seed) & 0xFF));
    return image;
}

inline std::vector<std::string> messageTexts() {
    std::vector<std::string> texts;
    for (const auto& box : fake::window().messageBoxes)
        texts.push_back(box.text);
    return texts;
}

// Resets the fakes and makes a scratch folder with "tmp" (the temporary folder the shell
// names) and "out" (where the user's files go). Removed again after the test.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::resetWindow();
        fake::resetShell();
        fake::resetClipboard();
        std::random_device random;
        root_ = fs::temp_directory_path() /
                ("quenvale-export-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "out");
        fake::shell().temporaryFolder = utf8(root_ / "tmp" / "");
        fake::window().canvas = patternImage(37, 23, 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        fake::resetShell();
        fake::resetClipboard();
    }

    // Between the rows of a table test: a fresh folder and fresh fakes for the next row.
    void nextRow() {
        TearDown();
        SetUp();
    }

    fs::path out(const fs::path& name) const { return root_ / "out" / name; }
    fs::path intermediate() const { return root_ / "tmp" / "dorrimcap.bmp"; }

private:
    fs::path root_;
};

} // namespace exporttest
