// The converter tests' file helpers.
#include "test_files.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace testfiles {

std::string utf8(const fs::path& path) {
    // In C++20 u8string() holds char8_t, which std::string does not accept directly, so the bytes
    // are copied one by one. On Windows path.string() would use the code page instead of UTF-8.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path fromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields the end iterator at once, so a missing file and an empty
    // one give the same result.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + utf8(path));
}

void writeFile(const fs::path& path, std::string_view text) {
    writeFile(path,
              std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(utf8(entry.path().filename()));
    // The order of directory_iterator is unspecified; sorting by bytes lets tests compare against
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

ScratchFolder::ScratchFolder() {
    const auto seed = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() /
            ("imageconv-test-" + std::to_string(seed) + "-" + std::to_string(attempt));
        // False means the name already exists, so the next suffix is tried; a folder found there
        // is never adopted, as the destructor would delete its contents.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch folder");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports failures without throwing, since an exception leaving a
    // destructor would terminate the test program.
    fs::remove_all(path_, ignored);
}

} // namespace testfiles
