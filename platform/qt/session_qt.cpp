// Setting up the Qt process for the session it runs in (X11 or a Wayland compositor),
// installing the capture and hotkey providers that fit it (the desktop portal's capture is
// installed by its own object, platform/portal), and telling the user when there is no
// screen the program can grab.
#include "platform/qt/session_qt.h"

#include "platform/common/entry.h"
#include "platform/linux/capture_provider.h"
#include "platform/qt/hotkey_qt.h"
#include "platform/qt/native_window_qt.h"
#include "platform/qt/wayland_window_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/x11_window_qt.h"
#include "platform/wayland/screen_wayland.h"
#include "platform/x11/screen_x11.h"
#include "platform/x11/session_x11.h"

#include <QMessageBox>
#include <QtGui/qguiapplication_platform.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform::qt {

namespace {

// The program's own texts are Chinese, stderr says it in English too.
// An X11 session was asked for (QUENVALE_PLATFORM=x11) on the X server of a Wayland session.
constexpr const char* kXWaylandText =
    "Quenvale 连接的 X 服务器属于 Wayland 会话 (XWayland)：在这里截图只会是黑色的。\n"
    "请不要设置 QUENVALE_PLATFORM=x11，让 Quenvale 作为 Wayland 程序运行。";
constexpr const char* kXWaylandStderr =
    "quenvale: the X server belongs to a Wayland session (XWayland), where X11 grabs show "
    "Wayland windows as black: run the program as a Wayland client (leave QUENVALE_PLATFORM "
    "unset or set it to wayland).\n";
constexpr const char* kNoDisplayStderr =
    "quenvale: no display: set WAYLAND_DISPLAY to a Wayland compositor or DISPLAY to an X "
    "server to show the program on.\n";
constexpr const char* kNoX11ServerStderr =
    "quenvale: the X display named by DISPLAY cannot be reached.\n";
constexpr const char* kNoCompositorStderr =
    "quenvale: no Wayland compositor could be reached through WAYLAND_DISPLAY.\n";
constexpr const char* kInvalidPlatformStderr =
    "quenvale: QUENVALE_PLATFORM must be x11 or wayland.\n";
constexpr const char* kNoTrueColourStderr =
    "quenvale: the X screen has no true colours (a colour-mapped screen of 8 bits or less); "
    "Qt cannot draw the window there. Run the X server at a depth of 15 bits or more.\n";

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

void showErrorBox(const char* text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(common::kMessageBoxCaption),
                    QString::fromUtf8(text), QMessageBox::Ok);
    // The tests' echo of message boxes (platform/qt/events_qt.cpp).
    if (qEnvironmentVariableIntValue("QUENVALE_ECHO_DIALOGS") == 1)
        std::fprintf(stderr, "message box (error) %s\n%s\nend of message box\n",
                     common::kMessageBoxCaption, text);
    box.exec();
}

// The Wayland session has no global-shortcut service this program can use (wlroots
// compositors offer none): nothing can be registered, which the viewer reports as it does a
// taken key, and the desktop's own key bindings can run `quenvale --capture` instead.
const session::HotkeyProvider kNoGlobalShortcuts{
    "none", [](int32_t, uint32_t, uint32_t) { return false; }, [](int32_t) { return false; }};

} // namespace

void prepareProcess(session::SessionKind kind) {
    // Every refresh allocates and frees picture buffers of the desktop's size (tens of MB).
    // Kept by the process instead of going back to the kernel each time, they cost no fresh
    // page faults: a whole-desktop refresh takes a tenth of the time. 32 MiB is the largest
    // size glibc lets stay on the heap.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // Qt's own scaling stays on (the screen's scale, Xft.dpi, QT_SCALE_FACTOR): menus and
    // dialogs follow it, and the main window takes its ratio as the display's scale.
    // Qt talks to the same display server as the capture: in a Wayland session as a Wayland
    // client even where DISPLAY names XWayland, whose screen holds no Wayland window.
    if (kind == session::SessionKind::X11)
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (kind == session::SessionKind::Wayland)
        qputenv("QT_QPA_PLATFORM", "wayland");
}

int reportUnusableSession(session::SessionKind kind) {
    switch (kind) {
    case session::SessionKind::Invalid:
        std::fputs(kInvalidPlatformStderr, stderr);
        return 2;
    case session::SessionKind::X11:
        if (!environmentSet("DISPLAY")) {
            std::fputs(kNoDisplayStderr, stderr);
            return 1;
        }
        if (x11Reachable())
            return 0;
        std::fputs(kNoX11ServerStderr, stderr);
        return 1;
    case session::SessionKind::Wayland: {
        std::string detail;
        if (wayland::connect(detail) != wayland::ConnectResult::NoCompositor)
            return 0;
        std::fputs(kNoCompositorStderr, stderr);
        return 1;
    }
    case session::SessionKind::NoDisplay:
        break;
    }
    std::fputs(kNoDisplayStderr, stderr);
    return 1;
}

bool x11Reachable() {
    return x11::serverReachable();
}

session::CaptureKind chooseCaptureForSession(session::SessionKind kind) {
    std::string detail;
    const bool wlroots = kind == session::SessionKind::Wayland &&
                         wayland::connect(detail) == wayland::ConnectResult::Ready;
    return session::chooseCapture([](const char* name) { return std::getenv(name); }, kind,
                                  wlroots);
}

void showPortalMessage(const char* text, const char*) {
    showErrorBox(text);
}

X11Session::X11Session(QApplication& application, session::CaptureKind) {
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        std::fputs(kNoDisplayStderr, stderr);
        return;
    }
    if (x11::isXwayland(x11->connection())) {
        std::fputs(kXWaylandStderr, stderr);
        showErrorBox(kXWaylandText);
        return;
    }
    const int screenNumber = x11::defaultScreenNumber(x11->display());
    if (!x11::trueColourRoot(x11->connection(), screenNumber)) {
        std::fputs(kNoTrueColourStderr, stderr);
        return;
    }
    x11::shareConnection(x11->connection(), screenNumber);
    session::installCapture(x11::captureProvider());
    session::installHotkeys(x11HotkeyProvider());
    useNativeWindow(x11window::nativeWindow());
    usable_ = true;
}

X11Session::~X11Session() {
    // The window and the timers go before the application object, our grabs and shared
    // memory before Qt closes its connection.
    releaseToolkit();
    session::installHotkeys(nullptr);
    session::installCapture(nullptr);
    useNativeWindow(nullptr);
    if (usable_)
        x11::stopSharingConnection();
}

WaylandSession::WaylandSession(QApplication&, session::CaptureKind capture) {
    std::string detail;
    if (wayland::connect(detail) == wayland::ConnectResult::NoCompositor) {
        std::fputs(kNoCompositorStderr, stderr);
        return;
    }
    // A compositor without the wlroots screen copy (GNOME, KDE) has the portal's capture
    // chosen for it (chooseCaptureForSession), installed by the caller.
    if (capture != session::CaptureKind::Portal)
        session::installCapture(wayland::captureProvider());
    session::installHotkeys(&kNoGlobalShortcuts);
    useNativeWindow(waylandwindow::nativeWindow());
    usable_ = true;
}

WaylandSession::~WaylandSession() {
    releaseToolkit();
    session::installHotkeys(nullptr);
    session::installCapture(nullptr);
    useNativeWindow(nullptr);
    wayland::disconnect();
}

} // namespace platform::qt
