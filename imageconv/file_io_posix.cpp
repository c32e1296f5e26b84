// File access on POSIX systems: open/read for the source; for the target an O_EXCL
// temporary file in the same folder, renamed over the target once complete.
#include "imageconv/file_io.h"
#include "imageconv/temporary_name.h"
#include "posix/file_descriptor.h"
#include "posix/write_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace imageconv {
namespace {

using posix::FileDescriptor;

// Removes the temporary file on every path except the one that renamed it into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

std::string describe(const char* call, const std::string& path, int errorNumber) {
    return std::string(call) + " \"" + path + "\": " + std::strerror(errorNumber);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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
    const std::string folder = folderOf(path);
    std::string temporaryPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporaryPath = folder + temporaryLeafName(static_cast<unsigned long>(::getpid()));
        fd =
            ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = describe("open", temporaryPath, errno);
            return false;
        }
    }
    if (fd < 0) {
        error = "no free temporary name in \"" + folder + "\"";
        return false;
    }
    FileDescriptor file(fd);
    TemporaryFile temporary(temporaryPath);

    // A file that is replaced keeps its permission bits, as it would when overwritten.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(fd, existing.st_mode & 0777);

    if (const int e = posix::writeAll(fd, bytes); e != 0) {
        error = describe("write", temporaryPath, e);
        return false;
    }
    if (!file.close()) {
        error = describe("close", temporaryPath, errno);
        return false;
    }
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        error = describe("rename to", path, errno);
        return false;
    }
    temporary.keep();
    return true;
}

} // namespace imageconv
