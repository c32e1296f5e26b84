// A window that repaints itself 30 times a second, each time in another colour: the busy
// desktop of the desktop benchmark (bench/run-desktop-bench.sh), on which a compositor that
// sends screen-cast frames only where the screen changed sends them all the time.
//
//     qv_repainter [WIDTH HEIGHT]    (default 800 x 600)
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

class Repainter final : public QWidget {
public:
    Repainter() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++frame_;
            update();
        });
        timer_.start(1000 / 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv((frame_ * 7) % 360, 200, 220));
    }

private:
    QTimer timer_;
    int frame_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Repainter window;
    window.setWindowTitle(QStringLiteral("repainter"));
    window.resize(argc > 2 ? std::atoi(argv[1]) : 800, argc > 2 ? std::atoi(argv[2]) : 600);
    window.show();
    return application.exec();
}
