// The Linux program: a Qt application on X11 that runs the viewer.
#include "app/command_line.h"
#include "platform/qt/session_qt.h"
#include "viewer/main_window.h"

#include <QApplication>
#include <QIcon>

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
    int qtArgc = 1;

    platform::qt::prepareProcess();
    if (!platform::qt::x11Reachable())
        return platform::qt::reportNoX11(qtArgc, argv);

    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("quenvale"));
    QApplication::setDesktopFileName(QStringLiteral("quenvale"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("quenvale"), QIcon(QStringLiteral(":/quenvale.png"))));

    const platform::qt::X11Session session(application);
    if (!session.usable())
        return 1;
    return runViewer();
}
