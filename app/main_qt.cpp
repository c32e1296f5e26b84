// The Linux program: a Qt application that runs the viewer in the session it finds (X11, a
// wlroots Wayland compositor, or GNOME and KDE through the desktop portal), all of which
// platform/linux/linux_session.h decides and owns. `--capture` hands a capture to an
// instance that runs already, and starts the program normally when none does.
#include "app/command_line.h"
#include "platform/linux/linux_session.h"
#include "platform/qt/capture_trigger_qt.h"
#include "viewer/main_window.h"

#include <cstdio>

int main(int argc, char** argv) {
    // The program's own options only (app/command_line.cpp); Qt gets no arguments, so what
    // it would otherwise take (-display, -platform, ...) is refused like any other word.
    const CommandLine line = parseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::fprintf(stderr, "quenvale: %s\nTry 'quenvale --help'.\n", line.error.c_str());
        return 2;
    }
    if (line.showHelp || line.showVersion) {
        std::fputs(line.showHelp ? helpText().c_str() : versionText().c_str(), stdout);
        return 0;
    }
    if (line.capture && platform::qt::sendCaptureRequest())
        return 0;

    int qtArgc = 1;
    platform::session::LinuxSession session(qtArgc, argv);
    if (const int code = session.start())
        return code;
    return runViewer();
}
