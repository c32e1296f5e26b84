// The window's and the screens' device-pixel ratios, and desktop points between device
// pixels and Qt's scaled units.
#include "platform/qt/device_pixels_qt.h"

#include "platform/qt/widgets_qt.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform::qt {

double deviceRatio() {
    if (const MainWindow* window = mainWidgets().window)
        return window->devicePixelRatioF();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 1.0;
}

namespace {

// The screen's rectangle in device pixels: its corner as Qt gives it, its size scaled back.
QRect deviceGeometry(const QScreen* screen) {
    const QRect g = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return {g.topLeft(), QSize(toDevice(g.width(), ratio), toDevice(g.height(), ratio))};
}

// The point's offset from the screen's corner converted, the corner kept.
QPoint convertOnScreen(const QScreen* screen, const QPoint& p, int (*convert)(int, double)) {
    if (!screen)
        return p;
    const QPoint origin = screen->geometry().topLeft();
    const double ratio = screen->devicePixelRatio();
    const QPoint offset = p - origin;
    return origin + QPoint(convert(offset.x(), ratio), convert(offset.y(), ratio));
}

} // namespace

QPoint desktopPointToDevice(const QPoint& logical) {
    const QScreen* screen = QGuiApplication::screenAt(logical);
    return convertOnScreen(screen ? screen : QGuiApplication::primaryScreen(), logical, toDevice);
}

QPoint desktopPointToLogical(const QPoint& device) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens())
        if (deviceGeometry(s).contains(device))
            screen = s;
    return convertOnScreen(screen, device, toLogical);
}

} // namespace platform::qt
