// The event side of platform/common/backend.h on Qt: native timers, the pop-up menu, the
// pointer, pending events, the event loop and message boxes.
//
// For the end-to-end tests only: with QUENVALE_ECHO_DIALOGS=1 in the environment, each
// message box and each pop-up menu is also written to stderr as the user sees it (a message
// box's icon, caption and text; a menu's shown items, indented per sub-menu, "[x] " before
// checked ones), because an X screenshot cannot be read back as text.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/providers/capture_provider.h"
#include "platform/qt/device_pixels_qt.h"
#include "platform/qt/native_window_qt.h"
#include "platform/qt/widgets_qt.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <array>
#include <cstdio>
#include <memory>

namespace platform::qt {

namespace {

bool echoDialogs() {
    static const bool echo = qEnvironmentVariableIntValue("QUENVALE_ECHO_DIALOGS") == 1;
    return echo;
}

void echo(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

QString text(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// Menu texts are shown as they are: '&' would otherwise mark a mnemonic.
QString menuText(const std::string& utf8) {
    return QString::fromStdString(utf8).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void fillMenu(QMenu& menu, const MenuTree& tree, MenuItemId parent, const QString& indent,
              QStringList& echoed) {
    for (MenuItemId id : tree.shownChildren(parent)) {
        const MenuNode& node = tree.node(id);
        echoed << indent + (node.checked ? QStringLiteral("[x] ") : QString()) +
                      QString::fromStdString(node.text);
        if (node.isSeparator()) {
            menu.addSeparator();
        } else if (node.hasChildren()) {
            QMenu* sub = menu.addMenu(menuText(node.text));
            fillMenu(*sub, tree, id, indent + QStringLiteral("  "), echoed);
        } else {
            QAction* action = menu.addAction(menuText(node.text));
            action->setData(id);
            // Only a checked item carries a mark, as in a Windows menu.
            action->setCheckable(node.checked);
            action->setChecked(node.checked);
        }
    }
}

// The two native timers; made on first use, after the application object.
std::array<std::unique_ptr<QTimer>, kTimerCount>& timers() {
    static std::array<std::unique_ptr<QTimer>, kTimerCount> all;
    return all;
}

QTimer& timer(Timer t) {
    std::unique_ptr<QTimer>& slot = timers()[static_cast<size_t>(t)];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        // The period is what the program set, not Qt's coarse approximation of it.
        slot->setTimerType(Qt::PreciseTimer);
        QObject::connect(slot.get(), &QTimer::timeout, [t] { common::onNativeTimerTick(t); });
    }
    return *slot;
}

} // namespace

void releaseToolkit() {
    for (auto& t : timers())
        t.reset();
    destroyMainWindow();
}

} // namespace platform::qt

namespace platform::backend {

void startNativeTimer(Timer t, int milliseconds) {
    qt::timer(t).start(milliseconds);
}

void stopNativeTimer(Timer t) {
    if (const auto& slot = qt::timers()[static_cast<size_t>(t)])
        slot->stop();
}

void showPopupMenu(const MenuTree& tree, Point screenTopLeft) {
    // Owned by the main window: on Wayland a pop-up is a surface placed relative to its
    // parent's, and a menu without one may be opened as an ordinary window instead.
    QMenu menu(qt::mainWidgets().window);
    QStringList echoed;
    qt::fillMenu(menu, tree, MenuTree::root(), QString(), echoed);
    if (qt::echoDialogs())
        qt::echo(QStringLiteral("menu at %1,%2\n").arg(screenTopLeft.x).arg(screenTopLeft.y) +
                 echoed.join(QLatin1Char('\n')) + QStringLiteral("\nend of menu"));
    const QAction* chosen =
        menu.exec(qt::desktopPointToLogical(QPoint(screenTopLeft.x, screenTopLeft.y)));
    if (!chosen)
        return;
    // The command may grab the screen (手动刷新): the closed menu must be off it first, and a
    // desktop that sends its pictures later is told to send ones made after it went.
    qt::nativeWindow().hideUntilOffScreen(&menu, qt::kUnmapPatience);
    session::noteScreenChanged();
    // The choice is carried out from the event loop once the handler that opened the menu
    // has returned, as Windows posts the chosen command.
    const MenuItemId id = chosen->data().toInt();
    QMetaObject::invokeMethod(
        qApp, [id] { common::onMenuCommand(id); }, Qt::QueuedConnection);
}

Point cursorPosition() {
    const QPoint p = qt::desktopPointToDevice(QCursor::pos());
    return {p.x(), p.y()};
}

void processPendingEvents() {
    // Events the server has already sent (exposures after a hide, key presses) are read in
    // first, so that they count as pending too.
    qt::nativeWindow().roundTrip();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int runEventLoop() {
    if (!qt::mainWidgets().window)
        return 0;
    const int code = QApplication::exec();
    qt::releaseToolkit();
    return code;
}

void messageBox(std::string_view textUtf8, std::string_view captionUtf8, MessageIcon icon) {
    const bool error = icon == MessageIcon::Error;
    // No owner, modal to every window of the program.
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, qt::text(captionUtf8),
                    qt::text(textUtf8), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    if (qt::echoDialogs())
        qt::echo(QStringLiteral("message box (%1) %2\n%3\nend of message box")
                     .arg(error ? QStringLiteral("error") : QStringLiteral("information"),
                          qt::text(captionUtf8), qt::text(textUtf8)));
    box.exec();
}

} // namespace platform::backend
