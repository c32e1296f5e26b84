// The main window's widgets and the native events each of them reports.
#include "platform/qt/widgets_qt.h"

#include "platform/qt/native_window_qt.h"

#include "platform/qt/device_pixels_qt.h"
#include "platform/window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace platform::qt {

// ---------------------------------------------------------------------------------------
// MainWindow

MainWindow::MainWindow() : QWidget(nullptr, Qt::Window) {}

void MainWindow::noticeRatioChange() {
    // Compared with the scale the furniture has, not with the last ratio seen: a window
    // built at the primary screen's ratio that first shows on another screen is rescaled
    // too. Before the window is open the report is dropped and made at the next event.
    const double ratio = devicePixelRatioF();
    if (ratio != platform::displayScale())
        common::onDisplayScaleChanged(ratio);
}

namespace {

constexpr auto kActivationPatience = std::chrono::seconds(3);

std::function<void(const QString&)>& whenActive() {
    static std::function<void(const QString&)> run;
    return run;
}

} // namespace

void whenMainWindowActive(std::function<void(const QString& parentWindow)> run) {
    whenActive() = std::move(run);
}

void MainWindow::runWhenActive() {
    std::function<void(const QString&)> run = std::move(whenActive());
    whenActive() = nullptr;
    if (!run)
        return;
    const auto parentHandle = nativeWindow().parentHandle;
    const QString parent = parentHandle ? parentHandle(this) : QString();
    QTimer::singleShot(0, this, [run = std::move(run), parent] { run(parent); });
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        runWhenActive();
    else if (event->type() == QEvent::Show && whenActive())
        QTimer::singleShot(kActivationPatience, this, [this] { runWhenActive(); });
    // Qt 6.4 tells a change of screen but has no event for a change of a screen's ratio:
    // both are looked for where they show, a new screen and a new backing store (exposure).
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Show ||
        event->type() == QEvent::UpdateRequest)
        noticeRatioChange();
    return handled;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    noticeRatioChange();
    common::onClientSizeChanged();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising keeps Qt's geometry but empties the client area as the program sees it
    // (clientSize is 0 x 0 then); restoring brings it back.
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if ((change->oldState() & Qt::WindowMinimized) != (windowState() & Qt::WindowMinimized))
            common::onClientSizeChanged();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing is always allowed. The hotkey is released while the window still exists,
    // then every event loop, nested ones included, ends.
    event->accept();
    common::onMainWindowDestroying();
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------------------------------
// CanvasWidget

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel comes from the backing image: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWidget::resizeBacking(int width, int height) {
    if (backing_.width() == width && backing_.height() == height)
        return;
    // Never smaller than 1 x 1: the canvas always has a picture to hand out (saving and
    // copying take it), a white one once the canvas has been shrunk to nothing.
    if (width <= 0 || height <= 0) {
        QImage white(1, 1, QImage::Format_RGB32);
        white.fill(Qt::white);
        backing_ = std::move(white);
        return;
    }
    QImage resized(width, height, QImage::Format_RGB32);
    resized.fill(Qt::white);
    if (!backing_.isNull()) {
        QPainter painter(&resized);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        backing_.draw(painter, QPoint(0, 0), backing_.rect());
    }
    backing_ = std::move(resized);
}

void CanvasWidget::setDeviceGeometry(const QRect& device) {
    const bool moved = device.topLeft() != device_.topLeft();
    device_ = device;
    setGeometry(coveringLogicalRect(device, devicePixelRatioF()));
    // At a fractional ratio the image can move by a device pixel inside a widget that
    // keeps its place.
    if (moved && devicePixelRatioF() != 1.0)
        update();
}

QPoint CanvasWidget::deviceOrigin() const {
    const double ratio = devicePixelRatioF();
    return device_.topLeft() - QPoint(toDevice(x(), ratio), toDevice(y(), ratio));
}

QRegion CanvasWidget::coveredAbove() const {
    QRegion covered;
    const QWidget* parent = parentWidget();
    if (!parent)
        return covered;
    // A parent's children are listed bottom to top: those after the canvas lie over it.
    const QObjectList& siblings = parent->children();
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    for (auto it = self == siblings.end() ? self : self + 1; it != siblings.end(); ++it) {
        const auto* sibling = qobject_cast<const QWidget*>(*it);
        if (sibling && !sibling->isHidden() && !sibling->isWindow())
            covered += sibling->geometry().translated(-pos());
    }
    return covered;
}

