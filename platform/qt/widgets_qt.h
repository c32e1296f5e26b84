// The Qt widgets of the main window: the window itself, the canvas with its backing image,
// the hint label, the two scroll bars and the corner box. Each turns its native events into
// one call of platform/common/entry.h with plain values and holds no state of the program.
#pragma once

#include "platform/common/entry.h"
#include "platform/ids.h"
#include "platform/qt/backing_image_qt.h"

#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include <functional>

namespace platform::qt {

// The top-level window. Its geometry is the client area; the frame is the window manager's.
class MainWindow final : public QWidget {
public:
    MainWindow();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Reports a device-pixel ratio other than the furniture's scale (the window moved to a
    // screen of another scale, or the screen's scale changed).
    void noticeRatioChange();
    // Runs what whenMainWindowActive was given, the first time only.
    void runWhenActive();
};

// 画板2: paints from a backing image of exactly its own size in device pixels, which keeps
// what was drawn. The image is painted one pixel per device pixel: the widget covers the
// canvas's device rectangle in Qt's scaled units, and paints with Qt's scaling undone.
class CanvasWidget final : public QWidget {
public:
    explicit CanvasWidget(QWidget* parent);

    // The backing image upright (turned over first if it was kept bottom-up).
    QImage& backing() { return backing_.upright(); }
    // The backing image as it is kept: a refresh hands it whole pictures.
    BackingImage& backingImage() { return backing_; }
    // The canvas's place and size in device pixels of the main window's client area.
    void setDeviceGeometry(const QRect& device);
    // Repaints a part of the backing image (device pixels of the image).
    void updateDevice(const QRect& part);
    // Gives the backing image the new size at once: what was drawn stays at the top-left,
    // new parts are white; a size without pixels leaves a white 1 x 1 image.
    void resizeBacking(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Where the backing image's top-left corner lies in the widget, in device pixels.
    QPoint deviceOrigin() const;
    // The part of the widget (its own units) that visible siblings stacked above it cover.
    QRegion coveredAbove() const;

    BackingImage backing_;
    QRect device_;
};

// 标签1.
class HintLabel final : public QLabel {
public:
    explicit HintLabel(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// 横向滚动条1 / 纵向滚动条1. It never keeps a position of its own: each user action goes to
// platform/common, which shows the authoritative thumb again through showScrollBar.
class ScrollBar final : public QScrollBar {
public:
    ScrollBar(Control bar, QWidget* parent);

    // The range 0 ... maximum and the thumb, without raising any signal.
    void showRange(int maximum, int thumb);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onAction(int action);

    Control bar_;
};

// 图片框1: a plain button-face square between the two bars.
class PictureBox final : public QWidget {
public:
    explicit PictureBox(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The widgets of the open main window; every pointer is null before createMainWindow and
// after the window has been destroyed.
struct MainWidgets {
    MainWindow* window = nullptr;
    CanvasWidget* canvas = nullptr;
    HintLabel* label = nullptr;
    ScrollBar* horizontal = nullptr;
    ScrollBar* vertical = nullptr;
    PictureBox* pictureBox = nullptr;

    QWidget* widget(Control c) const;
};

const MainWidgets& mainWidgets();

// Runs `run` once, from the event loop (outside any event of the window), when the main
// window first becomes active, or 3 s after it was first shown without becoming active (a
// desktop that does not give new windows the focus). `parentWindow` names the window for
// the desktop portal's dialogs: "x11:<window id in hex>" on X11; empty on Wayland, where a
// window is named to other programs through the xdg-foreign protocol, which Qt 6.4 does not
// offer.
void whenMainWindowActive(std::function<void(const QString& parentWindow)> run);

// Destroys the main window and everything it owns (run when the event loop has ended).
void destroyMainWindow();

// Everything of the toolkit the backend still holds, the main window and the timers;
// released before the application object goes.
void releaseToolkit();

} // namespace platform::qt
