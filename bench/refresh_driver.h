// Drives the real Linux viewer for the refresh benchmarks: the program's own start-up, its
// display modes chosen through the menu's bindings, and refreshes that are only counted as
// done once the canvas has been painted and the X server has received the picture.
#pragma once

#include "platform/linux/linux_session.h"
#include "platform/qt/widgets_qt.h"
#include "viewer/context_menu.h"
#include "viewer/menu_actions.h"
#include "viewer/refresh.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace bench {

struct ModeChoice {
    const char* name; // the menu item's text
    platform::MenuItemId item;
};

inline constexpr ModeChoice kModes[] = {
    {"1∶1", menu::一比一},
    {"按比例调整", menu::按比例调整},
    {"自由调整", menu::自由调整},
};

// Counts the canvas's paint events and ends a waiting loop at the first one. The count is
// taken before the widget paints, but the loop only sees the quit once the whole update
// (paint and flush to the server) has returned to it.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* canvas) : canvas_(canvas) { canvas_->installEventFilter(this); }
    ~PaintWatch() override { canvas_->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    // One manual refresh, as the menu's "手动刷新" runs it, then the event loop until the
    // canvas has painted the new picture (no busy waiting: the loop sleeps between events),
    // then one round trip on Qt's X connection so that the server has drawn the flushed
    // picture too. False when no paint came within the deadline (nothing was drawn).
    bool refreshAndExpose() {
        onMenuItemChosen(menu::手动刷新);
        // Counted from here: the refresh starts by processing pending events, which may
        // paint what an earlier change left behind; its own draw only asks for a paint.
        const long before = paints_;
        {
            QEventLoop loop;
            loop_ = &loop;
            QTimer deadline;
            deadline.setSingleShot(true);
            QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
            deadline.start(5000);
            loop.exec();
            loop_ = nullptr;
        }
        roundTrip();
        return paints_ > before;
    }

    static void roundTrip() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return;
        xcb_connection_t* c = x11->connection();
        xcb_flush(c);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == canvas_ && event->type() == QEvent::Paint) {
            ++paints_;
            if (loop_)
                loop_->quit();
        }
        return false;
    }

private:
    QWidget* canvas_;
    QEventLoop* loop_ = nullptr;
    long paints_ = 0;
};

// Chooses a display mode through the menu's binding and lets the new layout settle (resize
// and paint) before anything is measured.
inline void chooseMode(const ModeChoice& mode) {
    onMenuItemChosen(mode.item);
    QCoreApplication::processEvents();
    PaintWatch::roundTrip();
    QCoreApplication::processEvents();
}

inline bool flagged(int argc, char** argv, std::string_view flag) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == flag)
            return true;
    return false;
}

inline const char* option(int argc, char** argv, std::string_view name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return nullptr;
}

} // namespace bench
