// The Linux program: a Qt application that runs the viewer on X11 or on a Wayland
// compositor, with the capture and the hotkey of that session, or the desktop portal's
// capture and global shortcuts (GNOME, KDE, QUENVALE_CAPTURE=portal). `--capture` hands a
// capture to an instance that runs already, and starts the program normally when none does.
#include "app/command_line.h"
#include "platform/linux/session_choice.h"
#include "platform/portal/global_shortcuts.h"
#include "platform/portal/portal_capture.h"
#include "platform/qt/capture_trigger_qt.h"
#include "platform/qt/session_qt.h"
#include "platform/qt/widgets_qt.h"
#include "viewer/main_window.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <optional>

namespace {

template <class Session>
int run(QApplication& application, platform::session::CaptureKind capture) {
    const Session session(application, capture);
    if (!session.usable())
        return 1;
    // The portal's capture is in place before the window (the toolkit's screens make the
    // monitor table, which the window's creation builds); its session is opened once the
    // window is shown and active, so that the desktop's dialog comes over it, and closed
    // after the window.
    std::optional<platform::portal::PortalCapture> portal;
    // Where the portal captures, its GlobalShortcuts (where the desktop offers them) carry
    // the hotkey in place of the session's own; they must be in place before the window
    // registers the hotkey.
    std::optional<platform::portal::PortalShortcuts> shortcuts;
    if (capture == platform::session::CaptureKind::Portal) {
        portal.emplace(platform::qt::showPortalMessage);
        platform::qt::whenMainWindowActive(
            [&portal](const QString& parentWindow) { portal->open(parentWindow); });
        shortcuts.emplace();
    }
    const platform::qt::CaptureListener trigger;
    return runViewer();
}

} // namespace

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
    int qtArgc = 1;

    if (line.capture && platform::qt::sendCaptureRequest())
        return 0;
    const auto kind = platform::session::chooseSessionFromEnvironment();
    platform::qt::prepareProcess(kind);
    if (const int code = platform::qt::reportUnusableSession(kind))
        return code;
    const auto capture = platform::qt::chooseCaptureForSession(kind);
    if (capture == platform::session::CaptureKind::Invalid) {
        std::fputs("quenvale: QUENVALE_CAPTURE must be portal or unset.\n", stderr);
        return 2;
    }

    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("quenvale"));
    QApplication::setDesktopFileName(QStringLiteral("quenvale"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("quenvale"), QIcon(QStringLiteral(":/quenvale.png"))));

    if (kind == platform::session::SessionKind::Wayland)
        return run<platform::qt::WaylandSession>(application, capture);
    return run<platform::qt::X11Session>(application, capture);
}
