// Writing bytes to files on POSIX systems, for the converter's targets and the program's
// intermediate file alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace posix {

// Writes all of `bytes` to `fd`, again after an interrupted or partial write. 0 on
// success, else the errno of the write that failed (EIO for one that wrote nothing).
int writeAll(int fd, std::span<const uint8_t> bytes);

// Creates the file `path` or truncates it, writes `bytes` and closes it. A symbolic link in
// the file's place is refused, never written through. True on success.
bool writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

} // namespace posix
