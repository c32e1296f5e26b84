// Whole writes to descriptors and files; replacing a file through a temporary file renamed
// over it once complete.
#include "posix/write_file.h"

#include "platform/common/last_error.h"
#include "posix/file_descriptor.h"
#include "posix/temporary_name.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace posix {

namespace {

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

bool replaceFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                 const ReplaceOptions& options) {
    const std::string folder = folderOf(path);
    const mode_t createMode = options.permissions != 0 ? options.permissions : 0666;
    const bool fixedName = !options.temporaryPath.empty();
    if (fixedName)
        (void)::unlink(options.temporaryPath.c_str());
    std::string temporaryPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporaryPath = fixedName
                            ? options.temporaryPath
                            : folder + temporaryLeafName(static_cast<unsigned long>(::getpid()));
        fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                    createMode);
        if (fd < 0 && (errno != EEXIST || fixedName)) {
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

    if (options.permissions != 0) {
        // Exactly these bits, whatever the umask took away when the file was made.
        if (::fchmod(fd, options.permissions) != 0) {
            error = describe("fchmod", temporaryPath, errno);
            return false;
        }
    } else {
        // A file that is replaced keeps its permission bits, as it would when overwritten.
        struct stat existing {};
        if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            (void)::fchmod(fd, existing.st_mode & 0777);
    }

    if (const int e = writeAll(fd, bytes); e != 0) {
        error = describe("write", temporaryPath, e);
        return false;
    }
    if (options.durable && ::fsync(fd) != 0) {
        error = describe("fsync", temporaryPath, errno);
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

} // namespace posix
