// The converter's file access, one implementation per platform (file_io_posix.cpp,
// file_io_win32.cpp). Paths are UTF-8; on Windows they become UTF-16 for the W calls, so
// names in any script work.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imageconv {

enum class SourceRead { Ok, Missing, Unreadable };

// Sources larger than this are refused without being read: no BMP of at most
// kMaxBmpPixels pixels comes near it.
constexpr uint64_t kMaxSourceBytes = uint64_t(2) << 30;

// Reads a whole regular file. Missing: no file of that name (or its folder) exists.
// Unreadable: it exists but cannot be opened or read, or is no regular file, or is larger
// than kMaxSourceBytes. `error` says which call failed.
SourceRead readSourceFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes `bytes` as the file `path` without ever leaving it half-written: the bytes go to a
// new, uniquely named file in the same folder, created exclusively (so a name planted there
// beforehand, a symbolic link included, is never opened), which is renamed over `path` only
// once it is complete. On failure `path` is as it was, the temporary file is removed, and
// `error` says which call failed.
bool writeFileReplacing(const std::string& path, std::span<const uint8_t> bytes,
                        std::string& error);

} // namespace imageconv
