// Storing the restore token (restore_token.h) with plain POSIX calls.
#include "platform/portal/restore_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::portal {

namespace {

constexpr size_t kMaxTokenBytes = 512;
constexpr const char* kFileName = "screencast-restore-token";

bool validToken(const std::string& token) {
    if (token.empty() || token.size() > kMaxTokenBytes)
        return false;
    for (char c : token)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes `dir` and its missing parents (0700). False when a part is not a folder, or the
// last one is a symbolic link.
bool makeFolders(const std::string& dir, std::string& error) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = dir + " is not a folder (a symbolic link is not followed)";
        return false;
    }
    if (errno != ENOENT) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    const std::string parent = parentOf(dir);
    if (parent != dir && !makeFolders(parent, error))
        return false;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::string restoreTokenPath(const EnvironmentReader& read) {
    const char* state = read("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/quenvale/" + kFileName;
    const char* home = read("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/quenvale/" + kFileName;
    return {};
}

std::optional<std::string> readRestoreToken(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::string token;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_size > 0 &&
        size_t(st.st_size) <= kMaxTokenBytes + 1) {
        token.resize(size_t(st.st_size));
        if (read(fd, token.data(), token.size()) != st.st_size)
            token.clear();
    }
    close(fd);
    if (!token.empty() && token.back() == '\n')
        token.pop_back();
    if (!validToken(token))
        return std::nullopt;
    return token;
}

bool writeRestoreToken(const std::string& path, const std::string& token, std::string& error) {
    if (path.empty()) {
        error = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    if (!validToken(token)) {
        error = "the portal's restore token is not one short line of printable text";
        return false;
    }
    const std::string dir = parentOf(path);
    if (!makeFolders(dir, error))
        return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file (a symbolic link is not followed)";
        return false;
    }
    const std::string temporary = path + ".new";
    unlink(temporary.c_str()); // left over from a write that was cut short
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const std::string line = token + "\n";
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size()) &&
                         fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    const int saved = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : saved);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform::portal
