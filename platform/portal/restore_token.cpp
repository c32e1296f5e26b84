// Storing the restore token (restore_token.h) with plain POSIX calls; the folders and the
// replacing write are posix/'s.
#include "platform/portal/restore_token.h"

#include "posix/file_descriptor.h"
#include "posix/private_folder.h"
#include "posix/write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <span>

namespace platform::portal {

namespace {

// Works out where one small text file lives, reads it back and replaces it. An empty path stands
// for no usable folder, and both the reader and the writer turn it down. The two share one test of
// the token, so what the writer accepts also passes when it is read again. Nothing is remembered
// between calls.
constexpr size_t kMaxTokenBytes = 512;
constexpr const char* kFileName = "screencast-restore-token";

bool validToken(const std::string& token) {
    if (token.empty() || token.size() > kMaxTokenBytes)
        return false;
    // Space (0x20) and line breaks fail too. A byte of 0x80 or more fails either way: it is
    // negative where char is signed, above 0x7E where it is not.
    for (char c : token)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

} // namespace

std::string restoreTokenPath(const EnvironmentReader& read) {
    const char* state = read("XDG_STATE_HOME");
    // An empty or relative value counts as unset and falls through to HOME.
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
    // O_NONBLOCK keeps the open from hanging when a FIFO has this name; the type is checked
    // afterwards.
    const posix::FileDescriptor file(
        open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid())
        return std::nullopt;
    struct stat st {};
    std::string token;
    // The checks use the open descriptor, so they describe the very file that is read. The extra
    // byte is the newline: a 512-byte token makes a 513-byte file. With 513 bytes and no newline,
    // validToken() refuses it.
    if (fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        st.st_size > 0 && size_t(st.st_size) <= kMaxTokenBytes + 1) {
        token.resize(size_t(st.st_size));
        if (read(file.get(), token.data(), token.size()) != st.st_size)
            token.clear();
    }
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
    if (!posix::makePrivateFolders(std::filesystem::path(path).parent_path().string(), error))
        return false;
    struct stat st {};
    // A failing lstat passes, as on the first run, when no file exists yet.
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file (a symbolic link is not followed)";
        return false;
    }
    const std::string line = token + "\n";
    // A fixed temporary name: the folder is the user's own, and a write cut short leaves
    // nothing that piles up.
    posix::ReplaceOptions options;
    options.permissions = 0600;
    options.durable = true;
    options.temporaryPath = path + ".new";
    return posix::replaceFile(path,
                              std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()),
                              error, options);
}

} // namespace platform::portal
