// The Linux program's session, in one owner. It decides once, from the environment and what
// the display offers, which display server the program talks to and who captures (X11, the
// wlroots screen copy, or the desktop portal with PipeWire: GNOME, KDE), then makes the Qt
// application and every provider of that session as its members, installs their tables in
// the seams (platform/providers/capture_provider.h), and on its end takes them out and ends them
// in the reverse order. No provider installs itself or replaces another.
//
// In order, where the session has them:
//   the decision (session_choice.h), the process prepared for it (Qt's platform, heap),
//     the compositor's connection of the wlroots capture (opened to decide; closed last);
//   the Qt application;
//   Qt's X connection shared with the X11 capture and key grabs (given back before Qt
//     closes it);
//   the portal's capture (PipeWire streams of the ScreenCast portal, opened once the window
//     is shown and active) and its GlobalShortcuts hotkey;
//   the listener of `quenvale --capture`.
// The window and its timers go first of all, before any provider.
#pragma once

#include "platform/linux/session_choice.h"

#include <memory>
#include <optional>

namespace platform::session {

class LinuxSession {
public:
    struct Options {
        // The display server whatever the environment says (the X11 benchmarks).
        std::optional<SessionKind> kind;
        // Whether `quenvale --capture` of another start reaches this one.
        bool captureTrigger = true;
    };

    // The decision and the process prepared for it; nothing is shown yet. `argc` and `argv`
    // go to Qt, which keeps them for the life of the session.
    LinuxSession(int& argc, char** argv, Options options);
    LinuxSession(int& argc, char** argv) : LinuxSession(argc, argv, Options{}) {}
    ~LinuxSession();
    LinuxSession(const LinuxSession&) = delete;
    LinuxSession& operator=(const LinuxSession&) = delete;

    // The application and the providers. 0 when the program can go on, else its exit code,
    // after telling the user what is missing (stderr, and a message box where one can show).
    int start();

    SessionKind kind() const { return kind_; }
    CaptureKind capture() const { return capture_; }

    struct Members;

private:
    SessionKind kind_;
    CaptureKind capture_ = CaptureKind::Session;
    int exitCode_ = 0;
    std::unique_ptr<Members> members_;
};

} // namespace platform::session
