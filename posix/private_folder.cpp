// Finding or making the user's private folders.
#include "posix/private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {

namespace {

std::string withSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// A real folder (no symbolic link) of this user that nobody else can enter.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::string environmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return value;
}

std::string homeFolder() {
    std::string home = environmentPath("HOME");
    if (!home.empty())
        return home;
    if (const passwd* user = ::getpwuid(::geteuid());
        user && user->pw_dir && user->pw_dir[0] == '/')
        return user->pw_dir;
    return {};
}

// `path`, made with mode 0700 unless it exists; then it must be a private folder of ours.
// A folder of ours that others may enter (made by hand, say) is closed to them first.
bool ensurePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return isPrivateFolder(path);
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string privateTemporaryFolder() {
    // The session's runtime folder, when it is what the base directory rules promise.
    const std::string runtime = environmentPath("XDG_RUNTIME_DIR");
    if (!runtime.empty() && isPrivateFolder(runtime))
        return withSeparator(runtime);

    // Else a folder of our own in the user's cache.
    std::string cache = environmentPath("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = homeFolder();
        if (home.empty())
            return {};
        cache = home + "/.cache";
    }
    // The cache itself may be missing on a fresh account; it is the user's own.
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    const std::string folder = withSeparator(cache) + "quenvale";
    if (!ensurePrivateFolder(folder))
        return {};
    return withSeparator(folder);
}

bool makePrivateFolders(const std::string& folder, std::string& error) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        error = folder + " is not a folder (a symbolic link is not followed)";
        return false;
    }
    if (errno != ENOENT) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    const std::string parent = parentOf(folder);
    if (parent != folder && !makePrivateFolders(parent, error))
        return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace posix
