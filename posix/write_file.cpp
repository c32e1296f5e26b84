// Whole writes to descriptors and files.
#include "posix/write_file.h"

#include "platform/common/last_error.h"
#include "posix/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace posix {

int writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += size_t(n);
    }
    return 0;
}

bool writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    // O_NOFOLLOW: a symbolic link in the file's place is refused, never written through.
    // No O_TRUNC: the file (the same intermediate picture, rewritten by every save) is
    // overwritten from its start and then cut to the new length. Truncating it to nothing
    // first makes ext4 wait for the old content's writeback and flush the new one on close,
    // which cost a save several milliseconds; the bytes on disk afterwards are the same.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    // The system's answer is kept for debugging; the caller sees only the failure.
    if (!file.valid()) {
        platform::common::keepErrnoError("open " + path, errno);
        return false;
    }
    if (const int error = writeAll(file.get(), bytes); error != 0) {
        platform::common::keepErrnoError("write " + path, error);
        // Nothing of the old content stays behind a failed write either.
        (void)::ftruncate(file.get(), 0);
        return false;
    }
    // EINVAL: no regular file (a FIFO or a device), which has no length to cut.
    if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 && errno != EINVAL) {
        platform::common::keepErrnoError("truncate " + path, errno);
        return false;
    }
    return file.close();
}

} // namespace posix
