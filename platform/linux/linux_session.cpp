// The Linux program's session (linux_session.h).
#include "platform/linux/linux_session.h"

#include "platform/common/entry.h"
#include "platform/portal/global_shortcuts.h"
#include "platform/portal/host_registry.h"
#include "platform/portal/portal_capture.h"
#include "platform/providers/capture_provider.h"
#include "platform/qt/capture_trigger_qt.h"
#include "platform/qt/hotkey_qt.h"
#include "platform/qt/native_window_qt.h"
#include "platform/qt/wayland_window_qt.h"
#include "platform/qt/widgets_qt.h"
#include "platform/qt/x11_window_qt.h"
#include "platform/wayland/screen_wayland.h"
#include "platform/x11/screen_x11.h"
#include "platform/x11/session_x11.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QVersionNumber>
#include <QtGui/qguiapplication_platform.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::session {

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
constexpr const char* kInvalidCaptureStderr =
    "quenvale: QUENVALE_CAPTURE must be portal or unset.\n";
// The portal refused the program's application id: its global shortcut cannot be had.
constexpr const char* kUnknownToPortalStderr =
    "quenvale: the desktop portal does not know this program as %s (%s), and gives it no "
    "global shortcut: install the program (its desktop file %s.desktop, whose Exec names a "
    "program on PATH, in /usr/share/applications or ~/.local/share/applications), or bind "
    "Ctrl+Alt+J to \"quenvale --capture\" in the desktop's keyboard settings.\n";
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

// The portal capture's word to the user (the log line has been written already).
void showPortalMessage(const char* text, const char*) {
    showErrorBox(text);
}

// A Wayland session has no global-shortcut service of its own that this program can use
// (wlroots compositors offer none): nothing can be registered, which the viewer reports as it
// does a taken key, and the desktop's own key bindings can run `quenvale --capture` instead.
const HotkeyProvider kNoGlobalShortcuts{"none", [](int32_t, uint32_t, uint32_t) { return false; },
                                        [](int32_t) { return false; }};

// The program's application id: the base name of its desktop file (a build setting).
constexpr const char* kApplicationId = QUENVALE_APP_ID;

// Qt 6.11 and later tell the portal the desktop-file name themselves, first thing while the
// application is made; earlier ones do not, but already ask the portal then (for the
// desktop's settings), which fixes the connection's id as unknown: the program tells it
// before the application is made.
bool toolkitTellsTheApplicationId() {
    return QVersionNumber::fromString(QString::fromLatin1(qVersion())) >= QVersionNumber(6, 11);
}

// Tells the desktop portal the program's application id; false where the portal refused it
// (no desktop file of that name), after saying so. Portals older than the registry know the
// program as before. Where the toolkit told it already, the portal answers so.
bool tellPortalTheApplicationId() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    const portal::RegistrationResult r =
        portal::registerApplication(bus, QString::fromLatin1(kApplicationId));
    if (std::getenv("QUENVALE_DEBUG")) {
        static constexpr const char* kOutcomes[] = {"took the id", "had it already", "is not there",
                                                    "refused the id"};
        std::fprintf(stderr, "quenvale: the portal's registry %s %s\n", kOutcomes[int(r.outcome)],
                     qPrintable(r.error));
    }
    if (r.outcome != portal::Registration::Refused)
        return true;
    std::fprintf(stderr, kUnknownToPortalStderr, kApplicationId, qPrintable(r.error),
                 kApplicationId);
    return false;
}

// Every refresh allocates and frees picture buffers of the desktop's size (tens of MB).
// Kept by the process instead of going back to the kernel each time, they cost no fresh
// page faults: a whole-desktop refresh takes a tenth of the time. 32 MiB is the largest
// size glibc lets stay on the heap. Qt's own scaling stays on (the screen's scale, Xft.dpi,
// QT_SCALE_FACTOR): menus and dialogs follow it, and the main window takes its ratio as the
// display's scale. Qt talks to the same display server as the capture: in a Wayland session
// as a Wayland client even where DISPLAY names XWayland, whose screen holds no Wayland
// window.
void prepareProcess(SessionKind kind) {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    if (kind == SessionKind::X11)
        qputenv("QT_QPA_PLATFORM", "xcb");
    else if (kind == SessionKind::Wayland)
        qputenv("QT_QPA_PLATFORM", "wayland");
}

// The compositor's connection of the wlroots capture, from the decision on.
struct WaylandConnection {
    wayland::ConnectResult result;
    WaylandConnection() {
        std::string detail;
        result = wayland::connect(detail);
    }
    ~WaylandConnection() { wayland::disconnect(); }
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;
};

// Qt's X connection, shared with the X11 capture and the key grabs while this lives.
struct SharedX11Connection {
    SharedX11Connection(xcb_connection_t* connection, int screenNumber) {
        x11::shareConnection(connection, screenNumber);
    }
    ~SharedX11Connection() { x11::stopSharingConnection(); }
    SharedX11Connection(const SharedX11Connection&) = delete;
    SharedX11Connection& operator=(const SharedX11Connection&) = delete;
};

} // namespace

// In the order they are made; they end in the reverse one.
struct LinuxSession::Members {
    std::optional<WaylandConnection> wayland;
    std::optional<QApplication> application;
    std::optional<SharedX11Connection> x11;
    std::optional<portal::PortalCapture> portalCapture;
    std::optional<portal::PortalShortcuts> portalShortcuts;
    std::optional<qt::CaptureListener> captureListener;
    bool captureTrigger = true;
    int* argc = nullptr;
    char** argv = nullptr;
};

