// The Linux program: a Qt application that runs the viewer on X11 or on a wlroots Wayland
// compositor, with the capture and the hotkey of that session. `--capture` hands a capture to
// an instance that runs already, and starts the program normally when none does.
#include "app/capture_argument.h"
#include "platform/linux/session_choice.h"
#include "platform/qt/capture_trigger_qt.h"
#include "platform/qt/session_qt.h"
#include "viewer/main_window.h"

#include <QApplication>
#include <QIcon>

namespace {

template <class Session> int run(QApplication& application) {
    const Session session(application);
    if (!session.usable())
        return 1;
    const platform::qt::CaptureListener trigger;
    return runViewer();
}

} // namespace

int main(int argc, char** argv) {
    if (app::captureRequested(argc, argv) && platform::qt::sendCaptureRequest())
        return 0;
    const auto kind = platform::session::chooseSessionFromEnvironment();
    platform::qt::prepareProcess(kind);
    if (const int code = platform::qt::reportUnusableSession(kind))
        return code;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenvale"));
    QApplication::setDesktopFileName(QStringLiteral("quenvale"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("quenvale"), QIcon(QStringLiteral(":/quenvale.png"))));

    if (kind == platform::session::SessionKind::Wayland)
        return run<platform::qt::WaylandSession>(application);
    return run<platform::qt::X11Session>(application);
}
