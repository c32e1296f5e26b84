// The X11 table of native_window_qt.h over platform/x11/window_x11.h.
#include "platform/qt/x11_window_qt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::qt::x11window {

namespace {

using std::chrono::milliseconds;

// The screen's refresh rate, for how long a compositor takes to show a change.
double refreshHertz() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->refreshRate() : 0;
}

void hideUntilOffScreen(QWidget* window, milliseconds patience) {
    const unsigned long outer = x11::outermostWindow(window->winId());
    window->hide();
    x11::waitUntilOffScreen(outer, patience, refreshHertz());
    // And the window may be shown again only once the manager has let go of it: a capture
    // shows it a few milliseconds later, and a press of the hotkey waiting meanwhile runs a
    // whole capture of its own in between.
    x11::waitUntilWithdrawn(window->winId(), patience);
}

QString parentHandle(QWidget* window) {
    return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
}

} // namespace

const NativeWindow* nativeWindow() {
    static const NativeWindow table{x11::frameBeforeMapping, x11::frameExtents, hideUntilOffScreen,
                                    x11::roundTrip, parentHandle};
    return &table;
}

} // namespace platform::qt::x11window
