// Setting up the Qt process on X11, and telling the user when there is no X11 screen.
#include "platform/qt/session_qt.h"

#include "platform/common/entry.h"
#include "platform/qt/widgets_qt.h"
#include "platform/x11/session_x11.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QtGui/qguiapplication_platform.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform::qt {

namespace {

// Shown in both cases; the program's own texts are Chinese, stderr says it in English too.
constexpr const char* kNoX11Text =
    "Quenvale 需要 X11 桌面会话：Wayland 会话不允许程序截取屏幕，截图只会是黑色的。\n"
    "请在 X11 (Xorg) 会话中启动 Quenvale。";
constexpr const char* kNoX11Stderr =
    "quenvale: this program needs an X11 session (Xorg): a Wayland session does not let it "
    "grab the screen, and its pictures would be black. Start it in an X11 session.\n";
constexpr const char* kNoDisplayStderr =
    "quenvale: no X display: set DISPLAY to the X server to show the program on.\n";
constexpr const char* kNoTrueColourStderr =
    "quenvale: the X screen has no true colours (a colour-mapped screen of 8 bits or less); "
    "Qt cannot draw the window there. Run the X server at a depth of 15 bits or more.\n";

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

void showNoX11Box() {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(common::kMessageBoxCaption),
                    QString::fromUtf8(kNoX11Text), QMessageBox::Ok);
    // The tests' echo of message boxes (platform/qt/events_qt.cpp).
    if (qEnvironmentVariableIntValue("QUENVALE_ECHO_DIALOGS") == 1)
        std::fprintf(stderr, "message box (error) %s\n%s\nend of message box\n",
                     common::kMessageBoxCaption, kNoX11Text);
    box.exec();
}

// Where the compositor named by $WAYLAND_DISPLAY listens. Qt ends the process when its
// Wayland plugin cannot connect, so the box is only tried where a compositor listens.
QString waylandSocket() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.startsWith(QLatin1Char('/')))
        return name;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + name;
}

} // namespace

void prepareProcess() {
    // Every refresh allocates and frees picture buffers of the desktop's size (tens of MB).
    // Kept by the process instead of going back to the kernel each time, they cost no fresh
    // page faults: a whole-desktop refresh takes a tenth of the time. 32 MiB is the largest
    // size glibc lets stay on the heap.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    if (!environmentSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (environmentSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool x11Reachable() {
    return x11::serverReachable();
}

int reportNoX11(int argc, char** argv) {
    const bool wayland = environmentSet("WAYLAND_DISPLAY");
    std::fputs(wayland ? kNoX11Stderr : kNoDisplayStderr, stderr);
    if (!wayland)
        return 1;
    // A box in the Wayland session itself, when Qt can show one there.
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms/libqwayland-generic.so");
    if (!QFileInfo::exists(plugin) || !QFileInfo::exists(waylandSocket()))
        return 1;
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    showNoX11Box();
    return 1;
}

X11Session::X11Session(QApplication& application) {
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        std::fputs(kNoDisplayStderr, stderr);
        return;
    }
    if (x11::isXwayland(x11->connection())) {
        std::fputs(kNoX11Stderr, stderr);
        showNoX11Box();
        return;
    }
    const int screenNumber = x11::defaultScreenNumber(x11->display());
    if (!x11::trueColourRoot(x11->connection(), screenNumber)) {
        std::fputs(kNoTrueColourStderr, stderr);
        return;
    }
    x11::shareConnection(x11->connection(), screenNumber);
    usable_ = true;
}

X11Session::~X11Session() {
    // The window and the timers go before the application object, our grabs and shared
    // memory before Qt closes its connection.
    releaseToolkit();
    if (usable_)
        x11::stopSharingConnection();
}

} // namespace platform::qt