void CanvasWidget::updateDevice(const QRect& part) {
    // One device pixel more on each side: the widget's own place may lie between two.
    QRegion dirty(coveringLogicalRect(part.translated(deviceOrigin()).adjusted(-1, -1, 1, 1),
                                      devicePixelRatioF()));
    // Qt paints every widget that overlaps a dirty area again, however opaque the canvas
    // is: without this the scroll bars and the box between them (the window's own style,
    // gradients and all) were painted anew with every picture, a fifth of a 1∶1 refresh.
    // What they cover of the canvas is not shown, so it is not dirty.
    dirty -= coveredAbove();
    if (!dirty.isEmpty())
        update(dirty);
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const double ratio = devicePixelRatioF();
    // From here on one unit is one device pixel: the image is copied, never scaled.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QPoint origin = deviceOrigin();
    const QRect area = coveringDeviceRect(event->rect(), ratio);
    const QRect image(origin, backing_.size());
    const QRect shown = area & image;
    if (!backing_.isNull() && !shown.isEmpty())
        backing_.draw(painter, shown.topLeft(), shown.translated(-origin));
    // The image always has the canvas's size; only a geometry change not yet applied to it,
    // or the edge of a widget rounded out to whole scaled units, leaves a part uncovered,
    // which then shows the canvas's white.
    for (const QRect& r : QRegion(area) - QRegion(image))
        painter.fillRect(r, Qt::white);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    common::onRightButtonPressed(Control::画板2);
}

// ---------------------------------------------------------------------------------------
// HintLabel

HintLabel::HintLabel(QWidget* parent) : QLabel(parent) {}

void HintLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Accepted here, so the canvas beneath does not see the same press again.
    event->accept();
    common::onRightButtonPressed(Control::标签1);
}

// ---------------------------------------------------------------------------------------
// ScrollBar

ScrollBar::ScrollBar(Control bar, QWidget* parent)
    : QScrollBar(bar == Control::纵向滚动条1 ? Qt::Vertical : Qt::Horizontal, parent), bar_(bar) {
    // A right click on a bar opens nothing: not even Qt's own scroll menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this,
            [this](int action) { onAction(action); });
}

void ScrollBar::showRange(int maximum, int thumb) {
    const QSignalBlocker quiet(this);
    setRange(0, std::max(maximum, 0));
    // Both: inside actionTriggered Qt applies the slider position after the handler returns.
    setSliderPosition(thumb);
    setValue(thumb);
}

void ScrollBar::onAction(int action) {
    using common::ScrollAction;
    switch (action) {
    case SliderSingleStepSub:
        common::onUserScroll(bar_, ScrollAction::LineBack);
        break;
    case SliderSingleStepAdd:
        common::onUserScroll(bar_, ScrollAction::LineForward);
        break;
    case SliderPageStepSub:
        common::onUserScroll(bar_, ScrollAction::PageBack);
        break;
    case SliderPageStepAdd:
        common::onUserScroll(bar_, ScrollAction::PageForward);
        break;
    case SliderToMinimum:
        common::onUserScroll(bar_, ScrollAction::ToStart);
        break;
    case SliderToMaximum:
        common::onUserScroll(bar_, ScrollAction::ToEnd);
        break;
    case SliderMove:
        // Dragging the thumb and the mouse wheel: the thumb's new place.
        common::onUserScroll(bar_, ScrollAction::ThumbMove, sliderPosition());
        break;
    default:
        break;
    }
}

void ScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QScrollBar::mousePressEvent(event);
        return;
    }
    event->accept();
    common::onRightButtonPressed(bar_);
}

// ---------------------------------------------------------------------------------------
// PictureBox

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    common::onRightButtonPressed(Control::图片框1);
}

// ---------------------------------------------------------------------------------------

QWidget* MainWidgets::widget(Control c) const {
    switch (c) {
    case Control::画板2:
        return canvas;
    case Control::标签1:
        return label;
    case Control::横向滚动条1:
        return horizontal;
    case Control::纵向滚动条1:
        return vertical;
    case Control::图片框1:
        return pictureBox;
    }
    return nullptr;
}

} // namespace platform::qt
