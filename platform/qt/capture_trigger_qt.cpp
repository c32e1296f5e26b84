// The capture trigger of capture_trigger_qt.h over a unix stream socket.
#include "platform/qt/capture_trigger_qt.h"

#include "platform/common/entry.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::qt {

namespace {

// The whole message; anything else is dropped unread beyond its length.
constexpr std::string_view kCommand = "capture\n";
// A client gets this long to send the command; the program is one thread and must not hang
// on a client that connects and says nothing.
constexpr int kReadPatienceMs = 200;

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Connects to the socket at `path`; the connected descriptor, or -1.
int connectTo(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly the command, with a deadline; false for anything else.
bool readCommand(int fd) {
    char buffer[kCommand.size()];
    size_t got = 0;
    while (got < sizeof buffer) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kReadPatienceMs) <= 0)
            return false;
        const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return std::string_view(buffer, got) == kCommand;
}

} // namespace

std::string captureSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    struct stat folder {};
    if (lstat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != getuid() ||
        (folder.st_mode & 077) != 0)
        return {};
    return std::string(runtime) + "/quenvale-capture.socket";
}

bool sendCaptureRequest() {
    const std::string path = captureSocketPath();
    if (path.empty())
        return false;
    const Fd fd(connectTo(path));
    if (fd.fd < 0)
        return false;
    return send(fd.fd, kCommand.data(), kCommand.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(kCommand.size());
}

CaptureListener::CaptureListener() {
    path_ = captureSocketPath();
    sockaddr_un address;
    if (!fillAddress(path_, address)) {
        std::fputs("quenvale: XDG_RUNTIME_DIR is not a private folder of this user: "
                   "`quenvale --capture` cannot reach this program.\n",
                   stderr);
        return;
    }
    // A socket that answers belongs to a running instance, which keeps it; one that does not
    // is left over from an instance that ended without removing it.
    {
        const Fd other(connectTo(path_));
        if (other.fd >= 0)
            return;
    }
    unlink(path_.c_str());
    Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.fd < 0)
        return;
    // The socket file is made readable and writable by the user alone (0600).
    const mode_t previous = umask(0177);
    const bool bound =
        bind(fd.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(previous);
    struct stat made {};
    if (!bound || listen(fd.fd, 4) != 0 || stat(path_.c_str(), &made) != 0)
        return;
    inode_ = made.st_ino;
    fd_ = fd.fd;
    fd.fd = -1;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { accept(); });
}

CaptureListener::~CaptureListener() {
    delete notifier_;
    if (fd_ < 0)
        return;
    close(fd_);
    struct stat now {};
    if (stat(path_.c_str(), &now) == 0 && now.st_ino == inode_)
        unlink(path_.c_str());
}

void CaptureListener::accept() {
    bool asked = false;
    {
        const Fd client(accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
        if (client.fd < 0)
            return;
        ucred peer{};
        socklen_t length = sizeof peer;
        asked = getsockopt(client.fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                peer.uid == getuid() && readCommand(client.fd);
    }
    // The client is let go before the capture, which takes a while and may run event loops.
    if (!asked)
        return;
    const auto start = std::chrono::steady_clock::now();
    common::onCaptureRequested();
    if (std::getenv("QUENVALE_DEBUG"))
        std::fprintf(stderr, "quenvale: capture request to the window shown again: %lld ms\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count()));
}

} // namespace platform::qt
