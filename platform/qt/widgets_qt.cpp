// The main window's widgets and the native events each of them reports.
#include "platform/qt/widgets_qt.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace platform::qt {

// ---------------------------------------------------------------------------------------
// MainWindow

MainWindow::MainWindow() : QWidget(nullptr, Qt::Window) {}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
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

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect area = event->rect();
    if (!backing_.isNull())
        backing_.draw(painter, area.topLeft(), area);
    // The image always has the widget's size; only a geometry change not yet applied to it
    // could leave a part uncovered, which then shows the canvas's white.
    const QRegion uncovered = QRegion(area) - QRegion(backing_.rect());
    for (const QRect& r : uncovered)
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
