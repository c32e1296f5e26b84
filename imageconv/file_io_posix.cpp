// File access on POSIX systems: open/read for the source; the target is replaced by
// posix::replaceFile (an O_EXCL temporary file in the same folder, renamed over the target
// once complete).
#include "imageconv/file_io.h"
#include "posix/file_descriptor.h"
#include "posix/write_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imageconv {
namespace {

using posix::FileDescriptor;

std::string describe(const char* call, const std::string& path, int errorNumber) {
    return std::string(call) + " \"" + path + "\": " + std::strerror(errorNumber);
}

} // namespace

SourceRead readSourceFile(const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& error) {
    // O_NONBLOCK: a FIFO planted at the name must not hang the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        error = describe("open", path, e);
        return e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG ? SourceRead::Missing
                                                                : SourceRead::Unreadable;
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = describe("fstat", path, errno);
        return SourceRead::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "\"" + path + "\" is not a regular file";
        return SourceRead::Unreadable;
    }
    if (uint64_t(info.st_size) > kMaxSourceBytes) {
        error = "\"" + path + "\" is too large for a picture";
        return SourceRead::Unreadable;
    }
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = describe("read", path, errno);
            return SourceRead::Unreadable;
        }
        if (n == 0)
            break; // the file shrank meanwhile: what is there is all there is
        done += size_t(n);
    }
    bytes.resize(done);
    return SourceRead::Ok;
}

bool writeFileReplacing(const std::string& path, std::span<const uint8_t> bytes,
                        std::string& error) {
    return posix::replaceFile(path, bytes, error);
}

} // namespace imageconv