LinuxSession::LinuxSession(int& argc, char** argv, Options options)
    : kind_(options.kind ? *options.kind : chooseSessionFromEnvironment()),
      members_(std::make_unique<Members>()) {
    Members& m = *members_;
    m.argc = &argc;
    m.argv = argv;
    m.captureTrigger = options.captureTrigger;
    prepareProcess(kind_);
    switch (kind_) {
    case SessionKind::Invalid:
        std::fputs(kInvalidPlatformStderr, stderr);
        exitCode_ = 2;
        return;
    case SessionKind::NoDisplay:
        std::fputs(kNoDisplayStderr, stderr);
        exitCode_ = 1;
        return;
    case SessionKind::X11:
        if (!environmentSet("DISPLAY")) {
            std::fputs(kNoDisplayStderr, stderr);
            exitCode_ = 1;
            return;
        }
        if (!x11::serverReachable()) {
            std::fputs(kNoX11ServerStderr, stderr);
            exitCode_ = 1;
            return;
        }
        break;
    case SessionKind::Wayland:
        m.wayland.emplace();
        if (m.wayland->result == wayland::ConnectResult::NoCompositor) {
            std::fputs(kNoCompositorStderr, stderr);
            exitCode_ = 1;
            return;
        }
        break;
    }
    const bool wlroots = m.wayland && m.wayland->result == wayland::ConnectResult::Ready;
    capture_ = chooseCapture([](const char* name) { return std::getenv(name); }, kind_, wlroots);
    if (capture_ == CaptureKind::Invalid) {
        std::fputs(kInvalidCaptureStderr, stderr);
        exitCode_ = 2;
    }
}

int LinuxSession::start() {
    if (exitCode_ != 0)
        return exitCode_;
    Members& m = *members_;
    // The desktop-file name before the application: the Wayland window's app id, and what Qt
    // 6.11 and later tell the portal themselves.
    QApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    std::optional<bool> knownToPortal;
    if (capture_ == CaptureKind::Portal && !toolkitTellsTheApplicationId())
        knownToPortal = tellPortalTheApplicationId();
    m.application.emplace(*m.argc, m.argv);
    QApplication::setApplicationName(QStringLiteral("quenvale"));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kApplicationId),
                                                 QIcon(QStringLiteral(":/quenvale.png"))));

    const CaptureProvider* capture = nullptr;
    const HotkeyProvider* hotkeys = nullptr;
    if (kind_ == SessionKind::X11) {
        // One X client: the capture and the key grabs go through Qt's connection. Not on an
        // X server that only mirrors a Wayland session (XWayland), where grabs show Wayland
        // windows as black, nor on a colour-mapped screen, where Qt cannot draw.
        auto* x11 = m.application->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection()) {
            std::fputs(kNoDisplayStderr, stderr);
            return 1;
        }
        if (x11::isXwayland(x11->connection())) {
            std::fputs(kXWaylandStderr, stderr);
            showErrorBox(kXWaylandText);
            return 1;
        }
        const int screenNumber = x11::defaultScreenNumber(x11->display());
        if (!x11::trueColourRoot(x11->connection(), screenNumber)) {
            std::fputs(kNoTrueColourStderr, stderr);
            return 1;
        }
        m.x11.emplace(x11->connection(), screenNumber);
        capture = x11::captureProvider();
        hotkeys = qt::x11HotkeyProvider();
        qt::useNativeWindow(qt::x11window::nativeWindow());
    } else {
        // On GNOME and KDE the portal was chosen for want of the wlroots screen copy.
        if (capture_ == CaptureKind::Session)
            capture = wayland::captureProvider();
        hotkeys = &kNoGlobalShortcuts;
        qt::useNativeWindow(qt::waylandwindow::nativeWindow());
    }
    if (capture_ == CaptureKind::Portal) {
        // Told by Qt: the portal's answer says whether it took the id.
        if (!knownToPortal)
            knownToPortal = tellPortalTheApplicationId();
        // The toolkit's screens make the monitor table, which the window's creation builds:
        // the capture is in place before the window. Its session is opened once the window
        // is shown and active, so that the desktop's dialog comes over it.
        m.portalCapture.emplace(showPortalMessage);
        capture = &m.portalCapture->provider();
        qt::whenMainWindowActive(
            [this](const QString& parentWindow) { members_->portalCapture->open(parentWindow); });
        // The desktop's GlobalShortcuts, where it offers them to the program, carry the hotkey
        // in place of the session's own.
        if (*knownToPortal) {
            m.portalShortcuts.emplace();
            if (const HotkeyProvider* portalHotkeys = m.portalShortcuts->provider())
                hotkeys = portalHotkeys;
        }
    }
    installCapture(capture);
    installHotkeys(hotkeys);
    if (m.captureTrigger)
        m.captureListener.emplace();
    return 0;
}

LinuxSession::~LinuxSession() {
    Members& m = *members_;
    m.captureListener.reset();
    // The window and the timers go first: nothing grabs or registers any more. Then the
    // tables are emptied, and the members end in the reverse order of their making.
    if (m.application)
        qt::releaseToolkit();
    installHotkeys(nullptr);
    installCapture(nullptr);
    qt::useNativeWindow(nullptr);
    m.portalShortcuts.reset();
    m.portalCapture.reset();
    m.x11.reset();
    m.application.reset();
    m.wayland.reset();
}

} // namespace platform::session
