// The main window primitives of platform/common/backend.h on Qt: building the window from
// its description, title, showing and hiding, sizes, the controls' geometry, visibility and
// label text, and the scroll bars' range and thumb.
#include "platform/common/backend.h"
#include "platform/providers/capture_provider.h"
#include "platform/qt/device_pixels_qt.h"
#include "platform/qt/label_font_qt.h"
#include "platform/qt/native_window_qt.h"
#include "platform/qt/widgets_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <thread>

namespace platform::qt {

namespace {

using std::chrono::milliseconds;

// How long the window manager gets to tell its frame before the first show (it answers in
// a few milliseconds).
constexpr milliseconds kFramePatience{500};

struct MainWindowState {
    std::unique_ptr<MainWindow> window; // owns every other widget
    MainWidgets widgets;
    Size outerSize;           // what the description asks for, the frame included
    QPoint outerTopLeft;      // where the frame's corner goes, in root coordinates
    bool frameKnown = false;  // the client size already leaves room for the frame
    bool shownBefore = false; // the frame can be checked once the window is first shown
};

MainWindowState& state() {
    static MainWindowState s;
    return s;
}

QColor colour(const Fill& fill) {
    if (fill.systemButtonFace)
        return QApplication::palette().color(QPalette::Button);
    return QColor::fromRgb(static_cast<QRgb>(fill.rgb));
}

void setBackground(QWidget* widget, const QColor& background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// "\r\n" is the program's line break; Qt's is "\n".
QString text(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// The client area (in Qt's scaled units) that puts the frame's corner at `outerTopLeft`
// (scaled units) and gives the window the description's outer size (device pixels) inside
// `frame` (device pixels, as X tells it). Qt places the client area, not the frame, on X.
QRect clientFor(QPoint outerTopLeft, const Size& outer, const x11::FrameExtents& frame) {
    const double ratio = deviceRatio();
    return {outerTopLeft + QPoint(toLogical(frame.left, ratio), toLogical(frame.top, ratio)),
            QSize(toLogical(std::max(outer.width - frame.left - frame.right, 0), ratio),
                  toLogical(std::max(outer.height - frame.top - frame.bottom, 0), ratio))};
}

// Places a control given in device pixels. The canvas covers its device rectangle and
// paints its image one pixel per device pixel; the label lies in the canvas, whose widget
// may start up to a device pixel before the canvas itself.
void placeControl(const MainWidgets& w, Control c, const QRect& device) {
    QWidget* widget = w.widget(c);
    if (!widget)
        return;
    const double ratio = deviceRatio();
    if (c == Control::画板2) {
        w.canvas->resizeBacking(device.width(), device.height());
        w.canvas->setDeviceGeometry(device);
        return;
    }
    widget->setGeometry(coveringLogicalRect(device, ratio));
}

QFont scaledLabelFont(const LabelDescription& label) {
    // The description's character height is in device pixels; Qt's font sizes are scaled.
    LabelDescription scaled = label;
    if (label.characterPixelHeight > 0)
        scaled.characterPixelHeight =
            std::max(1, toLogical(label.characterPixelHeight, deviceRatio()));
    return labelFont(scaled);
}

void buildControls(const WindowDescription& d, MainWidgets& w) {
    w.canvas = new CanvasWidget(w.window);
    w.label = new HintLabel(w.canvas);
    w.horizontal = new ScrollBar(Control::横向滚动条1, w.window);
    w.vertical = new ScrollBar(Control::纵向滚动条1, w.window);
    w.pictureBox = new PictureBox(w.window);

    for (const ControlDescription& c : d.controls) {
        QWidget* widget = w.widget(c.control);
        placeControl(w, c.control, QRect(c.left, c.top, c.width, c.height));
        widget->setVisible(c.visible);
        if (c.kind != ControlKind::HorizontalScrollBar && c.kind != ControlKind::VerticalScrollBar)
            setBackground(widget, colour(c.background));
    }

    // Raising from the bottom up leaves the first of the list on top.
    for (auto it = d.stackingFromTop.rbegin(); it != d.stackingFromTop.rend(); ++it)
        w.widget(*it)->raise();

    const LabelDescription& label = d.label;
    w.label->setTextFormat(Qt::PlainText);
    w.label->setText(text(label.text));
    w.label->setWordWrap(label.wordWrap);
    w.label->setAlignment((label.alignLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop);
    w.label->setFont(scaledLabelFont(label));
    QPalette palette = w.label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(static_cast<QRgb>(label.textRgb)));
    w.label->setPalette(palette);

    for (const ScrollBarDescription& s : d.scrollBars) {
        ScrollBar* bar = s.bar == Control::纵向滚动条1 ? w.vertical : w.horizontal;
        bar->setSingleStep(s.lineStep);
        bar->setPageStep(s.pageStep);
        bar->setTracking(s.thumbTracking);
        bar->showRange(s.maximum, std::clamp(s.position, s.minimum, s.maximum));
    }
}

} // namespace

const MainWidgets& mainWidgets() {
    return state().widgets;
}

void destroyMainWindow() {
    MainWindowState& s = state();
    s.widgets = {};
    s.window.reset();
}

} // namespace platform::qt

namespace platform::backend {

using qt::state;

Size primaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const double ratio = screen->devicePixelRatio();
    return {qt::toDevice(screen->geometry().width(), ratio),
            qt::toDevice(screen->geometry().height(), ratio)};
}

double primaryScreenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void applyDisplayScale(const WindowDescription& scaled) {
    if (QLabel* label = qt::mainWidgets().label)
        label->setFont(qt::scaledLabelFont(scaled.label));
}

void createMainWindow(const WindowDescription& description, Point outerTopLeft) {
    qt::MainWindowState& s = state();
    qt::destroyMainWindow();
    // Only closing the main window ends the program; closing a message box or the dialog,
    // even while the main window is hidden, does not.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    s.window = std::make_unique<qt::MainWindow>();
    s.widgets.window = s.window.get();
    s.outerSize = description.outerSize;
    s.frameKnown = false;
    s.shownBefore = false;
    qt::MainWindow* window = s.window.get();

    // Resizable frame with title bar, system menu, minimise and maximise boxes, in the
    // task bar: a normal top-level window; no menu bar.
    window->setWindowTitle(qt::text(description.title));
    qt::setBackground(window, qt::colour(description.background));
    qt::buildControls(description, s.widgets);

    // The point is relative to the primary screen, which Windows always puts at the origin
    // and X anywhere on the root.
    QPoint origin;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        origin = screen->geometry().topLeft();
    const double ratio = qt::deviceRatio();
    s.outerTopLeft =
        origin + QPoint(qt::toLogical(outerTopLeft.x, ratio), qt::toLogical(outerTopLeft.y, ratio));

    // The outer size includes the manager's frame, which X tells only on request: asked for
    // now (a Wayland compositor does not tell it: no frame is counted there), with the native
    // window made but not yet shown.
    const std::optional<x11::FrameExtents> frame =
        qt::nativeWindow().frameBeforeMapping(window->winId(), qt::kFramePatience);
    s.frameKnown = frame.has_value();
    window->setGeometry(
        qt::clientFor(s.outerTopLeft, s.outerSize, frame.value_or(x11::FrameExtents{})));
}

void setWindowTitle(std::string_view utf8) {
    if (qt::MainWindow* window = qt::mainWidgets().window)
        window->setWindowTitle(qt::text(utf8));
}

void showMainWindow() {
    qt::MainWindowState& s = state();
    qt::MainWindow* window = s.widgets.window;
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
    if (s.shownBefore)
        return;
    s.shownBefore = true;
    if (s.frameKnown)
        return;
    // A manager that did not answer the request before mapping tells its frame once the
    // window is managed: the client size is fitted to it then, once.
    qt::nativeWindow().roundTrip();
    const auto deadline = std::chrono::steady_clock::now() + qt::kFramePatience;
    std::optional<x11::FrameExtents> frame;
    while (!(frame = qt::nativeWindow().frameExtents(window->winId())) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.frameKnown = true;
    if (frame)
        window->setGeometry(qt::clientFor(s.outerTopLeft, s.outerSize, *frame));
}

void hideMainWindow() {
    qt::MainWindow* window = qt::mainWidgets().window;
    if (!window)
        return;
    // Only once the window is off the screen (and out of a compositor's picture) may the
    // screen be grabbed without the window in it.
    qt::nativeWindow().hideUntilOffScreen(window, qt::kUnmapPatience);
    session::noteScreenChanged();
}

Size clientSize() {
    const qt::MainWindow* window = qt::mainWidgets().window;
    if (!window || window->isMinimized())
        return {};
    const double ratio = window->devicePixelRatioF();
    return {qt::toDevice(window->width(), ratio), qt::toDevice(window->height(), ratio)};
}

Size outerSize() {
    const qt::MainWindow* window = qt::mainWidgets().window;
    if (!window)
        return {};
    const QRect frame = window->frameGeometry();
    const double ratio = window->devicePixelRatioF();
    return {qt::toDevice(frame.width(), ratio), qt::toDevice(frame.height(), ratio)};
}

void applyControlGeometry(Control c, int left, int top, int width, int height) {
    qt::placeControl(qt::mainWidgets(), c, QRect(left, top, width, height));
}

void applyControlVisible(Control c, bool visible) {
    if (QWidget* widget = qt::mainWidgets().widget(c))
        widget->setVisible(visible);
}

void setLabelText(std::string_view utf8) {
    if (QLabel* label = qt::mainWidgets().label)
        label->setText(qt::text(utf8));
}

void showScrollBar(Control bar, int maximum, int thumb) {
    const qt::MainWidgets& w = qt::mainWidgets();
    qt::ScrollBar* scrollBar = bar == Control::纵向滚动条1   ? w.vertical
                               : bar == Control::横向滚动条1 ? w.horizontal
                                                             : nullptr;
    if (scrollBar)
        scrollBar->showRange(maximum, thumb);
}

} // namespace platform::backend
