// A small Qt client for proving the Wayland test desktop itself: it shows where the clicks
// and the keys of the tests arrive, so a failure of the program under test is never a
// pointer that does not reach a window or a key that goes nowhere.
//
//     qv_wayland_probe TITLE     a 400 x 300 window titled TITLE, filled with one colour;
//                                it prints on stdout, one line each:
//       shown W H                the window is on the screen, W x H logical pixels
//       press BUTTON X Y         a button (left, right, middle) pressed at window point X, Y
//       text TEXT                text typed into the window (each key's text, in order)
//       menu                     a right click opened a pop-up menu (items "one", "two")
//       chosen ITEM              a menu item was chosen (with the pointer or the keys)
//       box closed               the message box that Return in the window opens ("probe
//                                box") was closed
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        return QStringLiteral("other");
    }
}

class Probe : public QWidget {
public:
    Probe() {
        resize(400, 300);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0x20, 0x80, 0x40));
        if (!shown_) {
            shown_ = true;
            // Painted means mapped: the compositor has the window's first buffer.
            QTimer::singleShot(
                0, this, [this] { say(QStringLiteral("shown %1 %2").arg(width()).arg(height())); });
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        say(QStringLiteral("press %1 %2 %3")
                .arg(buttonName(event->button()))
                .arg(p.x())
                .arg(p.y()));
        if (event->button() == Qt::RightButton)
            showMenu(event->globalPosition().toPoint());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return) {
            QMessageBox box(QMessageBox::Information, QStringLiteral("probe box"),
                            QStringLiteral("probe"), QMessageBox::Ok);
            box.exec();
            say(QStringLiteral("box closed"));
            return;
        }
        if (!event->text().isEmpty())
            say(QStringLiteral("text ") + event->text());
    }

private:
    void showMenu(const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("one"));
        menu.addAction(QStringLiteral("two"));
        QTimer::singleShot(0, &menu, [] { say(QStringLiteral("menu")); });
        if (QAction* chosen = menu.exec(at))
            say(QStringLiteral("chosen ") + chosen->text());
    }

    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_wayland_probe TITLE\n");
        return 2;
    }
    Probe probe;
    probe.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    probe.show();
    return application.exec();
}
