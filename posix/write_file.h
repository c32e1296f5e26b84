// Writing bytes to files on POSIX systems: the program's intermediate file, the converter's
// targets and the portal's restore token.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace posix {

// Writes all of `bytes` to `fd`, again after an interrupted or partial write. 0 on
// success, else the errno of the write that failed (EIO for one that wrote nothing).
int writeAll(int fd, std::span<const uint8_t> bytes);

// Creates the file `path` or truncates it, writes `bytes` and closes it. A symbolic link in
// the file's place is refused, never written through. True on success.
bool writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// How replaceFile makes the new file.
struct ReplaceOptions {
    // The new file's permission bits; 0: those of the file it replaces, or for a new file
    // 0666 less the umask, as an overwrite would leave them.
    mode_t permissions = 0;
    // Flushed to the disk before the rename, so that a crash leaves the old or the new
    // content, never an empty file.
    bool durable = false;
    // A fixed name for the temporary file, removed first in case a write cut short left it
    // there, so that nothing piles up beside `path`; only for a folder that no other user
    // can place a name in. Empty: a fresh unique name for every call.
    std::string temporaryPath;
};

// Writes `bytes` as the file `path` without ever leaving it half-written: the bytes go to a
// new file in the same folder (uniquely named unless the options fix the name), created
// exclusively (so a name planted there
// beforehand, a symbolic link included, is never opened), which is renamed over `path` only
// once it is complete. On failure `path` is as it was, the temporary file is removed, and
// `error` says which call failed.
bool replaceFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                 const ReplaceOptions& options = {});

} // namespace posix
