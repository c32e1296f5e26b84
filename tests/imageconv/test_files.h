// File helpers of the converter tests: a private scratch folder removed afterwards, whole
// files read and written through std::filesystem (wide paths on Windows), and the UTF-8
// text of a path, which is what the converter takes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testfiles {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path);
fs::path fromUtf8(std::string_view text);
std::vector<uint8_t> readFile(const fs::path& path); // empty when missing
void writeFile(const fs::path& path, std::span<const uint8_t> bytes);
void writeFile(const fs::path& path, std::string_view text);
std::vector<std::string> folderEntries(const fs::path& folder); // sorted UTF-8 names

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }
    std::string at(const fs::path& name) const { return utf8(path_ / name); }

private:
    fs::path path_;
};

} // namespace testfiles
