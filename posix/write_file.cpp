// Whole writes to descriptors and files.
#include "posix/write_file.h"

#include "posix/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>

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
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid())
        return false;
    if (writeAll(file.get(), bytes) != 0)
        return false;
    return file.close();
}

} // namespace posix
