// `quenvale --capture`: a second start of the program makes the running one capture as its
// hotkey does, for desktops where no global hotkey can be registered (the user binds the
// command to a key in the compositor's own configuration). The two meet at a unix socket in
// the user's private runtime folder ($XDG_RUNTIME_DIR, which only the user can enter).
#pragma once

#include <QObject>

#include <string>

class QSocketNotifier;

namespace platform::qt {

// The socket's path, or empty when $XDG_RUNTIME_DIR is not a folder that is the user's
// own and closed to everybody else (then no trigger is offered: another user could
// otherwise stand in for the program).
std::string captureSocketPath();

// Hands the request to a running instance; false when none answers.
bool sendCaptureRequest();

// Listens for requests while it lives; each one runs common::onCaptureRequested on the GUI
// thread. Only the fixed command of a connection of the same user is read, nothing else.
class CaptureListener {
public:
    CaptureListener();
    ~CaptureListener();
    CaptureListener(const CaptureListener&) = delete;
    CaptureListener& operator=(const CaptureListener&) = delete;

    bool listening() const { return fd_ >= 0; }

private:
    void accept();

    int fd_ = -1;
    std::string path_;
    unsigned long inode_ = 0; // the socket file we made, removed only if still ours
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform::qt
