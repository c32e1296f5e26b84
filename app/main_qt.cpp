// The Linux program: a Qt application on X11 that runs the viewer.
#include "platform/qt/session_qt.h"
#include "viewer/main_window.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    platform::qt::prepareProcess();
    if (!platform::qt::x11Reachable())
        return platform::qt::reportNoX11(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenvale"));
    QApplication::setDesktopFileName(QStringLiteral("quenvale"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("quenvale"), QIcon(QStringLiteral(":/quenvale.png"))));

    const platform::qt::X11Session session(application);
    if (!session.usable())
        return 1;
    return runViewer();
}
